#pragma once
// Time for program threads. Every program thread sleeps through the application's clock, never
// directly, so the test backend can make every delay exact.

#include <chrono>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix milliseconds of the wall clock; 0 when the clock reads before 1970.
  virtual uint64_t now_unix_ms() = 0;
  // Blocks the calling thread for `d`.
  virtual void sleep_for(std::chrono::nanoseconds d) = 0;
};

// The real clock: the system's wall clock and std::this_thread::sleep_for.
Clock& system_clock();

}  // namespace platform
