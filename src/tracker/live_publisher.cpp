#include "tracker/live_publisher.h"

#include <chrono>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/overlay.h"
#include "platform/diagnostics.h"
#include "tracker/record_json.h"
#include "tracker/tracker_shared.h"

namespace tracker {
namespace {

// How long an ended match stays on the overlay: long enough to read the post-match summary when it
// is on, a short beat otherwise.
constexpr auto kClearAfterSummary = std::chrono::seconds(12);
constexpr auto kClearAfter = std::chrono::milliseconds(2800);
// The timer thread's sleep while no timer runs; a new timer wakes it early.
constexpr auto kIdleSleep = std::chrono::hours(1);

// The compact payload of a record. Text that is not valid UTF-8 (a log path under a home folder whose
// name is not) is written with replacement characters: the event must still go out.
template <class Record>
std::string payload_of(const Record& record) {
  if (auto text = to_json(record)) return *text;
  return to_json_value(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Sends a live match that was just stored: the event, then the overlay. The caller holds the live
// publish lock (not the tracker lock), so the next change cannot overtake this one.
void send_live(platform::App& app, const std::optional<LiveMatch>& live) {
  (void)app.emit("tracker:live", live ? payload_of(*live) : std::string("null"));
  overlay::follow_live_match(app, live);
}

// Clears the live match when it is still the ended match `match_id`; anything newer stays.
void clear_if_still_ended(platform::App& app, TrackerShared& shared, const std::string& match_id) {
  std::lock_guard<std::mutex> publishing(shared.live_publish);
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    auto& live = shared.data.live;
    if (!live || live->phase != "ended" || live->match_id != match_id) return;
    live.reset();
  }
  send_live(app, std::nullopt);
}

// The one thread behind every clear timer: sleeps until the earliest deadline (a new timer cuts the
// sleep short), then clears in deadline order whatever is due.
void run_clear_timers(platform::App& app, TrackerShared& shared) {
  ClearTimers& timers = shared.clear_timers;
  for (;;) {
    std::vector<std::string> due;
    std::chrono::nanoseconds wait = kIdleSleep;
    {
      std::lock_guard<std::mutex> lock(timers.mutex);
      const uint64_t now = app.clock().monotonic_ms();
      while (!timers.due.empty() && timers.due.begin()->first <= now) {
        due.push_back(std::move(timers.due.begin()->second));
        timers.due.erase(timers.due.begin());
      }
      if (!timers.due.empty()) wait = std::chrono::milliseconds(timers.due.begin()->first - now);
    }
    for (const auto& id : due) {
      // One failed clear must not end the thread that serves every later match; a broken invariant
      // still does.
      try {
        clear_if_still_ended(app, shared, id);
      } catch (const platform::Panic&) {
        throw;
      } catch (const std::exception& e) {
        platform::diag(std::string("[tracker] clear timer failed: ") + e.what());
      }
    }
    if (due.empty()) app.clock().sleep_for(wait, timers.wakeup);
  }
}

}  // namespace

void emit_status(platform::App& app) {
  auto& shared = platform::state<TrackerShared>(app);
  std::lock_guard<std::mutex> publishing(shared.status_publish);
  TrackerStatus status;
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    status = shared.data.status;
  }
  (void)app.emit("tracker:status", payload_of(status));
}

void publish_live(platform::App& app, const std::optional<LiveMatch>& live) {
  auto& shared = platform::state<TrackerShared>(app);
  std::lock_guard<std::mutex> publishing(shared.live_publish);
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    if (shared.data.live == live) return;
    shared.data.live = live;
  }
  send_live(app, live);
}

void schedule_clear_ended(platform::App& app, const std::string& match_id) {
  auto& shared = platform::state<TrackerShared>(app);
  ClearTimers& timers = shared.clear_timers;
  // The delay is fixed when the timer starts; switching the summary later leaves it alone.
  const std::chrono::milliseconds delay = overlay::POST_MATCH.load() ? kClearAfterSummary : kClearAfter;
  const uint64_t deadline = app.clock().monotonic_ms() + static_cast<uint64_t>(delay.count());
  bool start_thread = false;
  {
    std::lock_guard<std::mutex> lock(timers.mutex);
    timers.due.emplace(deadline, match_id);
    start_thread = !timers.thread_started;
    timers.thread_started = true;
  }
  if (!start_thread) {
    timers.wakeup.wake();
    return;
  }
  auto started = app.spawn([&app, &shared] { run_clear_timers(app, shared); },
                           platform::ThreadOptions{"clear-timers", 0});
  if (!started) {
    {
      std::lock_guard<std::mutex> lock(timers.mutex);
      timers.thread_started = false;  // the next recorded match tries again and serves this timer too
    }
    platform::panic("failed to spawn thread");
  }
}

}  // namespace tracker
