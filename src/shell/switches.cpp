#include "shell/switches.h"

#include "shell/arena.h"

namespace shell {

OnceThreadId MAIN_THREAD;
std::atomic<bool> WANT_FULLSCREEN{false};
std::atomic<bool> QUITTING{false};

bool OnceThreadId::set_if_unset(std::thread::id id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (id_) return false;
  id_ = id;
  return true;
}

std::optional<std::thread::id> OnceThreadId::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return id_;
}

void OnceThreadId::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  id_.reset();
}

void reset_switches() {
  MAIN_THREAD.reset();
  WANT_FULLSCREEN = false;
  QUITTING = false;
  arena::RUNNING = false;
}

}  // namespace shell
