#include "platform/gtk/gtk_window.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/gtk/desktop_open.h"
#include "platform/gtk/gdk_monitors.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/page_bridge.h"
#include "platform/gtk/page_downloads.h"
#include "platform/plugins/opener_scope.h"

namespace platform::gtk {
namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr const char* kDestroyed = "window destroyed";

int to_int(double v) { return static_cast<int>(std::lround(v)); }

// X carries window positions as signed and sizes as unsigned 16-bit numbers: a value outside that range
// would wrap on the wire and put the window somewhere else entirely. GTK takes logical pixels and
// multiplies them by the (integer) scale, so the bounds are divided by it.
constexpr double kXCoordinateMin = -32768;
constexpr double kXCoordinateMax = 32767;

// A logical coordinate that stays inside X's range once scaled; none when it is not a number.
std::optional<int> x_coordinate(double logical, double scale) {
  if (std::isnan(logical)) return std::nullopt;
  double low = std::ceil(kXCoordinateMin / scale);
  double high = std::floor(kXCoordinateMax / scale);
  return static_cast<int>(std::lround(std::clamp(logical, low, high)));
}

// A logical width or height of at least one pixel inside X's range; none when it is not a positive number.
std::optional<int> x_extent(double logical, double scale) {
  if (std::isnan(logical) || logical <= 0) return std::nullopt;
  double high = std::floor(kXCoordinateMax / scale);
  return static_cast<int>(std::lround(std::clamp(logical, 1.0, high)));
}

// A size limit inside X's range: a value that is not a number gives `fallback`.
int x_limit(double logical, double scale, int fallback) {
  if (std::isnan(logical)) return fallback;
  double high = std::floor(kXCoordinateMax / scale);
  return static_cast<int>(std::lround(std::clamp(logical, 0.0, high)));
}

GdkWindowTypeHint gdk_type_hint(WindowType type) {
  switch (type) {
    case WindowType::Notification:
      return GDK_WINDOW_TYPE_HINT_NOTIFICATION;
    case WindowType::Utility:
      return GDK_WINDOW_TYPE_HINT_UTILITY;
    case WindowType::Normal:
      break;
  }
  return GDK_WINDOW_TYPE_HINT_NORMAL;
}

// Takes WM_TAKE_FOCUS out of the window's protocols, so that a window manager sees a window that never
// takes the keyboard (no input hint, no focus protocol) and does not even offer it the focus.
void drop_take_focus_protocol(GdkWindow* gdk) {
  GdkDisplay* display = gdk_window_get_display(gdk);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  ::Window xid = GDK_WINDOW_XID(gdk);
  Atom take_focus = gdk_x11_get_xatom_by_name_for_display(display, "WM_TAKE_FOCUS");
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(xdisplay, xid, &protocols, &count) == 0) return;
  std::vector<Atom> kept;
  for (int i = 0; i < count; ++i) {
    if (protocols[i] != take_focus) kept.push_back(protocols[i]);
  }
  XFree(protocols);
  XSetWMProtocols(xdisplay, xid, kept.data(), static_cast<int>(kept.size()));
}

uint32_t to_physical(int logical, double scale) {
  return logical <= 0 ? 0 : static_cast<uint32_t>(std::lround(logical * scale));
}

std::string page_uri(const std::string& url) {
  std::string path = url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return std::string(kAppOrigin) + "/" + path;
}

