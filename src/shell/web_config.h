#pragma once
// The built-in configuration's web part: the content security policy sent with every page, what the
// pages of each window may call, the HTTP client's allow-list and the URL opener's scope. Built from the
// host names of the build settings; nothing of it is read from disk.

#include <string>
#include <vector>

#include "platform/permissions.h"

namespace shell {

// The windows whose pages may call framework and plugin operations.
inline const std::vector<std::string> kPageWindowLabels = {"main", "overlay", "presence", "presence-menu", "toast"};

// Eight directives joined by "; ": default-src, connect-src, img-src, style-src, script-src, frame-src,
// media-src, child-src (the backend adds the script hashes to script-src when it serves a page).
std::string content_security_policy();
// Every operation granted, each for exactly the windows of kPageWindowLabels.
platform::PermissionTable permission_table();
// The eight URL patterns the HTTP client may reach: card-data API, any image subdomain, the card-image
// host, the two legacy image hosts, the site, its www host, its mirror ("https://<host>/**").
std::vector<std::string> http_allow_list();
// "mailto:*", "tel:*", "http://*", "https://*".
std::vector<std::string> opener_scope();

}  // namespace shell
