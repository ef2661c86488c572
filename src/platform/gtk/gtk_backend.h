#pragma once
// The Linux desktop backend: GTK 3 and WebKitGTK on X11, the tray through AppIndicator.
//
// The executable links exactly one embedded file table (platform/assets/asset_table.h): its script
// hashes are added to the policy of every page served. Pages are served from "mlg-app://localhost/"; the
// page interface is `window.__MLG__` (see page_bridge.h).

#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/result.h"
#include "platform/runtime.h"

namespace platform::gtk {

// A backend for this process's desktop session. Forces the X11 display backend (GDK_BACKEND=x11) so that
// click-through and window placement work the same under every desktop. The display is opened by `run`,
// which fails when there is none.
std::unique_ptr<Backend> make_backend(int argc, char** argv);

// Drivers for the tests: no tray host runs under a virtual display, so they reach the tray menu
// directly. Each may be called from any thread and is carried to the event loop; each fails when `app`
// is not a desktop application, the loop has ended or there is no such item.
namespace testing {

// Activates tray menu item `id` as a click does (a check item flips its mark first).
Result<void> activate_tray_item(App& app, const std::string& id);
// Whether check item `id` is marked.
Result<bool> tray_item_checked(App& app, const std::string& id);
// The text menu item `id` shows.
Result<std::string> tray_item_label(App& app, const std::string& id);
// Delivers the tray icon's middle click.
Result<void> secondary_activate_tray(App& app);
// Delivers a key press (a GDK key value, e.g. 'w', with or without Ctrl) to window `label` as the
// keyboard would.
Result<void> press_key(App& app, const std::string& label, unsigned keyval, bool control);
// Presses and releases the primary mouse button at (`x`, `y`) (logical pixels from the top left of the
// page) in window `label`'s web view, as the user's click would: pages see a user gesture.
Result<void> click_page(App& app, const std::string& label, double x, double y);

}  // namespace testing
}  // namespace platform::gtk
