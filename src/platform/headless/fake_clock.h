#pragma once
// A clock whose time moves only when a test says so. Program threads that sleep on it stay asleep until
// `advance` reaches their deadline; each one then wakes at exactly its deadline, in deadline order, and
// `advance` lets it run until it sleeps again, ends or blocks before it wakes the next one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace platform::headless {

class FakeClock final : public Clock {
 public:
  // Starts at monotonic 0 and at the wall time `kDefaultUnixMs`.
  FakeClock();
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  static constexpr uint64_t kDefaultUnixMs = 1'760'000'000'000;  // 2025-10-09

  uint64_t now_unix_ms() override;
  uint64_t monotonic_ms() override;
  // Both sleeps block until `advance` passes the deadline (a zero or negative delay returns at once).
  // After `shutdown` they throw ThreadCancelled, at once for a new sleep.
  void sleep_for(std::chrono::nanoseconds d) override;
  bool sleep_for(std::chrono::nanoseconds d, Wakeup& wakeup) override;

  // Sets the wall clock; the monotonic clock is unaffected.
  void set_now_unix_ms(uint64_t ms);

  // Moves both clocks forward by `d`, waking every sleeper whose deadline falls within it, in deadline
  // order (ties: the earlier sleeper first), with the clocks set to that deadline. After each wake it waits
  // until the woken thread, and every other program thread, sleeps again, ends or is blocked (a bounded
  // real-time wait is the safety net), so the next deadline sees its effects.
  void advance(std::chrono::milliseconds d);

  // Blocks until at least `n` threads sleep on this clock (up to a real-time bound of 10 s); answers
  // whether they do.
  bool wait_for_sleepers(size_t n);
  // Number of threads sleeping on this clock now.
  size_t sleepers();
  // Deadlines (monotonic ms) of the current sleepers, earliest first.
  std::vector<uint64_t> sleeper_deadlines();

  // Wakes every sleeper with ThreadCancelled; later sleeps throw at once.
  void shutdown();
  bool is_shut_down();

  // For the backend: answers true when every program thread sleeps on the clock, has ended or is
  // blocked, and the event loop is idle. Used by `advance` to decide that a woken thread has settled.
  void set_settled_probe(std::function<bool()> probe);

 private:
  struct Sleeper {
    uint64_t deadline;
    uint64_t seq;
    Wakeup* wakeup;  // null for the plain sleep
    bool due = false;
    bool acknowledged = false;
  };
  bool sleep_until(uint64_t deadline, Wakeup* wakeup);
  void wait_settled(std::unique_lock<std::mutex>& lock, uint64_t woken_seq);

  std::mutex mutex_;
  std::condition_variable cv_;       // sleepers wait on it (and on their Wakeup)
  std::condition_variable changed_;  // advance / wait_for_sleepers wait on it
  uint64_t mono_ms_ = 0;             // fake monotonic time
  uint64_t unix_ms_ = kDefaultUnixMs;
  uint64_t next_seq_ = 0;
  bool shut_down_ = false;
  std::vector<Sleeper*> sleepers_;  // each lives on its sleeping thread's stack
  std::function<bool()> settled_probe_;
};

}  // namespace platform::headless
