#include "platform/gtk/proxy_lookup.h"

#include <gio/gio.h>

#include <string_view>

namespace platform::gtk {
namespace {

// GIO's "socks://" leaves the version open; SOCKS 5 with names resolved by the proxy is what such
// settings mean in practice and what keeps name lookups off the local network.
std::string for_curl(std::string_view proxy) {
  if (proxy == "direct://") return "";
  for (std::string_view scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"}) {
    if (proxy.substr(0, scheme.size()) == scheme) return std::string(proxy);
  }
  if (proxy.substr(0, 8) == "socks://") return "socks5h://" + std::string(proxy.substr(8));
  return {};
}

}  // namespace

std::string proxy_for_url(const std::string& url) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  if (resolver == nullptr) return "";
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
  if (proxies == nullptr) {
    if (error != nullptr) g_error_free(error);
    return "";
  }
  std::string chosen;
  // GIO lists the choices in order of preference; the first one libcurl can use wins.
  for (gchar** proxy = proxies; *proxy != nullptr; ++proxy) {
    std::string_view text(*proxy);
    if (text == "direct://") break;
    chosen = for_curl(text);
    if (!chosen.empty()) break;
  }
  g_strfreev(proxies);
  return chosen;
}

}  // namespace platform::gtk
