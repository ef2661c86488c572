/*
 * Ties the application object to the backend interface and offers drivers that feed it tray and
 * input actions. The backend owns the application and forwards its run to it, after the display
 * choice has been put into the environment. Each driver first checks that it was given this kind
 * of application, then hands its work to the loop thread through the application's `call` and
 * returns that answer, so a caller on another thread blocks until the loop has run it.
 */
#include "platform/gtk/gtk_backend.h"

#include <cstdlib>

#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_window.h"
#include "platform/gtk/tray_indicator.h"

namespace platform::gtk {
namespace {

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(std::vector<std::string> args) : app_(std::move(args)) {}
  Result<int> run(Builder builder, Context context) override { return app_.run(std::move(builder), std::move(context)); }

 private:
  GtkApp app_;
};

// Null when `app` is some other implementation of App, so callers must test the result before
// using it.
GtkApp* desktop_app(App& app) { return dynamic_cast<GtkApp*>(&app); }

}  // namespace

// Must come before `run`, because GDK reads the variable when it opens the display. The last
// argument of `setenv` replaces a value the user has already set.
std::unique_ptr<Backend> make_backend(int argc, char** argv) {
  // Input shapes and window placement behave the same everywhere only on X11 (XWayland included).
  setenv("GDK_BACKEND", "x11", 1);
  std::vector<std::string> args;
  // A null entry becomes an empty string, since building a std::string from null is undefined; the
  // later arguments keep their positions.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return std::make_unique<GtkBackend>(std::move(args));
}

namespace testing {

Result<void> activate_tray_item(App& app, const std::string& id) {
  GtkApp* desktop = desktop_app(app);
  if (desktop == nullptr) return make_error("not a desktop application");
  return desktop->call<void>([desktop, id]() -> Result<void> {
    // Looked up inside the task, so the tray is touched on the loop thread alone.
    if (desktop->tray() == nullptr) return make_error("no tray icon");
    return desktop->tray()->activate(id);
  });
}

Result<bool> tray_item_checked(App& app, const std::string& id) {
  GtkApp* desktop = desktop_app(app);
  if (desktop == nullptr) return make_error("not a desktop application");
  // The Result keeps an unmarked item (false) apart from a failed lookup (an error).
  return desktop->call<bool>([desktop, id]() -> Result<bool> {
    if (desktop->tray() == nullptr) return make_error("no tray icon");
    return desktop->tray()->checked(id);
  });
}

Result<std::string> tray_item_label(App& app, const std::string& id) {
  GtkApp* desktop = desktop_app(app);
  if (desktop == nullptr) return make_error("not a desktop application");
  return desktop->call<std::string>([desktop, id]() -> Result<std::string> {
    if (desktop->tray() == nullptr) return make_error("no tray icon");
    return desktop->tray()->label(id);
  });
}

Result<void> secondary_activate_tray(App& app) {
  GtkApp* desktop = desktop_app(app);
  if (desktop == nullptr) return make_error("not a desktop application");
  return desktop->call<void>([desktop]() -> Result<void> {
    if (desktop->tray() == nullptr) return make_error("no tray icon");
    desktop->tray()->secondary_activate();
    return ok();
  });
}

Result<void> press_key(App& app, const std::string& label, unsigned keyval, bool control) {
  GtkApp* desktop = desktop_app(app);
  if (desktop == nullptr) return make_error("not a desktop application");
  return desktop->call<void>([desktop, label, keyval, control]() -> Result<void> {
    WindowPtr window = desktop->get_window(label);
    GtkWindow* gtk_window = window ? static_cast<GtkWindowHandle&>(*window).gtk_window() : nullptr;
    if (gtk_window == nullptr) return make_error("no window " + label);
    // Null until the widget is realized; an event needs a GdkWindow to refer to.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk_window));
    if (gdk == nullptr) return make_error("window " + label + " is not shown");
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // `gdk_event_free` drops a reference to the event's window, so the event must own one.
    event->key.window = GDK_WINDOW(g_object_ref(gdk));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    // With `keyval` 'w' and `control` true, handlers see Ctrl+W; otherwise no modifier is set.
    event->key.state = control ? GDK_CONTROL_MASK : 0;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    if (seat != nullptr) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    // Handlers run before this returns. Its result is ignored, so success means delivered, not
    // that a handler used the key.
    gtk_widget_event(GTK_WIDGET(gtk_window), event);
    gdk_event_free(event);
    return ok();
  });
}

Result<void> click_page(App& app, const std::string& label, double x, double y) {
  GtkApp* desktop = desktop_app(app);
  if (desktop == nullptr) return make_error("not a desktop application");
  return desktop->call<void>([desktop, label, x, y]() -> Result<void> {
    WindowPtr window = desktop->get_window(label);
    WebKitWebView* view = window ? static_cast<GtkWindowHandle&>(*window).web_view() : nullptr;
    if (view == nullptr) return make_error("no window " + label);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(view));
    if (gdk == nullptr) return make_error("window " + label + " is not shown");
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk));
    // Press comes first and release follows at the same point, so the pair forms a click and the
    // button isn't left held.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(gdk));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      // Relative to the GdkWindow set above, which is the view's, not to the screen.
      event->button.x = x;
      event->button.y = y;
      event->button.button = 1;
      if (seat != nullptr) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
      gtk_widget_event(GTK_WIDGET(view), event);
      gdk_event_free(event);
    }
    return ok();
  });
}

}  // namespace testing
}  // namespace platform::gtk
