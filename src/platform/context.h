#pragma once
// The built-in configuration handed to the framework at start: product identity, the windows defined
// in advance, plugin settings, the icon, the content security policy and the embedded files.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/permissions.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace platform {

struct EmbeddedAsset;  // platform/assets/asset_table.h

// The label of the program's main window, which the framework treats apart: on Linux it takes the Close
// and Quit shortcuts, a restart keeps its hidden state, and an automation session drives its view.
inline constexpr const char* kMainWindowLabel = "main";

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the application data directory
  std::vector<WindowConfig> windows;  // created by the framework when the loop is ready
  RgbaImage default_window_icon;      // empty when the configuration has none
  std::vector<std::string> deep_link_schemes;
  std::vector<std::string> updater_endpoints;
  std::string updater_pubkey;
  // Sent with every HTML response; the backend appends the script hashes to `script-src`.
  std::string content_security_policy;
  // What pages may call, by window label; the HTTP client's URL patterns ("https://host/**",
  // "https://*.domain/**") and the URL opener's ("mailto:*", "https://*").
  PermissionTable permissions;
  std::vector<std::string> http_scope;
  std::vector<std::string> opener_scope;
  // Files of the data folder that belong to the program: no page store may take their names.
  std::vector<std::string> reserved_data_files;
  // Page stores that one window alone may open, by store name (the sign-in session: "main").
  std::map<std::string, std::string> window_bound_stores;
  const EmbeddedAsset* assets = nullptr;  // table of embedded files, `asset_count` entries
  size_t asset_count = 0;
};

}  // namespace platform
