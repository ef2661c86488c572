#pragma once
// Remembers the size, position, maximised state and decorations of the windows in its care (as the
// plugin's flags select) in "window-state.json" in the application data directory: restored when a
// window is taken into care, saved when the program exits. Loop thread.

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/plugins.h"

namespace platform::gtk {

class GtkWindowHandle;

inline constexpr const char* kWindowStateFile = "window-state.json";

class WindowStateKeeper {
 public:
  WindowStateKeeper(std::filesystem::path file, WindowStatePlugin settings);

  // Whether windows labelled `label` are kept (not on the deny list).
  bool keeps(const std::string& label) const;
  // Restores the stored state of `window` and keeps it from now on.
  void adopt(GtkWindowHandle& window);
  // Reads the current state of every window in care that still exists, then writes the file.
  void save();
  // Reads the current state of `window` and lets it go (it is being destroyed).
  void release(GtkWindowHandle& window);

 private:
  void capture(GtkWindowHandle& window);

  std::filesystem::path file_;
  WindowStatePlugin settings_;
  nlohmann::json records_ = nlohmann::json::object();  // label -> {width, height, x, y, maximized, decorated}
  std::map<std::string, GtkWindowHandle*> windows_;    // in care; removed when captured at destruction
};

}  // namespace platform::gtk