GdkPixbuf* pixbuf_from(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

GtkWindowHandle::GtkWindowHandle(GtkApp& app, const WindowConfig& config)
    : app_(app), label_(config.label), config_(config) {}

GtkWindowHandle::~GtkWindowHandle() = default;

template <class T>
Result<T> GtkWindowHandle::on_loop(std::function<Result<T>(GtkWindowHandle&)> fn) {
  // A destroyed window answers at once, even while the loop is busy (or waits on this very thread).
  if (destroyed_ && !app_.loop_has_ended()) return make_error(kDestroyed);
  std::shared_ptr<GtkWindowHandle> self = shared_from_this();
  return app_.call<T>([self, fn = std::move(fn)]() -> Result<T> {
    if (self->window_ == nullptr) return make_error(kDestroyed);
    return fn(*self);
  });
}

// The pages are drawn without WebKit's accelerated compositing. With it, every view keeps a tree of
// GL layers; where the GL is software (no GPU, or a driver WebKit will not use) those layers live in the
// web process's own memory: about 230 MB for the main window and the companions beside the game, and
// more wake-ups at rest. Drawn directly, WebGL still renders (the galaxy) and runs no slower there.
// The policy is given when the view is made: changing it on a view that shares a web process ends
// that process.
static WebKitSettings* page_settings() {
  return webkit_settings_new_with_settings("hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                           nullptr);
}

void GtkWindowHandle::build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, config_.title.c_str());
  double s = scale();
  LogicalSize size = config_.inner_size.value_or(LogicalSize{kDefaultWidth, kDefaultHeight});
  size = LogicalSize{static_cast<double>(x_extent(size.width, s).value_or(kDefaultWidth)),
                     static_cast<double>(x_extent(size.height, s).value_or(kDefaultHeight))};
  gtk_window_set_default_size(w, to_int(size.width), to_int(size.height));
  // A fixed size is kept with equal minimum and maximum hints rather than GTK's non-resizable mode, which
  // would size the window to the web view's natural size instead of the requested one.
  fixed_size_ = config_.resizable ? std::nullopt : std::optional<LogicalSize>(size);
  gtk_window_set_decorated(w, config_.decorations);
  gtk_window_set_keep_above(w, config_.always_on_top);
  gtk_window_set_skip_taskbar_hint(w, config_.skip_taskbar);
  gtk_window_set_skip_pager_hint(w, config_.skip_taskbar);
  // The type is read by the window manager when the window is first mapped: tiling ones float
  // notifications and utility windows instead of giving them a tile.
  gtk_window_set_type_hint(w, gdk_type_hint(config_.type_hint));
  // A window that must not take the keyboard from the game is mapped without focus and refuses it.
  gtk_window_set_focus_on_map(w, config_.focused && config_.accept_focus);
  gtk_window_set_accept_focus(w, config_.accept_focus);
  if (config_.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
    if (visual != nullptr) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }
  apply_size_limits();
  std::optional<int> x = config_.position ? x_coordinate(config_.position->x, s) : std::nullopt;
  std::optional<int> y = config_.position ? x_coordinate(config_.position->y, s) : std::nullopt;
  if (x && y) {
    gtk_window_move(w, *x, *y);
  } else if (config_.center) {
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  }
  if (GdkPixbuf* icon = pixbuf_from(app_.context().default_window_icon)) {
    gtk_window_set_icon(w, icon);
    g_object_unref(icon);
  }

  bridge_ = std::make_unique<PageBridge>(app_, *this);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
      "autoplay", config_.allow_autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
  WebKitSettings* settings = page_settings();
  // A related view runs in the web process of the view it is related to (its context and automation
  // state come from there too); its content manager, and so its bridge and token, stay its own.
  if (WebKitWebView* partner = app_.process_partner(config_)) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", partner, "user-content-manager",
                                         bridge_->content_manager(), "website-policies", policies, "settings",
                                         settings, nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                         "user-content-manager", bridge_->content_manager(),
                                         "is-controlled-by-automation", app_.automation_allowed(),
                                         "website-policies", policies, "settings", settings, nullptr));
  }
  g_object_unref(settings);
  g_object_unref(policies);
  if (config_.transparent) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowHandle::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowHandle::on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWindowHandle::on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkWindowHandle::on_window_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWindowHandle::on_focus_change), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWindowHandle::on_focus_change), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkWindowHandle::on_key_press), this);
  g_signal_connect(window_, "realize", G_CALLBACK(&GtkWindowHandle::on_realize), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&GtkWindowHandle::on_map), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWindowHandle::on_decide_policy), this);
  screen_ = gtk_widget_get_screen(window_);
  g_signal_connect(screen_, "composited-changed", G_CALLBACK(&GtkWindowHandle::on_composited_changed), this);

  webkit_web_view_load_uri(view_, page_uri(config_.url).c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  // The view is the window's focus widget also when the window is shown later, so typing reaches the
  // page as soon as it appears.
  if (config_.webview_focused && config_.accept_focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
  if (config_.visible) gtk_widget_show(window_);
}

double GtkWindowHandle::scale() const {
  return window_ != nullptr ? static_cast<double>(gtk_widget_get_scale_factor(window_)) : 1.0;
}

GdkWindowHints GtkWindowHandle::size_limits(GdkGeometry& geometry) const {
  double s = scale();
  int largest = x_limit(kXCoordinateMax, s, 0);
  geometry = GdkGeometry{};
  int hints = 0;
  if (fixed_size_) {
    geometry.min_width = geometry.max_width = x_limit(fixed_size_->width, s, kDefaultWidth);
    geometry.min_height = geometry.max_height = x_limit(fixed_size_->height, s, kDefaultHeight);
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (config_.min_inner_size) {
    geometry.min_width = x_limit(config_.min_inner_size->width, s, 0);
    geometry.min_height = x_limit(config_.min_inner_size->height, s, 0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (!fixed_size_ && config_.max_inner_size) {
    geometry.max_width = x_limit(config_.max_inner_size->width, s, largest);
    geometry.max_height = x_limit(config_.max_inner_size->height, s, largest);
    hints |= GDK_HINT_MAX_SIZE;
  }
  return static_cast<GdkWindowHints>(hints);
}

void GtkWindowHandle::apply_size_limits() {
  GdkGeometry geometry;
  GdkWindowHints hints = size_limits(geometry);
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, hints);
}

void GtkWindowHandle::apply_input_shape() {
  // Through the widget, which keeps the shape: GTK sets the X input shape from it whenever it realizes
  // the window, where a shape set on the bare window would be reset.
  if (ignore_cursor_) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(window_, empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(window_, nullptr);
  }
}

void GtkWindowHandle::run_script(const std::string& script) {
  if (view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkWindowHandle::dispatch_event(const std::string& event, const std::string& payload_json) {
  if (bridge_ != nullptr) run_script(bridge_->dispatch_script(event, payload_json));
}

// --- Requests ---

Result<void> GtkWindowHandle::show() {
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    // A window shown again goes back where it was hidden: a window manager places a window that is
    // mapped anew as it likes unless the window names its place.
    if (w.hidden_at_ && !gtk_widget_get_visible(w.window_)) {
      gtk_window_move(GTK_WINDOW(w.window_), w.hidden_at_->first, w.hidden_at_->second);
    }
    w.hidden_at_.reset();
    gtk_widget_show(w.window_);
    return ok();
  });
}

Result<void> GtkWindowHandle::hide() {
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    if (gtk_widget_get_mapped(w.window_)) {
      int x = 0;
      int y = 0;
      gtk_window_get_position(GTK_WINDOW(w.window_), &x, &y);
      w.hidden_at_ = std::make_pair(x, y);
    }
    gtk_widget_hide(w.window_);
    return ok();
  });
}

Result<void> GtkWindowHandle::unminimize() {
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    // A user time of zero tells the window manager not to focus the window it maps again.
    if (!w.config_.accept_focus && gdk != nullptr && GDK_IS_X11_WINDOW(gdk)) gdk_x11_window_set_user_time(gdk, 0);
    gtk_window_deiconify(GTK_WINDOW(w.window_));
    return ok();
  });
}

