#include "companion/presence.h"

#include "companion/settings_file.h"

namespace presence {

std::atomic<bool> ENABLED{true};

std::optional<std::filesystem::path> enabled_path(platform::App& app) {
  return companion::data_file(app, "presence-enabled");
}
std::optional<std::filesystem::path> geometry_path(platform::App& app) {
  return companion::data_file(app, "presence-geometry.json");
}

void load_enabled(platform::App& app) { ENABLED = companion::read_switch(enabled_path(app)); }

std::optional<PresenceGeometry> load_geometry(platform::App& app) {
  auto path = geometry_path(app);
  if (!path) return std::nullopt;
  auto text = companion::read_text_file(*path);
  if (!text) return std::nullopt;
  auto xy = companion::read_position(*text);
  if (!xy) return std::nullopt;
  return PresenceGeometry{xy->first, xy->second};
}

// The badge and its menu come with the companion windows; until then the game's start and stop leave
// the desktop untouched.
void show(platform::App&) {}
void destroy_menu(platform::App&) {}

}  // namespace presence
