#include "shell/tray.h"

#include "companion/overlay.h"
#include "shell/config.h"
#include "shell/main_window.h"
#include "shell/switches.h"

namespace shell {

std::vector<platform::MenuItem> tray_menu(bool overlay_on) {
  using Kind = platform::MenuItem::Kind;
  return {
      platform::MenuItem{"show", Kind::Plain, "Open Marrowlight", false, true},
      platform::MenuItem{"overlay", Kind::Check, "In-game overlay", overlay_on, true},
      platform::MenuItem{"", Kind::Separator, "", false, true},
      platform::MenuItem{"quit", Kind::Plain, "Quit", false, true},
  };
}

platform::TrayConfig tray_config(const platform::RgbaImage& icon, bool overlay_on) {
  platform::TrayConfig tray;
  tray.id = kTrayId;
  tray.icon = icon;
  tray.menu = tray_menu(overlay_on);
  tray.tooltip = kTrayTooltip;
  tray.menu_on_left_click = false;
  tray.on_menu_event = on_tray_menu;
  tray.on_tray_event = on_tray_event;
  return tray;
}

void on_tray_menu(platform::App& app, const std::string& item_id) {
  if (item_id == "show") {
    show_main_window(app);
  } else if (item_id == "overlay") {
    overlay::set_enabled(app, !overlay::ENABLED);
  } else if (item_id == "quit") {
    QUITTING = true;
    app.exit(0);
  }
}

void on_tray_event(platform::App& app, const platform::TrayEvent& event) {
  using platform::TrayEvent;
  if (event.kind != TrayEvent::Kind::Click || event.button != TrayEvent::Button::Left ||
      event.state != TrayEvent::ButtonState::Up) {
    return;
  }
  platform::WindowPtr main = app.get_window(kMainLabel);
  if (!main) return;
  auto visible = main->is_visible();
  if (visible.ok() && *visible) {
    (void)main->unminimize();
    (void)main->set_focus();
    return;
  }
  show_main_window(app);
}

}  // namespace shell
