#pragma once
// The shell's process-wide switches. They are atomics read and written from several threads; tests put
// them back to their start values with `reset_switches`.

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace shell {

// A thread identity that can be set once (until reset).
class OnceThreadId {
 public:
  // Records `id` unless an identity is already recorded; answers whether it recorded.
  bool set_if_unset(std::thread::id id);
  std::optional<std::thread::id> get() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::optional<std::thread::id> id_;
};

// The event-loop thread, recorded by the setup step; read only by refuse_if_main_thread.
extern OnceThreadId MAIN_THREAD;
// "main" should be fullscreen when it is shown again.
extern std::atomic<bool> WANT_FULLSCREEN;
// The tray's "Quit" was chosen: closes of "main" are no longer turned into hides.
extern std::atomic<bool> QUITTING;

// Puts MAIN_THREAD, WANT_FULLSCREEN, QUITTING and the watcher's arena::RUNNING back to their start values.
void reset_switches();

}  // namespace shell