Result<void> GtkWindowHandle::minimize() {
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    gtk_window_iconify(GTK_WINDOW(w.window_));
    return ok();
  });
}

Result<void> GtkWindowHandle::set_focus() {
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    if (!w.config_.accept_focus) {
      // A window that refuses the focus is only brought up; the keyboard stays where it is.
      gtk_widget_show(w.window_);
      if (GdkWindow* gdk = gtk_widget_get_window(w.window_)) gdk_window_raise(gdk);
      return ok();
    }
    gtk_window_present(GTK_WINDOW(w.window_));
    return ok();
  });
}

Result<void> GtkWindowHandle::destroy() {
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    gtk_widget_destroy(w.window_);
    return ok();
  });
}

Result<void> GtkWindowHandle::close() {
  // Goes through delete-event, so the window-event handler sees a close request and may cancel it.
  return on_loop<void>([](GtkWindowHandle& w) -> Result<void> {
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    if (gdk != nullptr && gtk_widget_get_realized(w.window_)) {
      gtk_window_close(GTK_WINDOW(w.window_));
      return ok();
    }
    // An unrealised window gets no delete event from the window system: ask the handler directly.
    WindowEvent event;
    event.kind = WindowEvent::Kind::CloseRequested;
    w.app_.deliver_window_event(w, event);
    if (!event.close_prevented && w.window_ != nullptr) gtk_widget_destroy(w.window_);
    return ok();
  });
}

