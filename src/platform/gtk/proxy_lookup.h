#pragma once
// The desktop's proxy settings, as GIO resolves them (GNOME settings, the environment, a PAC script
// through the system's proxy service), in the form the HTTP client takes.

#include <string>

typedef struct _GProxyResolver GProxyResolver;

namespace platform::gtk {

// The proxy to use for `url` ("http://host:port", "socks5h://host:port", …), or "" for a direct
// connection (also when the lookup fails or names only proxies libcurl cannot speak). Asks `resolver`,
// or GIO's default one when it is null. Blocks while GIO resolves; safe on any thread.
std::string proxy_for_url(const std::string& url, GProxyResolver* resolver = nullptr);

}  // namespace platform::gtk
