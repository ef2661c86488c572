/*
 * Implements Clock on the standard library's clocks through one shared object without state of its
 * own; what a sleeper shares with its waker lives in the caller's Wakeup.
 */
#include "platform/clock.h"

#include <thread>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  uint64_t now_unix_ms() override {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
  }
  uint64_t monotonic_ms() override {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  void sleep_for(std::chrono::nanoseconds d) override { std::this_thread::sleep_for(d); }
  bool sleep_for(std::chrono::nanoseconds d, Wakeup& wakeup) override {
    std::unique_lock<std::mutex> lock(wakeup.mutex);
    // The flag is tested before waiting, so an earlier wake returns at once, and a spurious wakeup
    // goes back to waiting.
    bool woken = wakeup.cv.wait_for(lock, d, [&] { return wakeup.woken; });
    // Cleared under the same lock, so one wake ends one sleep.
    wakeup.woken = false;
    return woken;
  }
};

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace platform
