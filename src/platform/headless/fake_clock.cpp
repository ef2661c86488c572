#include "platform/headless/fake_clock.h"

#include <algorithm>
#include <thread>

#include "platform/diagnostics.h"

namespace platform::headless {
namespace {

// How long `advance` waits in real time for a woken thread to settle before it moves on regardless.
constexpr auto kSettleBound = std::chrono::seconds(2);
// Poll step while waiting for the program threads to settle.
constexpr auto kSettlePoll = std::chrono::microseconds(300);
// How long wait_for_sleepers waits in real time.
constexpr auto kSleepersBound = std::chrono::seconds(10);

uint64_t to_ms_ceil(std::chrono::nanoseconds d) {
  if (d.count() <= 0) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<uint64_t>(ms);
}

}  // namespace

FakeClock::FakeClock() = default;

FakeClock::~FakeClock() { shutdown(); }

uint64_t FakeClock::now_unix_ms() {
  std::lock_guard<std::mutex> lock(mutex_);
  return unix_ms_;
}

uint64_t FakeClock::monotonic_ms() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mono_ms_;
}

void FakeClock::set_now_unix_ms(uint64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  unix_ms_ = ms;
}

void FakeClock::sleep_for(std::chrono::nanoseconds d) {
  uint64_t deadline;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) throw ThreadCancelled();
    deadline = mono_ms_ + to_ms_ceil(d);
  }
  sleep_until(deadline, nullptr);
}

bool FakeClock::sleep_for(std::chrono::nanoseconds d, Wakeup& wakeup) {
  uint64_t deadline;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) throw ThreadCancelled();
    deadline = mono_ms_ + to_ms_ceil(d);
  }
  return sleep_until(deadline, &wakeup);
}

bool FakeClock::sleep_until(uint64_t deadline, Wakeup* wakeup) {
  if (wakeup) {
    std::lock_guard<std::mutex> wl(wakeup->mutex);
    if (wakeup->woken) {
      wakeup->woken = false;
      return true;
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (shut_down_) throw ThreadCancelled();
  if (deadline <= mono_ms_) return false;
  Sleeper self{deadline, next_seq_++, wakeup};
  sleepers_.push_back(&self);
  changed_.notify_all();

  bool woken_early = false;
  if (!wakeup) {
    cv_.wait(lock, [&] { return self.due || shut_down_; });
  } else {
    // The sleeper waits on its Wakeup's condition; `advance` and `shutdown` notify it there too.
    lock.unlock();
    {
      std::unique_lock<std::mutex> wl(wakeup->mutex);
      wakeup->cv.wait(wl, [&] {
        std::lock_guard<std::mutex> inner(mutex_);
        return wakeup->woken || self.due || shut_down_;
      });
      if (wakeup->woken) {
        wakeup->woken = false;
        woken_early = true;
      }
    }
    lock.lock();
  }
  sleepers_.erase(std::remove(sleepers_.begin(), sleepers_.end(), &self), sleepers_.end());
  self.acknowledged = true;
  changed_.notify_all();
  if (shut_down_ && !self.due && !woken_early) throw ThreadCancelled();
  return woken_early;
}

void FakeClock::advance(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t target = mono_ms_ + static_cast<uint64_t>(std::max<int64_t>(0, d.count()));
  while (!shut_down_) {
    Sleeper* next = nullptr;
    for (Sleeper* s : sleepers_) {
      if (s->due || s->deadline > target) continue;
      if (!next || s->deadline < next->deadline ||
          (s->deadline == next->deadline && s->seq < next->seq)) {
        next = s;
      }
    }
    if (!next) break;
    unix_ms_ += next->deadline - mono_ms_;
    mono_ms_ = next->deadline;
    next->due = true;
    const uint64_t woken_seq = next->seq;
    Wakeup* w = next->wakeup;
    if (w) {
      // The sleeper takes the clock's mutex inside its predicate, with the Wakeup's held: never hold
      // the clock's while taking the Wakeup's.
      lock.unlock();
      { std::lock_guard<std::mutex> wl(w->mutex); }
      w->cv.notify_all();
      lock.lock();
    } else {
      cv_.notify_all();
    }
    wait_settled(lock, woken_seq);
  }
  if (target > mono_ms_) {
    unix_ms_ += target - mono_ms_;
    mono_ms_ = target;
  }
}

void FakeClock::wait_settled(std::unique_lock<std::mutex>& lock, uint64_t seq) {
  const auto bound = std::chrono::steady_clock::now() + kSettleBound;
  // First the woken thread must have left its sleep. The Sleeper lives on its stack, and its next sleep
  // may reuse the address, so it is recognised by its sequence number.
  auto still_listed = [&] {
    return std::any_of(sleepers_.begin(), sleepers_.end(), [&](const Sleeper* s) { return s->seq == seq; });
  };
  while (still_listed()) {
    if (changed_.wait_until(lock, bound) == std::cv_status::timeout) return;
  }
  if (!settled_probe_) return;
  // Then every program thread must have settled, seen twice in a row so that a thread caught between
  // two steps is not taken for idle.
  int stable = 0;
  while (stable < 2 && std::chrono::steady_clock::now() < bound) {
    auto probe = settled_probe_;
    lock.unlock();
    std::this_thread::sleep_for(kSettlePoll);
    bool settled = probe();
    lock.lock();
    stable = settled ? stable + 1 : 0;
  }
}

bool FakeClock::wait_for_sleepers(size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kSleepersBound, [&] { return sleepers_.size() >= n || shut_down_; }) &&
         sleepers_.size() >= n;
}

size_t FakeClock::sleepers() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleepers_.size();
}

std::vector<uint64_t> FakeClock::sleeper_deadlines() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint64_t> out;
  for (Sleeper* s : sleepers_) out.push_back(s->deadline);
  std::sort(out.begin(), out.end());
  return out;
}

void FakeClock::shutdown() {
  std::vector<Wakeup*> wakeups;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) return;
    shut_down_ = true;
    for (Sleeper* s : sleepers_) {
      if (s->wakeup) wakeups.push_back(s->wakeup);
    }
    cv_.notify_all();
    changed_.notify_all();
  }
  for (Wakeup* w : wakeups) {
    { std::lock_guard<std::mutex> wl(w->mutex); }
    w->cv.notify_all();
  }
}

bool FakeClock::is_shut_down() {
  std::lock_guard<std::mutex> lock(mutex_);
  return shut_down_;
}

void FakeClock::set_settled_probe(std::function<bool()> probe) {
  std::lock_guard<std::mutex> lock(mutex_);
  settled_probe_ = std::move(probe);
}

}  // namespace platform::headless
