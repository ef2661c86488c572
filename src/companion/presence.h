#pragma once
// The presence badge ("presence") and its menu ("presence-menu").

#include <atomic>
#include <filesystem>
#include <optional>

#include "companion/geometry.h"
#include "platform/app.h"

namespace presence {

extern std::atomic<bool> ENABLED;  // "presence-enabled", default on

// "presence-enabled" and "presence-geometry.json" in the application data directory; none when that
// directory cannot be resolved.
std::optional<std::filesystem::path> enabled_path(platform::App& app);
std::optional<std::filesystem::path> geometry_path(platform::App& app);

// Start-up loader (setup step): reads "presence-enabled" into ENABLED; never fails.
void load_enabled(platform::App& app);

// The saved badge position as stored; none when nothing valid is saved.
std::optional<PresenceGeometry> load_geometry(platform::App& app);
// The game started: shows the badge (worker thread).
void show(platform::App& app);
// Destroys the badge's menu window (event-loop thread).
void destroy_menu(platform::App& app);

}  // namespace presence
