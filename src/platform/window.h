#pragma once
// Windows by label. A Window is a handle: every request and query may be made from any thread; the
// backend carries it to the event-loop thread in FIFO order and waits for the answer. Once the loop has
// ended, or the window was destroyed, every call fails at once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/result.h"

namespace platform {

// What a window is to the window manager: an ordinary window, a notification (a small alert that
// floats), or a utility window (a small tool window that floats beside its program).
enum class WindowType { Normal, Notification, Utility };

// Everything a window can be created with. Defaults are the framework's defaults.
struct WindowConfig {
  std::string label;
  std::string url = "index.html";  // path of the embedded page, with an optional "#/route"
  std::string title;
  std::optional<LogicalSize> inner_size;  // none: backend default (800 x 600)
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalSize> max_inner_size;
  std::optional<LogicalPosition> position;  // none: backend places it (centred when `center`)
  bool center = false;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool focused = true;          // the window takes the focus when shown at creation
  bool webview_focused = true;  // its web view takes the keyboard focus
  bool transparent = false;
  // Arguments for the browser engine behind the view. Windows made with the same arguments belong to
  // one browser: on the desktop backend a window made with those of a living window runs its page in
  // that window's web process.
  std::optional<std::string> browser_args;
  WindowType type_hint = WindowType::Normal;
  bool accept_focus = true;  // false: the window never takes the keyboard focus (nor when it is mapped)
  // The page may start sound without a user gesture. Off by default: web views then keep an audio
  // context that a page made by itself suspended, so a sound it starts on an event is never heard.
  bool allow_autoplay = false;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  // Requests.
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> set_focus() = 0;
  // Destroys the window without a close request; its label becomes free.
  virtual Result<void> destroy() = 0;
  // Asks the window to close, as its close button does; the window-event handler may cancel it.
  virtual Result<void> close() = 0;
  virtual Result<void> set_title(const std::string& title) = 0;
  virtual Result<void> set_always_on_top(bool on) = 0;
  virtual Result<void> set_skip_taskbar(bool skip) = 0;
  virtual Result<void> set_ignore_cursor_events(bool ignore) = 0;
  virtual Result<void> set_inner_size(LogicalSize size) = 0;
  virtual Result<void> set_min_inner_size(std::optional<LogicalSize> size) = 0;
  virtual Result<void> set_max_inner_size(std::optional<LogicalSize> size) = 0;
  virtual Result<void> set_position(LogicalPosition position) = 0;
  // Moves and resizes in one request, so the window never shows the new size at the old place.
  virtual Result<void> set_bounds(LogicalPosition position, LogicalSize size) = 0;
  virtual Result<void> set_type_hint(WindowType type) = 0;
  virtual Result<void> set_fullscreen(bool on) = 0;

  // Queries.
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
};

using WindowPtr = std::shared_ptr<Window>;

// One event of one window, delivered to the window-event handler on the event-loop thread.
struct WindowEvent {
  enum class Kind { Resized, Moved, CloseRequested, Focused, Destroyed };
  Kind kind = Kind::Resized;
  PhysicalSize size;          // Resized
  PhysicalPosition position;  // Moved
  bool focused = false;       // Focused

  // CloseRequested only: the handler calls this to keep the window open.
  void prevent_close() { close_prevented = true; }
  bool close_prevented = false;
};

}  // namespace platform
