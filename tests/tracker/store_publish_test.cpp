/*
 * Checks what the store sends when the live match or the status changes, by comparing the payloads
 * a StoreApp collects with the live match it holds. A match given to record_matches goes out as
 * "ended", and "null" follows after a delay unless another live match has taken its place;
 * publish_live sets or clears the match directly. The tests move time by hand with advance, after
 * timer_sleeps_until has seen the timer thread asleep. The last two tests race threads to hold the
 * sent order to the stored state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "companion/overlay.h"
#include "companion/toast.h"
#include "store_fixture.h"
#include "tracker/live_publisher.h"
#include "tracker/record_json.h"

namespace tracker::store_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::milliseconds;

// Equal arguments give equal matches, since the rest is fixed or default; tests use this both to
// provoke a duplicate and to compare with the stored match.
LiveMatch playing(const std::string& id, uint32_t turn = 1) {
  LiveMatch l;
  l.match_id = id;
  l.phase = "playing";
  l.started_at = 5;
  l.event_id = "Ladder";
  l.turn = turn;
  return l;
}

// A missing key becomes null through the non-const operator[], and get then throws, so a malformed
// payload fails the test instead of yielding a partial name.
std::string ended_id_of(const std::string& payload) {
  auto j = nlohmann::json::parse(payload);
  return j.is_null() ? "null" : j["phase"].get<std::string>() + ":" + j["matchId"].get<std::string>();
}

std::vector<std::string> live_events(StoreApp& s) {
  std::vector<std::string> out;
  for (const auto& p : s.payloads("tracker:live")) out.push_back(ended_id_of(p));
  return out;
}

std::optional<LiveMatch> stored_live(StoreApp& s) { return s.copy_data().live; }

// Waits until the timer thread sleeps toward exactly `deadline` (monotonic ms), so that an `advance`
// sees the timer. A new timer wakes the thread from an older sleep first, which takes a moment. The
// match-end alerts' hide timers sleep beside it.
bool timer_sleeps_until(StoreApp& s, uint64_t deadline) {
  // 20,000 tries of at least 500 microseconds give the thread ten seconds or more of real time
  // before the answer is false.
  for (int i = 0; i < 20'000; ++i) {
    auto deadlines = s.backend().clock().sleeper_deadlines();
    if (std::find(deadlines.begin(), deadlines.end(), deadline) != deadlines.end()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// The result depends on when it is read: before or after record_matches it names the same
// deadline, as long as no advance lies between.
uint64_t now_plus(StoreApp& s, milliseconds d) {
  return s.backend().clock().monotonic_ms() + static_cast<uint64_t>(d.count());
}

TEST(PublishLive, SendsEachChangeOnce) {
  StoreApp s;
  publish_live(s.app(), std::nullopt);  // nothing stored, nothing to clear
  EXPECT_THAT(s.payloads("tracker:live"), IsEmpty());
  publish_live(s.app(), playing("m", 1));
  publish_live(s.app(), playing("m", 1));  // equal in every field
  publish_live(s.app(), playing("m", 2));
  publish_live(s.app(), std::nullopt);
  publish_live(s.app(), std::nullopt);
  // Six calls, three events: the repeated turn 1 and the first and last clears change nothing.
  EXPECT_THAT(s.payloads("tracker:live"), ElementsAre(*to_json(playing("m", 1)), *to_json(playing("m", 2)), "null"));
  EXPECT_EQ(stored_live(s), std::nullopt);
}

TEST(EmitStatus, SendsTheStoredStatus) {
  StoreApp s;
  {
    // The block frees the lock before emit_status runs, which would hang if it took the same
    // mutex.
    std::lock_guard<std::mutex> lock(s.shared().lock);
    s.shared().data.status.log_path = "/home/p/Player.log";
    s.shared().data.status.local_player = "Me";
  }
  emit_status(s.app());
  EXPECT_THAT(s.payloads("tracker:status"),
              ElementsAre(R"({"logPath":"/home/p/Player.log","logFound":false,"detailedLogs":null,)"
                          R"("lastEventAt":null,"matchesRecorded":0,"parseErrors":0,"localPlayer":"Me",)"
                          R"("backfillDone":false})"));

  // A home folder whose name is not UTF-8 still gives a status event, with replacement characters.
  {
    std::lock_guard<std::mutex> lock(s.shared().lock);
    s.shared().data.status.log_path = "/home/\xff/Player.log";
  }
  emit_status(s.app());
  auto sent = s.payloads("tracker:status");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(sent[1])["logPath"], "/home/\ufffd/Player.log");
}

TEST(ClearTimer, ClearsTheEndedMatchAfterItsDelay) {
  struct Case {
    bool post_match;
    milliseconds delay;
  };
  for (const auto& c : {Case{false, milliseconds(2800)}, Case{true, milliseconds(12000)}}) {
    StoreApp s;
    s.load();
    overlay::POST_MATCH = c.post_match;
    const uint64_t deadline = now_plus(s, c.delay);
    record_matches(s.app(), {make_match("m1")}, std::nullopt);
    overlay::POST_MATCH = !c.post_match;  // a running timer keeps the delay it started with
    ASSERT_TRUE(timer_sleeps_until(s, deadline));
    s.backend().clock().advance(c.delay - milliseconds(1));
    EXPECT_THAT(live_events(s), ElementsAre("ended:m1")) << c.post_match;
    // Steps of 2799 and 1 ms, or 11999 and 1, pin the exact millisecond. The events are read as
    // soon as advance returns, so the timer's work has to be done by then.
    s.backend().clock().advance(milliseconds(1));
    EXPECT_THAT(live_events(s), ElementsAre("ended:m1", "null")) << c.post_match;
    EXPECT_EQ(stored_live(s), std::nullopt);
  }
}

TEST(ClearTimer, LeavesANewerLiveMatchAlone) {
  StoreApp s;
  s.load();
  const uint64_t deadline = now_plus(s, milliseconds(2800));
  record_matches(s.app(), {make_match("m1")}, std::nullopt);
  publish_live(s.app(), playing("m2"));  // the next match starts before the timer ends
  ASSERT_TRUE(timer_sleeps_until(s, deadline));
  // 20,000 ms lies beyond both the 2800 and the 12,000 ms delay, so the timer of m1 has run out
  // whichever applied, and it must leave m2 stored.
  s.backend().clock().advance(milliseconds(20'000));
  EXPECT_THAT(live_events(s), ElementsAre("ended:m1", "playing:m2"));
  EXPECT_EQ(stored_live(s), playing("m2"));
}

TEST(ClearTimer, TwoMatchesInOneCallLeaveTheLastUntilItsTimerEnds) {
  StoreApp s;
  s.load();
  const uint64_t deadline = now_plus(s, milliseconds(2800));
  record_matches(s.app(), {make_match("m1"), make_match("m2")}, std::nullopt);
  EXPECT_THAT(live_events(s), ElementsAre("ended:m1", "ended:m2"));
  ASSERT_TRUE(timer_sleeps_until(s, deadline));
  s.backend().clock().advance(milliseconds(2800));
  // Both matches fall due together, yet one null is expected: m2 has replaced m1, so the timer of
  // m1 has nothing of its own to clear.
  EXPECT_THAT(live_events(s), ElementsAre("ended:m1", "ended:m2", "null"));
}

TEST(ClearTimer, OneThreadServesEveryTimer) {
  StoreApp s;
  s.load();
  toast::ENABLED = false;  // each shown alert has a hide timer of its own; only the clear timers count here
  const size_t threads_before = s.backend().spawned_threads();
  std::vector<TrackedMatch> backlog;
  for (int i = 0; i < 300; ++i) backlog.push_back(make_match("m" + std::to_string(i)));
  record_matches(s.app(), backlog, std::nullopt);
  record_matches(s.app(), {make_match("late")}, std::nullopt);
  // 301 matches are waiting here; a thread for each would raise the count by 301 instead of 1.
  EXPECT_EQ(s.backend().spawned_threads(), threads_before + 1);
  ASSERT_TRUE(timer_sleeps_until(s, now_plus(s, milliseconds(2800))));
  s.backend().clock().advance(milliseconds(2800));
  auto events = live_events(s);
  // Indexes 0 to 299 hold the backlog, 300 the late match and 301 the single null.
  ASSERT_EQ(events.size(), 302u);
  EXPECT_EQ(events.back(), "null");
  EXPECT_EQ(events[300], "ended:late");
}

TEST(ClearTimer, AnEarlierDeadlineCutsTheIdleSleepShort) {
  StoreApp s;
  s.load();
  overlay::POST_MATCH = true;
  record_matches(s.app(), {make_match("slow")}, std::nullopt);
  // The thread must already be asleep toward 12,000 ms, or the second match would not prove that a
  // sleeping thread is woken for 2800 ms.
  ASSERT_TRUE(timer_sleeps_until(s, now_plus(s, milliseconds(12'000))));
  overlay::POST_MATCH = false;
  record_matches(s.app(), {make_match("fast")}, std::nullopt);
  ASSERT_TRUE(timer_sleeps_until(s, now_plus(s, milliseconds(2800))));
  s.backend().clock().advance(milliseconds(2800));
  EXPECT_THAT(live_events(s), ElementsAre("ended:slow", "ended:fast", "null"));
}

// Events must leave in the order the live match changed: after two publishers race, the last event sent
// is the live match that is stored. Each round starts both publishers together.
TEST(PublishOrder, TheLastEventAlwaysMatchesTheStoredLiveMatch) {
  StoreApp s;
  constexpr uint32_t kRounds = 3000;
  // Three parties: both publishers and the test thread. The first meeting of a round releases the
  // publishers, the second tells the test thread that both are done, so it reads settled state.
  std::barrier sync(3);
  auto publisher = [&](const std::string& id) {
    for (uint32_t i = 0; i < kRounds; ++i) {
      sync.arrive_and_wait();
      publish_live(s.app(), i % 3 == 0 ? std::nullopt : std::optional(playing(id, i)));
      sync.arrive_and_wait();
    }
  };
  std::thread a(publisher, "a");
  std::thread b(publisher, "b");
  // Counted rather than asserted inside the loop: an early return would destroy running threads
  // that were never joined, which ends the process.
  int mismatches = 0;
  for (uint32_t i = 0; i < kRounds; ++i) {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    auto events = s.payloads("tracker:live");
    // Round 0 clears an empty store and sends nothing, so back() needs the check for empty.
    if (!events.empty() && events.back() != *live_to_json(stored_live(s))) ++mismatches;
  }
  a.join();
  b.join();
  EXPECT_EQ(mismatches, 0);
}

TEST(PublishOrder, AClearTimerNeverSendsNullOverANewerMatch) {
  StoreApp s;
  s.load();
  for (int round = 0; round < 40; ++round) {
    const std::string id = "m" + std::to_string(round);
    const uint64_t deadline = now_plus(s, milliseconds(2800));
    record_matches(s.app(), {make_match(id)}, std::nullopt);
    ASSERT_TRUE(timer_sleeps_until(s, deadline));
    // Either side may win. If the new match comes first, the timer must leave it alone; if the
    // timer comes first, null goes out before it. Both orders end with the new match stored and
    // sent last.
    std::thread next([&] { publish_live(s.app(), playing("next-" + id)); });
    s.backend().clock().advance(milliseconds(2800));
    next.join();
    EXPECT_EQ(stored_live(s), playing("next-" + id));
    EXPECT_EQ(s.payloads("tracker:live").back(), *to_json(playing("next-" + id))) << round;
  }
}

}  // namespace
}  // namespace tracker::store_test
