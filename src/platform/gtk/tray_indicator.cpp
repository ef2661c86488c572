/*
 * Builds a tray icon with a GTK menu from a TrayConfig and turns activations into the config's
 * callbacks. The constructor creates the widgets, writes the icon to disk and publishes the
 * indicator last. GTK signals then reach the static handlers, which go through `app_.guarded` to
 * the callbacks. Lookups by id share `items_`, whose pointers stay usable because `menu_` owns the
 * widgets. Nothing here locks, so calls belong on the thread that runs GTK.
 */
#include "platform/gtk/tray_indicator.h"

#include <libayatana-appindicator/app-indicator.h>

#include "platform/diagnostics.h"
#include "platform/gtk/gtk_app.h"

namespace platform::gtk {
namespace {

constexpr const char* kItemIdKey = "mlg-item-id";

// Writes the icon as "<dir>/<id>.png"; the path, or empty when it cannot be written.
std::string write_icon(const RgbaImage& image, const std::filesystem::path& dir, const std::string& id) {
  // Widening to size_t keeps the product from wrapping in 32 bits. A 32 by 32 image needs 4096
  // bytes; a shorter buffer would be read past its end.
  if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height * 4) {
    return {};
  }
  // A failure here is not reported on its own: the save below then fails and logs the reason.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path file = dir / (id + ".png");
  // The pixbuf borrows the pixels without copying, so `image` must outlive it; it is released
  // before returning. Rows are tightly packed, width * 4 bytes each.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                               static_cast<int>(image.width), static_cast<int>(image.height),
                                               static_cast<int>(image.width * 4), nullptr, nullptr);
  GError* error = nullptr;
  bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    diag(std::string("[tray] cannot write the tray icon: ") + (error != nullptr ? error->message : "unknown error"));
    if (error != nullptr) g_error_free(error);
    return {};
  }
  return file.string();
}

}  // namespace

TrayIndicator::TrayIndicator(GtkApp& app, TrayConfig config, const std::filesystem::path& icon_dir)
    : app_(app), config_(std::move(config)) {
  menu_ = gtk_menu_new();
  // Sinking the floating reference makes this object an owner, matched by the unref in the
  // destructor.
  g_object_ref_sink(menu_);
  for (const MenuItem& item : config_.menu) {
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case MenuItem::Kind::Separator:
        widget = gtk_separator_menu_item_new();
        break;
      case MenuItem::Kind::Check:
        widget = gtk_check_menu_item_new_with_label(item.text.c_str());
        // Setting the mark can itself emit "activate", so it is done before the handler is
        // connected and the initial state never reaches the callback.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
        break;
      case MenuItem::Kind::Plain:
        widget = gtk_menu_item_new_with_label(item.text.c_str());
        break;
    }
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.kind != MenuItem::Kind::Separator) {
      // The widget owns this copy of the id and frees it with itself.
      g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strdup(item.id.c_str()), g_free);
      // Connected after the check item's own toggle, so the mark has flipped when the handler runs.
      g_signal_connect_after(widget, "activate", G_CALLBACK(&TrayIndicator::on_item_activate), this);
      // An item without an id still reports clicks, with an empty id, but cannot be looked up. If
      // two items share an id, the later one is found.
      if (!item.id.empty()) items_[item.id] = widget;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
  }
  gtk_widget_show_all(menu_);

  secondary_target_ = gtk_menu_item_new_with_label(config_.tooltip.c_str());
  // This item is never appended to `menu_`, so it needs a reference of its own.
  g_object_ref_sink(secondary_target_);
  gtk_widget_show(secondary_target_);
  g_signal_connect(secondary_target_, "activate", G_CALLBACK(&TrayIndicator::on_secondary), this);

  // Tray hosts look the icon up by name in the indicator's theme folder, where it is written as a file.
  const std::string icon_name = config_.id.empty() ? "tray" : config_.id;
  bool have_icon = !write_icon(config_.icon, icon_dir, icon_name).empty();
  // With id "main" the file is main.png and the icon name "main"; if writing failed, a stock
  // themed icon name stands in.
  AppIndicator* indicator = app_indicator_new(config_.id.c_str(), have_icon ? icon_name.c_str() : "application-x-executable",
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  indicator_ = G_OBJECT(indicator);
  if (have_icon) app_indicator_set_icon_theme_path(indicator, icon_dir.c_str());
  if (!config_.tooltip.empty()) app_indicator_set_title(indicator, config_.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu_));
  app_indicator_set_secondary_activate_target(indicator, secondary_target_);
  // A new indicator starts passive, so it is activated only once icon, title and menu are in
  // place.
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
}

