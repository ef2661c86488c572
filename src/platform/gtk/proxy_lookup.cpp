#include "platform/gtk/proxy_lookup.h"

#include <gio/gio.h>

#include <string_view>

namespace platform::gtk {
namespace {

// GIO's SOCKS 5 client hands host names to the proxy; libcurl does the same only as "socks5h", which also
// keeps name lookups off the local network. A bare "socks://" (GIO lists it expanded, but a desktop
// setting may carry it) means the same.
std::string for_curl(std::string_view proxy) {
  for (std::string_view same : {"http://", "https://", "socks4://", "socks4a://", "socks5h://"}) {
    if (proxy.substr(0, same.size()) == same) return std::string(proxy);
  }
  for (std::string_view socks5 : {"socks5://", "socks://"}) {
    if (proxy.substr(0, socks5.size()) == socks5) return "socks5h://" + std::string(proxy.substr(socks5.size()));
  }
  return {};
}

}  // namespace

std::string proxy_for_url(const std::string& url, GProxyResolver* resolver) {
  if (resolver == nullptr) resolver = g_proxy_resolver_get_default();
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
