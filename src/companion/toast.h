#pragma once
// The alert window ("toast"): its switch and the operation other modules call to show an alert.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/app.h"

namespace toast {

extern std::atomic<bool> ENABLED;  // "toast-window-enabled", default on

// "toast-window-enabled" and "toast-geometry.json" in the application data directory; none when that
// directory cannot be resolved.
std::optional<std::filesystem::path> enabled_path(platform::App& app);
std::optional<std::filesystem::path> geometry_path(platform::App& app);

// Start-up loader (setup step): reads "toast-window-enabled" into ENABLED; never fails.
void load_enabled(platform::App& app);

// Shows an alert with `title` and `body`. Never called on the event-loop thread.
void show_toast(platform::App& app, const std::string& title, const std::string& body);

}  // namespace toast
