#pragma once
// The presence badge ("presence") and its menu ("presence-menu").

#include <atomic>

#include "platform/app.h"

namespace presence {

extern std::atomic<bool> ENABLED;  // "presence-enabled", default on

void load_enabled(platform::App& app);
// The game started: shows the badge (worker thread).
void show(platform::App& app);
// Destroys the badge's menu window (event-loop thread).
void destroy_menu(platform::App& app);

}  // namespace presence
