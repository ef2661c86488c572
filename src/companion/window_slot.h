#pragma once
// What the three companion modules share about their windows: one window per label however many threads
// ask for it, creation never on the event-loop thread, positions that the display can always carry, and
// the short threads that do the creating.

#include <functional>
#include <string>

#include "platform/app.h"

namespace companion {

// Coordinates a window is ever sent, in logical pixels. X carries window positions as signed 16-bit
// numbers; keeping logical values within half that range stays inside it at scale factors up to 2.
inline constexpr double kMinCoordinate = -16384;
inline constexpr double kMaxCoordinate = 16383;

// `value` inside the range above; a value that is not a number becomes 0.
double screen_coordinate(double value);
// Both coordinates through screen_coordinate.
platform::LogicalPosition screen_position(double x, double y);

// What every companion window starts as: hidden, undecorated, fixed in size, above the other windows and
// out of the taskbar, never focused at creation (window and web view), transparent, of window type
// `type`. Callers change what differs (size limits, the overlay's companion mode, focus refusal).
platform::WindowConfig floating_window_config(const std::string& label, const std::string& url,
                                              const std::string& title, platform::LogicalSize size,
                                              platform::WindowType type);

// The window `label`, created from `make_config()` when it does not exist yet. Check and creation are
// one step per label: a second caller waits for the first and gets its window, without a failure.
// Before looking, every task already posted to the event loop has run, so a window whose destruction
// was posted counts as gone. On the event-loop thread an existing window is answered but nothing is
// created: `refuse_if_main_thread(what)` refuses and the step fails with "refused: webview build on
// the main thread". Other failures answer the framework's error text.
platform::Result<platform::WindowPtr> ensure_window(platform::App& app, const std::string& label,
                                                    const std::string& what,
                                                    const std::function<platform::WindowConfig()>& make_config);

// Posts the destruction of the window `label` when it exists (drop_secondary_webview); answers whether
// it existed.
bool drop_window(platform::App& app, const std::string& label);

// Starts a short program thread; a thread that cannot be started is a broken invariant: the program
// stops with "failed to spawn thread".
void spawn_or_die(platform::App& app, std::function<void()> body);

}  // namespace companion
