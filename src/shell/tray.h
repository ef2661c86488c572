#pragma once
// The tray icon "mlg-tray", its menu and its two handlers.

#include <string>

#include "platform/app.h"
#include "platform/tray.h"

namespace shell {

inline constexpr const char* kTrayId = "mlg-tray";
inline constexpr const char* kTrayTooltip = "Marrowlight — MTG Arena companion";

// "Open Marrowlight", "In-game overlay" (a check item marked when `overlay_on`), a separator, "Quit".
std::vector<platform::MenuItem> tray_menu(bool overlay_on);
// The tray as built by the setup step: the icon, the menu, the tooltip, no menu on the left click, both
// handlers.
platform::TrayConfig tray_config(const platform::RgbaImage& icon, bool overlay_on);

// "show" shows "main"; "overlay" flips the overlay switch; "quit" sets QUITTING and exits with status 0.
void on_tray_menu(platform::App& app, const std::string& item_id);
// A left click (on release) focuses a visible "main", or shows it otherwise; everything else is ignored.
void on_tray_event(platform::App& app, const platform::TrayEvent& event);

}  // namespace shell
