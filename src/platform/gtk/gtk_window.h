#pragma once
// One top-level GTK window holding one web view. Internal to the backend: the program sees it as a
// platform::Window. Every request is carried to the loop thread; once the window is destroyed every
// call fails with "window destroyed".

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/window.h"

namespace platform::gtk {

class GtkApp;
class PageBridge;

class GtkWindowHandle final : public Window, public std::enable_shared_from_this<GtkWindowHandle> {
 public:
  GtkWindowHandle(GtkApp& app, const WindowConfig& config);
  ~GtkWindowHandle() override;

  // Builds the widgets and starts loading the page. Loop thread; called once right after construction.
  void build();

  const std::string& label() const override { return label_; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> unminimize() override;
  Result<void> minimize() override;
  Result<void> set_focus() override;
  Result<void> destroy() override;
  Result<void> close() override;
  Result<void> set_title(const std::string& title) override;
  Result<void> set_always_on_top(bool on) override;
  Result<void> set_skip_taskbar(bool skip) override;
  Result<void> set_ignore_cursor_events(bool ignore) override;
  Result<void> set_inner_size(LogicalSize size) override;
  Result<void> set_min_inner_size(std::optional<LogicalSize> size) override;
  Result<void> set_max_inner_size(std::optional<LogicalSize> size) override;
  Result<void> set_position(LogicalPosition position) override;
  Result<void> set_bounds(LogicalPosition position, LogicalSize size) override;
  Result<void> set_type_hint(WindowType type) override;
  Result<void> set_fullscreen(bool on) override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_focused() override;
  Result<bool> is_fullscreen() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalSize> inner_size() override;
  Result<double> scale_factor() override;
  Result<std::optional<Monitor>> current_monitor() override;

  // Loop thread only.
  GtkWindow* gtk_window() const { return window_ != nullptr ? GTK_WINDOW(window_) : nullptr; }
  WebKitWebView* web_view() const { return view_; }
  // The browser arguments the window was made with: windows with the same ones share a web process.
  const std::optional<std::string>& browser_args() const { return config_.browser_args; }
  bool is_maximized_now() const { return (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0; }
  // Whether the window was ever on screen: one never shown has no place or size of its own to keep.
  bool mapped_once() const { return mapped_once_; }
  // Runs `script` in the page's main world; no answer.
  void run_script(const std::string& script);
  // Sends `event` with `payload_json` (valid JSON text) to the page's listeners.
  void dispatch_event(const std::string& event, const std::string& payload_json);
  // Starts moving or resizing the window with the pointer, as a title-bar drag does.
  Result<void> begin_move_drag();
  Result<void> begin_resize_drag(const std::string& direction);
  // Decorations, for the stored window state.
  void set_decorated(bool on);
  bool decorated() const;
  void maximize(bool on);
  // Whether a compositing manager runs on the window's screen: without one, transparent pixels show
  // black and pages draw opaque.
  bool composited() const;

 private:
  template <class T>
  Result<T> on_loop(std::function<Result<T>(GtkWindowHandle&)> fn);
  // The size limits as the window manager gets them; `apply_size_limits` hands them to GTK.
  GdkWindowHints size_limits(GdkGeometry& geometry) const;
  void apply_size_limits();
  void apply_input_shape();
  double scale() const;

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_focus_change(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static void on_composited_changed(GdkScreen*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);

  GtkApp& app_;
  const std::string label_;
  WindowConfig config_;                       // as created; limits are updated by the setters
  GtkWidget* window_ = nullptr;               // null once destroyed
  std::atomic<bool> destroyed_{false};        // set with window_ = null; read by calls from any thread
  WebKitWebView* view_ = nullptr;             // child of window_
  std::unique_ptr<PageBridge> bridge_;        // the page interface of view_
  GdkScreen* screen_ = nullptr;               // watched for a compositor coming or going
  GdkWindowState state_ = GdkWindowState(0);  // the latest state the window manager reported
  std::optional<LogicalSize> fixed_size_;     // not resizable: the one size it keeps
  bool ignore_cursor_ = false;                // the pointer passes through, also before the window is shown
  bool mapped_once_ = false;                  // the window was on screen at least once
  std::optional<std::pair<int, int>> hidden_at_;      // where it was hidden (GTK's x, y), for the next show
  // set_bounds of a fixed-size window, until the window has the new size: that size (GTK's) and the
  // wider limits held meanwhile.
  struct Settling {
    int width = 0;
    int height = 0;
    GdkGeometry held{};
  };
  std::optional<Settling> settling_;
  PhysicalPosition last_position_;            // latest reported, for Moved
  PhysicalSize last_size_;                    // latest reported, for Resized
};

}  // namespace platform::gtk
