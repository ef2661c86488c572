#pragma once
// The shell's process-wide switches. They are atomics read and written from several threads; tests put
// them back to their start values with `reset_switches`.

#include <atomic>

namespace shell {

// "main" should be fullscreen when it is shown again.
extern std::atomic<bool> WANT_FULLSCREEN;
// The tray's "Quit" was chosen: closes of "main" are no longer turned into hides.
extern std::atomic<bool> QUITTING;
// "main" was asked for (a second launch, a link) before it existed: the setup step shows it even in a
// start in the tray.
extern std::atomic<bool> SHOW_MAIN_WHEN_MADE;

// Puts WANT_FULLSCREEN, QUITTING, SHOW_MAIN_WHEN_MADE, the watcher's arena::RUNNING (and the badge's copy
// of it), the event-loop thread recorded for the companion windows (companion::MAIN_THREAD) and the
// tray's words back to their start values.
void reset_switches();

}  // namespace shell