Result<void> GtkWindowHandle::set_title(const std::string& title) {
  return on_loop<void>([title](GtkWindowHandle& w) -> Result<void> {
    gtk_window_set_title(GTK_WINDOW(w.window_), title.c_str());
    return ok();
  });
}

Result<void> GtkWindowHandle::set_always_on_top(bool on) {
  return on_loop<void>([on](GtkWindowHandle& w) -> Result<void> {
    gtk_window_set_keep_above(GTK_WINDOW(w.window_), on);
    return ok();
  });
}

Result<void> GtkWindowHandle::set_skip_taskbar(bool skip) {
  return on_loop<void>([skip](GtkWindowHandle& w) -> Result<void> {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w.window_), skip);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w.window_), skip);
    return ok();
  });
}

Result<void> GtkWindowHandle::set_ignore_cursor_events(bool ignore) {
  return on_loop<void>([ignore](GtkWindowHandle& w) -> Result<void> {
    w.ignore_cursor_ = ignore;
    w.apply_input_shape();
    return ok();
  });
}

Result<void> GtkWindowHandle::set_inner_size(LogicalSize size) {
  return on_loop<void>([size](GtkWindowHandle& w) -> Result<void> {
    double s = w.scale();
    std::optional<int> width = x_extent(size.width, s);
    std::optional<int> height = x_extent(size.height, s);
    if (!width || !height) return make_error("invalid window size");
    w.settling_.reset();
    if (w.fixed_size_) {
      w.fixed_size_ = LogicalSize{static_cast<double>(*width), static_cast<double>(*height)};
      w.apply_size_limits();
    }
    gtk_window_resize(GTK_WINDOW(w.window_), *width, *height);
    return ok();
  });
}

Result<void> GtkWindowHandle::set_min_inner_size(std::optional<LogicalSize> size) {
  return on_loop<void>([size](GtkWindowHandle& w) -> Result<void> {
    w.config_.min_inner_size = size;
    w.apply_size_limits();
    return ok();
  });
}

Result<void> GtkWindowHandle::set_max_inner_size(std::optional<LogicalSize> size) {
  return on_loop<void>([size](GtkWindowHandle& w) -> Result<void> {
    w.config_.max_inner_size = size;
    w.apply_size_limits();
    return ok();
  });
}

Result<void> GtkWindowHandle::set_position(LogicalPosition position) {
  return on_loop<void>([position](GtkWindowHandle& w) -> Result<void> {
    double s = w.scale();
    std::optional<int> x = x_coordinate(position.x, s);
    std::optional<int> y = x_coordinate(position.y, s);
    if (!x || !y) return make_error("invalid window position");
    w.hidden_at_.reset();
    gtk_window_move(GTK_WINDOW(w.window_), *x, *y);
    return ok();
  });
}

