#pragma once
// Time for program threads. Every program thread sleeps through the application's clock, never
// directly, so the test backend can make every delay exact.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// Lets another thread cut a sleep short. One sleeper at a time per Wakeup.
class Wakeup {
 public:
  // Ends the sleep in progress at once, or the next one when nobody sleeps yet.
  void wake() {
    std::lock_guard<std::mutex> lock(mutex);
    woken = true;
    cv.notify_all();
  }

  // For Clock implementations.
  std::mutex mutex;
  std::condition_variable cv;
  bool woken = false;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix milliseconds of the wall clock; 0 when the clock reads before 1970.
  virtual uint64_t now_unix_ms() = 0;
  // Milliseconds of a monotonic clock from an arbitrary start.
  virtual uint64_t monotonic_ms() = 0;
  // Blocks the calling thread for `d`.
  virtual void sleep_for(std::chrono::nanoseconds d) = 0;
  // Blocks for `d` or until `wakeup.wake()`, whichever comes first; answers true when woken early and
  // clears the wake. Throws ThreadCancelled when the application shuts down.
  virtual bool sleep_for(std::chrono::nanoseconds d, Wakeup& wakeup) = 0;
};

// The real clock: the system's wall clock and the steady clock.
Clock& system_clock();

}  // namespace platform
