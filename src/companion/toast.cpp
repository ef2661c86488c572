#include "companion/toast.h"

#include "companion/settings_file.h"

namespace toast {

std::atomic<bool> ENABLED{true};

std::optional<std::filesystem::path> enabled_path(platform::App& app) {
  return companion::data_file(app, "toast-window-enabled");
}
std::optional<std::filesystem::path> geometry_path(platform::App& app) {
  return companion::data_file(app, "toast-geometry.json");
}

void load_enabled(platform::App& app) { ENABLED = companion::read_switch(enabled_path(app)); }

// The alert window comes with the companion windows; until it does, a match-end alert is not shown.
void show_toast(platform::App&, const std::string&, const std::string&) {}

}  // namespace toast
