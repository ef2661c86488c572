#pragma once
// The life of the window "main": it is never closed while the program runs. Closing or minimising it
// hides it to the tray; the tray, deep links, a second launch and the presence badge show it again,
// re-entering fullscreen when it was fullscreen when hidden.

#include <chrono>

#include "platform/app.h"
#include "platform/result.h"

namespace shell {

inline constexpr const char* kMainShownEvent = "main:shown";
inline constexpr const char* kTrayHintFile = "tray-hint-shown";
// The tray hint in English; the pages give it in their language (shell::set_tray_texts).
inline constexpr const char* kTrayHintTitle = "Still running in the tray";
inline constexpr const char* kTrayHintBody =
    "Marrowlight keeps tracking Arena from the system tray. Right-click the tray icon to quit for real.";
inline constexpr const char* kMainWindowMissing = "main window missing";
// Delays of the fullscreen restore thread's attempts: at 32, 152 and 552 ms after it starts.
inline constexpr auto kRestoreFirstWait = std::chrono::milliseconds(32);
inline constexpr auto kRestoreSecondWait = std::chrono::milliseconds(120);
inline constexpr auto kRestoreThirdWait = std::chrono::milliseconds(400);

// Shows, unminimises and focuses "main", re-enters fullscreen when wished (retrying on a short thread
// when the window does not report fullscreen at once), then sends "main:shown". Nothing when "main" does
// not exist. Any thread. Panics "failed to spawn thread" when the retry thread cannot start.
void show_main_window(platform::App& app);

// Remembers whether `window` was fullscreen (in WANT_FULLSCREEN; unchanged when it cannot say), leaves
// fullscreen and hides it. Failures are ignored; no event, no hint.
void hide_to_tray(platform::Window& window);

// The first time only (per data directory): writes the marker "tray-hint-shown", then shows the alert
// "Still running in the tray", in the tray's words in use (shell::tray_texts), from a new thread.
// Nothing without a data directory. Panics "failed to spawn thread" when the thread cannot start.
void notify_tray_hint_once(platform::App& app);

// The window-event handler: a resize of a minimised "main" hides it to the tray; a close request of
// "main" hides it and offers the tray hint, unless QUITTING. Other windows' events are ignored.
void on_window_event(platform::App& app, platform::Window& window, platform::WindowEvent& event);

// Commands. Both fail with "main window missing" when there is no "main".
platform::Result<void> main_window_hide_to_tray(platform::App& app);
// Sets WANT_FULLSCREEN to `on` even without "main"; answers the window's error text when the request
// fails.
platform::Result<void> main_window_set_fullscreen(platform::App& app, bool on);

}  // namespace shell
