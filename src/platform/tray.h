#pragma once
// The tray icon with its menu.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class App;

struct MenuItem {
  enum class Kind { Plain, Check, Separator };
  std::string id;
  Kind kind = Kind::Plain;
  std::string text;
  bool checked = false;  // Check only: the initial mark
  bool enabled = true;
};

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Up, Down };
  Kind kind = Kind::Click;
  Button button = Button::Left;
  ButtonState state = ButtonState::Up;
};

// A straight RGBA image, 4 bytes per pixel, rows top to bottom.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// New words for a tray already made: its tooltip and the text of menu items named by id (separators
// and items left out keep theirs; check marks are untouched).
struct TrayLabels {
  std::string tooltip;
  std::vector<std::pair<std::string, std::string>> items;  // item id, its new text
};

struct TrayConfig {
  std::string id;
  RgbaImage icon;
  std::string tooltip;
  std::vector<MenuItem> menu;
  bool menu_on_left_click = true;
  // Both handlers run on the event-loop thread.
  std::function<void(App&, const std::string& item_id)> on_menu_event;
  std::function<void(App&, const TrayEvent&)> on_tray_event;
};

}  // namespace platform
