#pragma once
// The shell's process-wide switches. They are atomics read and written from several threads; tests put
// them back to their start values with `reset_switches`.

#include <atomic>

namespace shell {

// "main" should be fullscreen when it is shown again.
extern std::atomic<bool> WANT_FULLSCREEN;
// The tray's "Quit" was chosen: closes of "main" are no longer turned into hides.
extern std::atomic<bool> QUITTING;

// Puts WANT_FULLSCREEN, QUITTING, the watcher's arena::RUNNING (and the badge's copy of it) and the
// event-loop thread recorded for the companion windows (companion::MAIN_THREAD) back to their start values.
void reset_switches();

}  // namespace shell
