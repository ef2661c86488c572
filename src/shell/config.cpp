#include "shell/config.h"

#include <cmath>

#include "build_settings.h"
#include "shell/web_config.h"

namespace shell {

platform::WindowConfig main_window_config() {
  platform::WindowConfig w;
  w.label = kMainLabel;
  w.url = "index.html";
  w.title = kMainTitle;
  w.inner_size = platform::LogicalSize{kMainWidth, kMainHeight};
  w.min_inner_size = platform::LogicalSize{kMainMinWidth, kMainMinHeight};
  w.center = true;
  // Made unmapped: the setup step shows it unless the program started in the tray, so a start at login
  // never flashes the window on screen.
  w.visible = false;
  w.browser_args = kMainBrowserArgs;
  // Match-end cues play from the main window while it sits hidden in the tray, with no gesture to start them.
  w.allow_autoplay = true;
  return w;
}

std::vector<std::string> updater_endpoints() {
  return {std::string("https://") + build_settings::kSiteHost + kUpdaterPath,
          std::string("https://") + build_settings::kSiteMirrorHost + kUpdaterPath};
}

platform::RgbaImage app_icon() {
  // A violet disc with a pale ring and a dark core, anti-aliased at the edge; transparent elsewhere.
  platform::RgbaImage img;
  img.width = kIconSide;
  img.height = kIconSide;
  img.pixels.resize(size_t{kIconSide} * kIconSide * 4);
  const double c = (kIconSide - 1) / 2.0;
  for (uint32_t y = 0; y < kIconSide; ++y) {
    for (uint32_t x = 0; x < kIconSide; ++x) {
      const double d = std::hypot(x - c, y - c);
      uint8_t r = 0x7c, g = 0x4d, b = 0xd8;
      if (d > 9.5 && d < 12.5) {
        r = 0xe9, g = 0xdd, b = 0xff;
      } else if (d <= 5.0) {
        r = 0x2a, g = 0x17, b = 0x4f;
      }
      const double edge = 15.5 - d;
      const double alpha = edge >= 1 ? 1.0 : (edge <= 0 ? 0.0 : edge);
      uint8_t* p = &img.pixels[(size_t{y} * kIconSide + x) * 4];
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
    }
  }
  return img;
}

std::vector<std::string> reserved_data_files() {
  return {"window-state.json",      "tracker-matches.jsonl", "tracker-deleted.json", "overlay-geometry.json",
          "toast-geometry.json",    "presence-geometry.json", "overlay-enabled",      "overlay-post-match",
          "overlay-window-mode",    "toast-window-enabled",   "presence-enabled",     "notify-match-end",
          "tray-hint-shown",        "install-id",             "http-cookies.txt"};
}

platform::Context build_context(const platform::EmbeddedAsset* assets, size_t asset_count) {
  platform::Context ctx;
  ctx.product_name = kProductName;
  ctx.version = kVersion;
  ctx.identifier = kIdentifier;
  ctx.windows.push_back(main_window_config());
  ctx.default_window_icon = app_icon();
  ctx.deep_link_schemes = {kDeepLinkScheme};
  ctx.updater_endpoints = updater_endpoints();
  ctx.updater_pubkey = build_settings::kUpdatePubkey;
  ctx.content_security_policy = content_security_policy();
  ctx.permissions = permission_table();
  ctx.http_scope = http_allow_list();
  ctx.opener_scope = opener_scope();
  ctx.reserved_data_files = reserved_data_files();
  // The sign-in session: other windows' pages (companions drawn over the game) never read it.
  ctx.window_bound_stores = {{"auth.json", "main"}};
  ctx.assets = assets;
  ctx.asset_count = assets ? asset_count : 0;
  return ctx;
}

}  // namespace shell
