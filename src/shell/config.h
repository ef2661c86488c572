#pragma once
// The built-in configuration's native part: product identity, the window "main", the deep-link scheme,
// the update feed and the application icon. Compiled in; nothing of it is read from disk.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace platform {
struct EmbeddedAsset;
}

namespace shell {

inline constexpr const char* kProductName = "Marrowlight";
inline constexpr const char* kVersion = "3.9.9";
inline constexpr const char* kIdentifier = "com.marrowlight.desktop";
inline constexpr const char* kMainLabel = platform::kMainWindowLabel;
inline constexpr const char* kMainTitle = "Marrowlight — MTG Arena Companion";
inline constexpr double kMainWidth = 1280;
inline constexpr double kMainHeight = 860;
inline constexpr double kMainMinWidth = 960;
inline constexpr double kMainMinHeight = 640;
// Read only by the web view used on Windows; kept so the companion windows copy the same arguments.
inline constexpr const char* kMainBrowserArgs =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --force_high_performance_gpu";
inline constexpr const char* kDeepLinkScheme = "mlg";
inline constexpr const char* kUpdaterPath = "/updater/latest.json";
inline constexpr uint32_t kIconSide = 32;

// The window "main": 1280 x 860, at least 960 x 640, centred, everything else the framework's defaults.
platform::WindowConfig main_window_config();
// The product web site's update feed, then its mirror's.
std::vector<std::string> updater_endpoints();
// The application's default window icon (also the tray's): 32 x 32 RGBA, 4,096 bytes of pixels.
platform::RgbaImage app_icon();
// The program's own files in the application data directory (no page store may take their names).
std::vector<std::string> reserved_data_files();
// The whole context, with the embedded file table `assets` (may be null: no embedded files).
platform::Context build_context(const platform::EmbeddedAsset* assets, size_t asset_count);

}  // namespace shell
