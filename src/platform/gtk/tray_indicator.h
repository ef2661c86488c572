#pragma once
// The tray icon through AppIndicator, with its menu. AppIndicator has no left click: the menu opens on
// any click, and the middle click ("secondary activate") reaches the tray-event handler as a left
// click's release. Without a tray host (or a session bus) the icon is simply not visible. Loop thread.

#include <gtk/gtk.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/result.h"
#include "platform/tray.h"

namespace platform::gtk {

class GtkApp;

class TrayIndicator {
 public:
  // Builds the indicator; `icon_dir` receives the icon as a PNG file (AppIndicator takes icons by file).
  TrayIndicator(GtkApp& app, TrayConfig config, const std::filesystem::path& icon_dir);
  ~TrayIndicator();
  TrayIndicator(const TrayIndicator&) = delete;
  TrayIndicator& operator=(const TrayIndicator&) = delete;

  // New words for the tooltip and the items named; fails, changing nothing, when an id names no item.
  Result<void> relabel(const TrayLabels& labels);
  // The text an item shows now; fails for an unknown id.
  Result<std::string> label(const std::string& id) const;
  // Activates the item as a click does; fails for an unknown id.
  Result<void> activate(const std::string& id);
  Result<bool> checked(const std::string& id) const;
  void secondary_activate();

 private:
  static void on_item_activate(GtkMenuItem* item, gpointer self);
  static void on_secondary(GtkMenuItem* item, gpointer self);

  GtkApp& app_;
  TrayConfig config_;
  GObject* indicator_ = nullptr;             // the AppIndicator
  GtkWidget* menu_ = nullptr;                // owned (sunk) here
  GtkWidget* secondary_target_ = nullptr;    // an item outside the menu that the middle click activates
  std::map<std::string, GtkWidget*> items_;  // menu items by id
};

}  // namespace platform::gtk
