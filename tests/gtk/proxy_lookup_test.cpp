// The desktop's proxy answers, turned into what libcurl takes. GIO's simple resolver stands in for the
// desktop's settings so the answers do not depend on the machine.

#include "platform/gtk/proxy_lookup.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace {

using platform::gtk::proxy_for_url;

struct ProxyCase {
  const char* configured;  // the desktop's proxy, as GIO names it
  const char* url;
  const char* expected;
};

TEST(ProxyLookup, DesktopProxiesBecomeCurlProxies) {
  const ProxyCase cases[] = {
      {"http://proxy.test:3128", "https://api.cards.test/cards", "http://proxy.test:3128"},
      {"socks://proxy.test:1080", "https://api.cards.test/cards", "socks5h://proxy.test:1080"},
      {"socks5://proxy.test:1080", "https://api.cards.test/cards", "socks5h://proxy.test:1080"},
      {"ftp://proxy.test:21", "https://api.cards.test/cards", ""},  // nothing libcurl can use
      {"direct://", "https://api.cards.test/cards", ""},
      {"http://proxy.test:3128", "https://site.test/updater/latest.json", ""},  // an ignored host
  };
  const char* ignored[] = {"site.test", nullptr};
  for (const auto& c : cases) {
    GProxyResolver* resolver = g_simple_proxy_resolver_new(c.configured, const_cast<char**>(ignored));
    EXPECT_EQ(proxy_for_url(c.url, resolver), c.expected) << c.configured << " for " << c.url;
    g_object_unref(resolver);
  }
}

}  // namespace
