/*
 * Holds three atomic flags, all false at start, and a reset that also covers state kept by the
 * companion windows, the watcher and the tray.
 */
#include "shell/switches.h"

#include "companion/presence.h"
#include "companion/window_helpers.h"
#include "shell/game_watcher.h"
#include "shell/tray.h"

namespace shell {

std::atomic<bool> WANT_FULLSCREEN{false};
std::atomic<bool> QUITTING{false};
std::atomic<bool> SHOW_MAIN_WHEN_MADE{false};

void reset_switches() {
  companion::MAIN_THREAD.reset();
  WANT_FULLSCREEN = false;
  QUITTING = false;
  SHOW_MAIN_WHEN_MADE = false;
  arena::RUNNING = false;
  presence::set_game_running(false);
  reset_tray_texts();
}

}  // namespace shell