Result<void> GtkWindowHandle::set_bounds(LogicalPosition position, LogicalSize size) {
  return on_loop<void>([position, size](GtkWindowHandle& w) -> Result<void> {
    double s = w.scale();
    std::optional<int> x = x_coordinate(position.x, s);
    std::optional<int> y = x_coordinate(position.y, s);
    if (!x || !y) return make_error("invalid window position");
    std::optional<int> width = x_extent(size.width, s);
    std::optional<int> height = x_extent(size.height, s);
    if (!width || !height) return make_error("invalid window size");
    GtkWindow* gw = GTK_WINDOW(w.window_);
    std::optional<LogicalSize> old_fixed = w.fixed_size_;
    if (w.fixed_size_) w.fixed_size_ = LogicalSize{static_cast<double>(*width), static_cast<double>(*height)};
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    if (gdk == nullptr || !gtk_widget_get_mapped(w.window_)) {
      // Not on screen: GTK applies all of it when it maps the window.
      w.settling_.reset();
      if (w.fixed_size_) w.apply_size_limits();
      w.hidden_at_.reset();
      gtk_window_move(gw, *x, *y);
      gtk_window_resize(gw, *width, *height);
      return ok();
    }
    // One configure request for place and size, so that a window growing upward keeps its bottom edge
    // on every frame. A window manager applies new size limits at once: until the window has its new
    // size the limits admit the old size and the new one (on_configure then sets the final ones), or a
    // fixed size going straight to the new one would first grow the window in its old place. The
    // window keeps naming its own place.
    GdkGeometry geometry;
    GdkWindowHints hints = w.size_limits(geometry);
    if (old_fixed) {
      int old_width = x_limit(old_fixed->width, s, *width);
      int old_height = x_limit(old_fixed->height, s, *height);
      geometry.min_width = std::min(old_width, *width);
      geometry.max_width = std::max(old_width, *width);
      geometry.min_height = std::min(old_height, *height);
      geometry.max_height = std::max(old_height, *height);
      if (w.settling_) {
        // An earlier change has not arrived yet: the window may still have any size held for it.
        const GdkGeometry& held = w.settling_->held;
        geometry.min_width = std::min(geometry.min_width, held.min_width);
        geometry.max_width = std::max(geometry.max_width, held.max_width);
        geometry.min_height = std::min(geometry.min_height, held.min_height);
        geometry.max_height = std::max(geometry.max_height, held.max_height);
      }
      w.settling_ = Settling{*width, *height, geometry};
    }
    gtk_window_set_geometry_hints(gw, nullptr, &geometry, hints);
    gdk_window_set_geometry_hints(gdk, &geometry, static_cast<GdkWindowHints>(hints | GDK_HINT_USER_POS));
    gdk_window_move_resize(gdk, *x, *y, *width, *height);
    // GTK's next layout pass sets the final limits and asks for the same size, from its own record.
    gtk_window_resize(gw, *width, *height);
    return ok();
  });
}

Result<void> GtkWindowHandle::set_type_hint(WindowType type) {
  // The window's type property changes at once; a window manager that reads it only when a window is
  // mapped applies it the next time the window is shown. The window is not mapped again here: that
  // would flash it, and managers place a window mapped anew as they please.
  return on_loop<void>([type](GtkWindowHandle& w) -> Result<void> {
    gtk_window_set_type_hint(GTK_WINDOW(w.window_), gdk_type_hint(type));
    return ok();
  });
}

Result<void> GtkWindowHandle::set_fullscreen(bool on) {
  return on_loop<void>([on](GtkWindowHandle& w) -> Result<void> {
    if (on) {
      gtk_window_fullscreen(GTK_WINDOW(w.window_));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(w.window_));
    }
    return ok();
  });
}

void GtkWindowHandle::set_decorated(bool on) {
  if (window_ != nullptr) gtk_window_set_decorated(GTK_WINDOW(window_), on);
}