TrayIndicator::~TrayIndicator() {
  if (indicator_ != nullptr) g_object_unref(indicator_);
  if (secondary_target_ != nullptr) {
    // The handlers hold a raw `this`; disconnecting first means a widget kept alive elsewhere
    // cannot call into a destroyed object.
    g_signal_handlers_disconnect_by_data(secondary_target_, this);
    g_object_unref(secondary_target_);
  }
  if (menu_ != nullptr) {
    for (auto& [id, widget] : items_) g_signal_handlers_disconnect_by_data(widget, this);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
}

// Checks every id before changing anything, so one unknown id among three leaves all labels as
// they were. Items not named keep their text, and an empty tooltip leaves the indicator's previous
// title.
Result<void> TrayIndicator::relabel(const TrayLabels& labels) {
  for (const auto& [id, text] : labels.items) {
    if (items_.find(id) == items_.end()) return make_error("no tray menu item " + id);
  }
  for (const auto& [id, text] : labels.items) gtk_menu_item_set_label(GTK_MENU_ITEM(items_.at(id)), text.c_str());
  config_.tooltip = labels.tooltip;
  gtk_menu_item_set_label(GTK_MENU_ITEM(secondary_target_), labels.tooltip.c_str());
  if (!labels.tooltip.empty()) app_indicator_set_title(APP_INDICATOR(indicator_), labels.tooltip.c_str());
  return ok();
}

Result<std::string> TrayIndicator::label(const std::string& id) const {
  auto it = items_.find(id);
  if (it == items_.end()) return make_error("no tray menu item " + id);
  // Read from the widget rather than `config_.menu`, which relabel does not update.
  const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(it->second));
  return std::string(text != nullptr ? text : "");
}

Result<void> TrayIndicator::activate(const std::string& id) {
  auto it = items_.find(id);
  if (it == items_.end()) return make_error("no tray menu item " + id);
  // Emits the same signal as a click, so a check item flips its mark and the menu callback runs.
  gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
  return ok();
}

Result<bool> TrayIndicator::checked(const std::string& id) const {
  auto it = items_.find(id);
  if (it == items_.end() || !GTK_IS_CHECK_MENU_ITEM(it->second)) return make_error("no tray check item " + id);
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(it->second)) != 0;
}

void TrayIndicator::secondary_activate() { gtk_menu_item_activate(GTK_MENU_ITEM(secondary_target_)); }

void TrayIndicator::on_item_activate(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<TrayIndicator*>(self);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  // Both handlers' lambdas capture locals by reference, so they rely on `guarded` running them
  // before it returns.
  std::string item_id = id != nullptr ? id : "";
  if (!tray->config_.on_menu_event) return;
  tray->app_.guarded([&] { tray->config_.on_menu_event(tray->app_, item_id); });
}

void TrayIndicator::on_secondary(GtkMenuItem*, gpointer self) {
  auto* tray = static_cast<TrayIndicator*>(self);
  if (!tray->config_.on_tray_event) return;
  TrayEvent event;
  // The signal carries no button details, so a left-button release is reported.
  event.kind = TrayEvent::Kind::Click;
  event.button = TrayEvent::Button::Left;
  event.state = TrayEvent::ButtonState::Up;
  tray->app_.guarded([&] { tray->config_.on_tray_event(tray->app_, event); });
}

}  // namespace platform::gtk
