#pragma once
// The built-in configuration handed to the framework at start: product identity, the windows defined
// in advance, plugin settings, the icon, the content security policy and the embedded files.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tray.h"
#include "platform/window.h"

namespace platform {

struct EmbeddedAsset;  // platform/assets/asset_table.h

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
  const EmbeddedAsset* assets = nullptr;  // table of embedded files, `asset_count` entries
  size_t asset_count = 0;
};

}  // namespace platform