bool GtkWindowHandle::composited() const {
  return window_ != nullptr && gdk_screen_is_composited(gtk_widget_get_screen(window_));
}

bool GtkWindowHandle::decorated() const {
  return window_ != nullptr && gtk_window_get_decorated(GTK_WINDOW(window_));
}

void GtkWindowHandle::maximize(bool on) {
  if (window_ == nullptr) return;
  if (on) {
    gtk_window_maximize(GTK_WINDOW(window_));
  } else {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  }
}

Result<void> GtkWindowHandle::begin_move_drag() {
  if (window_ == nullptr) return make_error(kDestroyed);
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr) return make_error("window not shown");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return make_error("no pointer");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, GDK_CURRENT_TIME);
  return ok();
}

Result<void> GtkWindowHandle::begin_resize_drag(const std::string& direction) {
  static const std::pair<const char*, GdkWindowEdge> kEdges[] = {
      {"North", GDK_WINDOW_EDGE_NORTH},         {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
      {"East", GDK_WINDOW_EDGE_EAST},           {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
      {"South", GDK_WINDOW_EDGE_SOUTH},         {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
      {"West", GDK_WINDOW_EDGE_WEST},           {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
  };
  const GdkWindowEdge* edge = nullptr;
  for (const auto& [name, value] : kEdges) {
    if (direction == name) edge = &value;
  }
  if (edge == nullptr) return make_error("unknown resize direction " + direction);
  if (window_ == nullptr) return make_error(kDestroyed);
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (gdk == nullptr) return make_error("window not shown");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return make_error("no pointer");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_resize_drag(GTK_WINDOW(window_), *edge, 1, x, y, GDK_CURRENT_TIME);
  return ok();
}

// --- Queries ---

Result<bool> GtkWindowHandle::is_visible() {
  return on_loop<bool>([](GtkWindowHandle& w) -> Result<bool> { return gtk_widget_get_visible(w.window_) != 0; });
}

Result<bool> GtkWindowHandle::is_minimized() {
  return on_loop<bool>(
      [](GtkWindowHandle& w) -> Result<bool> { return (w.state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; });
}

Result<bool> GtkWindowHandle::is_focused() {
  return on_loop<bool>(
      [](GtkWindowHandle& w) -> Result<bool> { return gtk_window_is_active(GTK_WINDOW(w.window_)) != 0; });
}

Result<bool> GtkWindowHandle::is_fullscreen() {
  return on_loop<bool>(
      [](GtkWindowHandle& w) -> Result<bool> { return (w.state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0; });
}

Result<PhysicalPosition> GtkWindowHandle::outer_position() {
  return on_loop<PhysicalPosition>([](GtkWindowHandle& w) -> Result<PhysicalPosition> {
    double s = w.scale();
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    int x = 0;
    int y = 0;
    if (gdk != nullptr && gtk_widget_get_visible(w.window_)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      x = frame.x;
      y = frame.y;
    } else {
      gtk_window_get_position(GTK_WINDOW(w.window_), &x, &y);
    }
    return PhysicalPosition{static_cast<int32_t>(std::lround(x * s)), static_cast<int32_t>(std::lround(y * s))};
  });
}

Result<PhysicalSize> GtkWindowHandle::outer_size() {
  return on_loop<PhysicalSize>([](GtkWindowHandle& w) -> Result<PhysicalSize> {
    double s = w.scale();
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    int width = 0;
    int height = 0;
    if (gdk != nullptr && gtk_widget_get_visible(w.window_)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      width = frame.width;
      height = frame.height;
    } else {
      gtk_window_get_size(GTK_WINDOW(w.window_), &width, &height);
    }
    return PhysicalSize{to_physical(width, s), to_physical(height, s)};
  });
}

Result<PhysicalSize> GtkWindowHandle::inner_size() {
  return on_loop<PhysicalSize>([](GtkWindowHandle& w) -> Result<PhysicalSize> {
    double s = w.scale();
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window_), &width, &height);
    return PhysicalSize{to_physical(width, s), to_physical(height, s)};
  });
}

Result<double> GtkWindowHandle::scale_factor() {
  return on_loop<double>([](GtkWindowHandle& w) -> Result<double> { return w.scale(); });
}

Result<std::optional<Monitor>> GtkWindowHandle::current_monitor() {
  return on_loop<std::optional<Monitor>>([](GtkWindowHandle& w) -> Result<std::optional<Monitor>> {
    GdkDisplay* display = gtk_widget_get_display(w.window_);
    GdkWindow* gdk = gtk_widget_get_window(w.window_);
    GdkMonitor* monitor = nullptr;
    if (gdk != nullptr) {
      monitor = gdk_display_get_monitor_at_window(display, gdk);
    } else {
      int x = 0;
      int y = 0;
      gtk_window_get_position(GTK_WINDOW(w.window_), &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    if (monitor == nullptr) return std::optional<Monitor>();
    return std::optional<Monitor>(describe_monitor(display, monitor));
  });
}

// --- Signals ---

gboolean GtkWindowHandle::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  // The handler may destroy the window; the handle must outlive this signal all the same.
  std::shared_ptr<GtkWindowHandle> keep = w->shared_from_this();
  bool prevented = false;
  w->app_.guarded([&] {
    WindowEvent event;
    event.kind = WindowEvent::Kind::CloseRequested;
    w->app_.deliver_window_event(*w, event);
    prevented = event.close_prevented;
  });
  return prevented ? TRUE : FALSE;
}

void GtkWindowHandle::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  std::shared_ptr<GtkWindowHandle> keep = w->shared_from_this();
  if (w->screen_ != nullptr) g_signal_handlers_disconnect_by_data(w->screen_, w);
  w->screen_ = nullptr;
  w->app_.window_going(*w);
  w->window_ = nullptr;
  w->destroyed_ = true;
  w->view_ = nullptr;
  w->app_.forget_window(w->label_);
  w->app_.guarded([&] {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Destroyed;
    w->app_.deliver_window_event(*w, event);
  });
  // The content manager goes with the bridge once nothing of the view refers to it any more.
  w->bridge_.reset();
}

gboolean GtkWindowHandle::on_configure(GtkWidget* widget, GdkEventConfigure* e, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  // The handler may destroy the window; the handle must outlive this signal all the same.
  std::shared_ptr<GtkWindowHandle> keep = w->shared_from_this();
  double s = static_cast<double>(gtk_widget_get_scale_factor(widget));
  PhysicalPosition position{static_cast<int32_t>(std::lround(e->x * s)), static_cast<int32_t>(std::lround(e->y * s))};
  PhysicalSize size{to_physical(e->width, s), to_physical(e->height, s)};
  if (w->settling_ && w->settling_->width == e->width && w->settling_->height == e->height) {
    // The window has the size set_bounds asked for: now it may be held to exactly that size.
    w->settling_.reset();
    w->apply_size_limits();
  }
  w->app_.guarded([&] {
    if (!(size == w->last_size_)) {
      w->last_size_ = size;
      WindowEvent event;
      event.kind = WindowEvent::Kind::Resized;
      event.size = size;
      w->app_.deliver_window_event(*w, event);
      if (w->window_ != nullptr) {
        w->dispatch_event("mlg://resized", nlohmann::json{{"width", size.width}, {"height", size.height}}.dump());
      }
    }
    if (!(position == w->last_position_)) {
      w->last_position_ = position;
      WindowEvent event;
      event.kind = WindowEvent::Kind::Moved;
      event.position = position;
      w->app_.deliver_window_event(*w, event);
      if (w->window_ != nullptr) {
        w->dispatch_event("mlg://moved", nlohmann::json{{"x", position.x}, {"y", position.y}}.dump());
      }
    }
  });
  return FALSE;
}

gboolean GtkWindowHandle::on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  // The handler may destroy the window; the handle must outlive this signal all the same.
  std::shared_ptr<GtkWindowHandle> keep = w->shared_from_this();
  w->state_ = e->new_window_state;
  // A minimise is reported as a resize so that the handler can look at the minimised state then.
  bool iconified = (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED);
  if (iconified) {
    w->app_.guarded([&] {
      WindowEvent event;
      event.kind = WindowEvent::Kind::Resized;
      event.size = w->last_size_;
      w->app_.deliver_window_event(*w, event);
    });
  }
  return FALSE;
}

gboolean GtkWindowHandle::on_focus_change(GtkWidget*, GdkEventFocus* e, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  // The handler may destroy the window; the handle must outlive this signal all the same.
  std::shared_ptr<GtkWindowHandle> keep = w->shared_from_this();
  bool focused = e->in != 0;
  w->app_.guarded([&] {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Focused;
    event.focused = focused;
    w->app_.deliver_window_event(*w, event);
    if (w->window_ != nullptr) w->dispatch_event("mlg://focus", focused ? "true" : "false");
  });
  return FALSE;
}

gboolean GtkWindowHandle::on_key_press(GtkWidget*, GdkEventKey* e, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  // Linux has no application menu: the main window takes its two shortcuts itself.
  if (w->label_ != kMainWindowLabel || (e->state & GDK_CONTROL_MASK) == 0) return FALSE;
  guint key = gdk_keyval_to_lower(e->keyval);
  if (key == GDK_KEY_w) {
    w->app_.guarded([&] { (void)w->close(); });
    return TRUE;
  }
  if (key == GDK_KEY_q) {
    w->app_.exit(0);
    return TRUE;
  }
  return FALSE;
}

gboolean GtkWindowHandle::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    return FALSE;
  }
  auto* w = static_cast<GtkWindowHandle*>(self);
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri == nullptr || g_str_has_prefix(uri, "mlg-app:")) return FALSE;
  // A click on a link that leaves the application never takes the view away from it, whatever the
  // link's target or the keys held, and pages never open windows: the link goes to the user's own
  // browser (or mail, phone) when the opener's scope allows it, and nowhere otherwise. Other loads
  // (frames of the allowed video and site hosts) stay under the page's policy.
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  bool link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (!new_window && !link_click) return FALSE;
  // A page's own file (a share card's "Save PNG") is a download the backend saves; any other blob: or
  // data: link goes nowhere, neither into the view nor to the browser.
  if (g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:")) {
    const char* page = webkit_web_view_get_uri(w->view_);
    if (!new_window && page != nullptr && is_own_page_download(page, uri)) {
      webkit_policy_decision_download(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (!plugins::opener_scope_allows(w->app_.context().opener_scope, uri)) {
    diag(std::string("[opener] not allowed to open ") + uri);
    return TRUE;
  }
  Result<void> opened = open_external_url(uri);
  if (!opened) diag("[opener] " + opened.error());
  return TRUE;
}

void GtkWindowHandle::on_realize(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  GdkWindow* gdk = w->window_ != nullptr ? gtk_widget_get_window(w->window_) : nullptr;
  if (!w->config_.accept_focus && gdk != nullptr) drop_take_focus_protocol(gdk);
}

gboolean GtkWindowHandle::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  w->mapped_once_ = true;
  // A window manager frames the window and copies its input shape to the frame only when the shape
  // changes: set before the window was mapped, the frame would still catch the pointer. Set once more
  // now that the window is framed.
  if (w->ignore_cursor_ && w->window_ != nullptr) w->apply_input_shape();
  return FALSE;
}

void GtkWindowHandle::on_composited_changed(GdkScreen*, gpointer self) {
  auto* w = static_cast<GtkWindowHandle*>(self);
  if (w->window_ == nullptr) return;
  std::shared_ptr<GtkWindowHandle> keep = w->shared_from_this();
  w->app_.guarded([&] { w->dispatch_event("mlg://composited", w->composited() ? "true" : "false"); });
}

}  // namespace platform::gtk
