#pragma once
// The alert window ("toast"): its switch and the operation other modules call to show an alert.

#include <atomic>
#include <string>

#include "platform/app.h"

namespace toast {

extern std::atomic<bool> ENABLED;  // "toast-window-enabled", default on

void load_enabled(platform::App& app);

// Shows an alert with `title` and `body`. Never called on the event-loop thread.
void show_toast(platform::App& app, const std::string& title, const std::string& body);

}  // namespace toast
