// Which game log the tracker follows while more than one prefix holds a log, through the tracker thread
// on the fake clock: the tracker turns to another log only for what it sees that log do (created, or
// grown while the log followed gained nothing), never for a file time; it reads the log it leaves to its
// end first, and a return reads on where it was left. No match written while the program runs is lost,
// doubled or taken for backlog because the tracker looked elsewhere for a while.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/toast.h"
#include "platform/headless/headless_backend.h"
#include "tracker/bo3_script.h"
#include "tracker/log_parser.h"
#include "tracker/notify_switch.h"
#include "tracker/tracker_shared.h"
#include "tracker_thread_fixture.h"

namespace tracker {
namespace {

using namespace tracker::scenario;
using std::chrono::milliseconds;

const std::string kHeader = "DETAILED LOGS: ENABLED\n";

// Where the recorded best of three ends: the logger line of the room's MatchCompleted state.
const std::string kCompletion = "[UnityCrossThreadLogger]3/1/2026 8:01:46 PM";

// The text cut into pieces at logger lines, at most `pieces` of them, each a run of whole lines.
std::vector<std::string> cut_at_logger_lines(const std::string& text, size_t pieces) {
  std::vector<size_t> starts;
  for (size_t at = text.find("\n[UnityCrossThreadLogger]"); at != std::string::npos;
       at = text.find("\n[UnityCrossThreadLogger]", at + 1)) {
    starts.push_back(at + 1);
  }
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t i = 1; i < pieces && !starts.empty(); ++i) {
    const size_t to = starts[std::min(starts.size() - 1, i * starts.size() / pieces)];
    if (to <= from) continue;
    out.push_back(text.substr(from, to - from));
    from = to;
  }
  out.push_back(text.substr(from));
  return out;
}

class LogChoiceTest : public TrackerThreadTest {
 protected:
  LogChoiceTest() {
    NOTIFY_MATCH_END = true;
    toast::reset_state();
    proton_ = home_ / kProtonLogs / "Player.log";
    wine_ = home_ / kWineLogs / "Player.log";
  }

  // Moves the fake clock on by `ms`, which must not pass the next poll.
  void wait_ms(int ms) { backend_.clock().advance(milliseconds(ms)); }

  // The rest of the 1.5 s up to the next poll, after `spent` ms of it, and that poll.
  void poll_after(int spent) {
    wait_ms(1500 - spent);
    ASSERT_TRUE(wait_for_poll_sleep());
  }

  std::string log_path() { return events("tracker:status").back()["logPath"]; }

  // The one match recorded is the recorded best of three under `id`, whole, and was announced as one
  // that just ended.
  void expect_one_live_match(const std::string& id) {
    auto matches = events("tracker:match");
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["matchId"], id);
    EXPECT_FALSE(matches[0].contains("fromBacklog"));
    EXPECT_EQ(json::parse(read_file(history_file())), json::parse(bo3_record_with_id(id)));
  }

  // Whether no live match was cleared before the first one that ended.
  bool live_kept_until_the_end() {
    for (const json& live : events("tracker:live")) {
      if (live.is_null()) return false;
      if (live["phase"] == "ended") return true;
    }
    return true;
  }

  // Whether the detailed-logs value, once reported on, never went back to off: the log would have
  // been read again from its first line, which says off.
  bool detailed_logs_never_read_again() {
    bool on = false;
    for (const json& status : events("tracker:status")) {
      if (status["detailedLogs"] == true) on = true;
      if (on && status["detailedLogs"] == false) return false;
    }
    return true;
  }

  fs::path proton_;
  fs::path wine_;
};

// A match ends in the log followed, and within the same poll another prefix's log is written: a copy
// of the game started there by mistake creates its log, or a stale log gets a line. The match's last
// lines are read before the tracker turns anywhere, also when its very last line has no line feed yet,
// and it is announced as a match that just ended.
struct LateWrite {
  const char* name;
  int after_ms;     // after the match's end
  bool creates;     // the other log did not exist before
  bool line_feed;   // the match's last line ends with a line feed
};
void PrintTo(const LateWrite& c, std::ostream* os) { *os << c.name; }

class AnotherLogWrittenRightAfterAMatch : public LogChoiceTest, public ::testing::WithParamInterface<LateWrite> {};

TEST_P(AnotherLogWrittenRightAfterAMatch, LeavesTheMatchRecordedLive) {
  const std::string bo3 = bo3_with_id("just-now");
  const size_t completion = bo3.find(kCompletion);
  ASSERT_NE(completion, std::string::npos);
  std::string end = bo3.substr(completion);
  if (!GetParam().line_feed) {
    end = end.substr(0, end.find('\n', end.find('\n') + 1));  // the completion's header and payload line
  }
  write_log_written(proton_, kHeader + bo3.substr(0, completion), 1);
  if (!GetParam().creates) write_log_written(wine_, kHeader, 60);
  start();
  ASSERT_EQ(log_path(), proton_.string());

  wait_ms(900);
  write_file(proton_, end, true);
  wait_ms(GetParam().after_ms);
  write_file(wine_, kHeader, true);
  poll_after(900 + GetParam().after_ms);
  for (int i = 0; i < 3; ++i) next_poll();

  expect_one_live_match("just-now");
  ASSERT_TRUE(eventually([&] { return backend_.window("toast").visible; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnotherLogWrittenRightAfterAMatch,
    ::testing::Values(LateWrite{"Created50ms", 50, true, true}, LateWrite{"Created500ms", 500, true, true},
                      LateWrite{"Grown50ms", 50, false, true}, LateWrite{"Grown500ms", 500, false, true},
                      LateWrite{"Created50msLastLineUnended", 50, true, false},
                      LateWrite{"Grown500msLastLineUnended", 500, false, false}),
    [](const ::testing::TestParamInfo<LateWrite>& param) { return std::string(param.param.name); });

// A stale ~/.wine log whose file time lies a day ahead (a dual-boot machine before its time service
// corrected the clock, files restored with their times), there before the start or dated ahead after
// it, then set back. Meanwhile the game writes two matches to the Proton log it uses: each is recorded,
// and each is announced.
class StaleLogDatedAhead : public LogChoiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StaleLogDatedAhead, NeverKeepsTheLogInUseFromBeingRead) {
  const bool ahead_at_start = GetParam();
  write_log_written(wine_, kHeader, ahead_at_start ? -24 * 60 : 60);
  write_log_written(proton_, kHeader, 0);
  start();
  if (!ahead_at_start) {
    fs::last_write_time(wine_, fs::file_time_type::clock::now() + std::chrono::hours(24));
    next_poll();
  }
  auto play = [&](const std::string& id) {
    for (const std::string& piece : cut_at_logger_lines(bo3_with_id(id), 3)) {
      write_file(proton_, piece, true);
      next_poll();
    }
    for (int i = 0; i < 9; ++i) next_poll();  // past the alert's time on screen
  };
  play("tonight-1");
  fs::last_write_time(wine_, fs::file_time_type::clock::now() - std::chrono::hours(2));
  next_poll();
  play("tonight-2");

  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0]["matchId"], "tonight-1");
  EXPECT_EQ(matches[1]["matchId"], "tonight-2");
  for (const json& m : matches) EXPECT_FALSE(m.contains("fromBacklog")) << m["matchId"];
  EXPECT_EQ(log_path(), proton_.string());
  EXPECT_TRUE(eventually([&] { return backend_.emitted_payloads(toast::kToastEvent).size() == 2; }));
}

INSTANTIATE_TEST_SUITE_P(When, StaleLogDatedAhead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "BeforeTheStart" : "AfterTheStart");
                         });

// While a match is played in the Proton log, a line at a time, the stale ~/.wine log changes between
// every two polls: touched, dated ahead, or written to (a second copy of the game left running there).
// The tracker stays on the log in use for the whole match: one announcement, the live match never
// cleared, and the log never read again from its first line (which says detailed logs are off).
enum class StaleChange { kTouched, kDatedAhead, kWritten };
void PrintTo(StaleChange c, std::ostream* os) {
  *os << (c == StaleChange::kTouched ? "touched" : c == StaleChange::kDatedAhead ? "dated ahead" : "written");
}

class StaleLogChangingAtEveryPoll : public LogChoiceTest, public ::testing::WithParamInterface<StaleChange> {};

TEST_P(StaleLogChangingAtEveryPoll, LeavesTheMatchInPlayAlone) {
  write_log_written(wine_, kHeader, 60);
  write_log_written(proton_, "DETAILED LOGS: DISABLED\n", 0);
  start();
  const std::vector<std::string> lines = cut_at_logger_lines(bo3_with_id("steady"), 40);
  ASSERT_GT(lines.size(), 20u);
  for (const std::string& piece : lines) {
    switch (GetParam()) {
      case StaleChange::kTouched:
        fs::last_write_time(wine_, fs::file_time_type::clock::now());
        break;
      case StaleChange::kDatedAhead:
        fs::last_write_time(wine_, fs::file_time_type::clock::now() + std::chrono::hours(24));
        break;
      case StaleChange::kWritten:
        write_file(wine_, kHeader, true);
        break;
    }
    wait_ms(300);
    write_file(proton_, piece, true);
    poll_after(300);
    ASSERT_EQ(log_path(), proton_.string());
  }
  for (int i = 0; i < 3; ++i) next_poll();

  expect_one_live_match("steady");
  EXPECT_TRUE(live_kept_until_the_end());
  EXPECT_TRUE(detailed_logs_never_read_again());
  EXPECT_TRUE(eventually([&] { return backend_.emitted_payloads(toast::kToastEvent).size() == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Changes, StaleLogChangingAtEveryPoll,
                         ::testing::Values(StaleChange::kTouched, StaleChange::kDatedAhead, StaleChange::kWritten),
                         [](const ::testing::TestParamInfo<StaleChange>& param) {
                           return std::string(param.param == StaleChange::kTouched      ? "Touched"
                                              : param.param == StaleChange::kDatedAhead ? "DatedAhead"
                                                                                         : "Written");
                         });

// Halfway through a match the game in Proton is quiet for a poll while a copy started in Wine by mistake
// creates its log: the tracker turns to it, and the live match stays on screen. When the match goes on
// in the Proton log, the tracker comes back and reads on where it left off: the match is recorded with
// the facts of its first half and announced.
TEST_F(LogChoiceTest, AReturnToALogFollowedBeforeReadsOnWhereItWasLeft) {
  write_log_written(proton_, "DETAILED LOGS: DISABLED\n", 0);
  start();
  const std::string bo3 = bo3_with_id("back-again");
  const size_t game2 = bo3.find("[UnityCrossThreadLogger]3/1/2026 8:00:56 PM");
  ASSERT_NE(game2, std::string::npos);
  write_file(proton_, bo3.substr(0, game2), true);
  next_poll();
  ASSERT_EQ(events("tracker:live").back()["phase"], "playing");

  write_file(wine_, kHeader);
  next_poll();
  EXPECT_EQ(log_path(), wine_.string());
  next_poll();

  write_file(proton_, bo3.substr(game2), true);
  next_poll();
  EXPECT_EQ(log_path(), proton_.string());
  expect_one_live_match("back-again");
  EXPECT_TRUE(live_kept_until_the_end());
  EXPECT_TRUE(detailed_logs_never_read_again());
  EXPECT_TRUE(eventually([&] { return backend_.window("toast").visible; }));
}

// The tracker turns to a log a copy of the game in Wine writes at every poll. Meanwhile the game in
// Proton plays a match and starts again, once or twice, with a match in each log it begins. When the
// Wine log is quiet the tracker comes back: the file it held is read to its end, then the log the game
// began in between, then the current one, and every match is announced.
class ReturnAfterTheGameStartedAgain : public LogChoiceTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReturnAfterTheGameStartedAgain, ReadsEveryLogTheGameBeganMeanwhile) {
  const int restarts = GetParam();
  write_log_written(proton_, kHeader, 0);
  start();
  write_file(wine_, kHeader);
  next_poll();
  ASSERT_EQ(log_path(), wine_.string());

  std::vector<std::string> ids;
  for (int log = 0; log <= restarts; ++log) {
    if (log > 0) {
      fs::rename(proton_, proton_.parent_path() / "Player-prev.log");
      write_file(proton_, kHeader);
    }
    ids.push_back("meanwhile-" + std::to_string(log));
    for (const std::string& piece : cut_at_logger_lines(bo3_with_id(ids.back()), 2)) {
      write_file(proton_, piece, true);
      write_file(wine_, kHeader, true);
      next_poll();
      ASSERT_EQ(log_path(), wine_.string());
    }
  }
  EXPECT_TRUE(events("tracker:match").empty());

  next_poll();
  EXPECT_EQ(log_path(), proton_.string());
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(matches[i]["matchId"], ids[i]);
    EXPECT_FALSE(matches[i].contains("fromBacklog")) << ids[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Restarts, ReturnAfterTheGameStartedAgain, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::to_string(param.param) + "Restarts";
                         });

// The record one unbroken log of the scripted match gives.
json unbroken_record(const testing::Bo3Script& script) {
  testing::FixedClock clock(1);
  LogParser reference(clock);
  const auto& steps = script.steps();
  const std::vector<std::string> records = testing::feed(reference, testing::lines_of(steps, 0, steps.size()));
  return records.size() == 1 ? json::parse(records[0]) : json();
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The game in Proton plays the recorded best of three (whose log ends with the rank the game fetched
// after it) and the tracker records it; then a copy of the game in Wine writes its log at every poll,
// and the tracker turns to it. Meanwhile the game in Proton starts again twice, and the log between
// the two starts is another account's, which the log names only in its header lines: its match is
// there whole, or the game started again inside it and the current log plays it on. When the Wine log
// is quiet the tracker comes back and reads the log it held, the one between, then the current one,
// each as a log of its own: the other account's match keeps no rank or season of the first one and is
// recorded as its unbroken log gives it, and it is announced.
class AnotherAccountBetweenTwoRestarts : public LogChoiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnotherAccountBetweenTwoRestarts, KeepsNothingOfTheAccountBefore) {
  const bool resumed = GetParam();
  const testing::Bo3Script script("between-restarts", testing::kHeadersOnlyAccount);
  const auto& steps = script.steps();
  const size_t cut = resumed ? steps.size() / 2 : steps.size();
  std::string in_between = text_of(testing::lines_of(steps, 0, cut));
  std::string current = kHeader;
  if (resumed) {
    current += text_of(testing::then(script.resumed(steps[cut - 1].after, testing::Bo3Script::Resume::kTogether),
                                     testing::lines_of(steps, cut, steps.size())));
  }
  auto start_again = [&](const std::string& new_log) {
    fs::rename(proton_, proton_.parent_path() / "Player-prev.log");
    write_file(proton_, new_log);
  };

  write_log_written(proton_, kHeader, 0);
  start();
  write_file(proton_, bo3_with_id("first-account"), true);
  next_poll();
  write_file(wine_, kHeader);
  next_poll();
  ASSERT_EQ(log_path(), wine_.string());

  start_again(kHeader);
  write_file(wine_, kHeader, true);
  next_poll();
  for (const std::string& piece : cut_at_logger_lines(in_between, 3)) {
    write_file(proton_, piece, true);
    write_file(wine_, kHeader, true);
    next_poll();
  }
  start_again(current);
  write_file(wine_, kHeader, true);
  next_poll();
  ASSERT_EQ(log_path(), wine_.string());
  next_poll();
  next_poll();

  EXPECT_EQ(log_path(), proton_.string());
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0]["matchId"], "first-account");
  EXPECT_EQ(matches[1]["matchId"], "between-restarts");
  EXPECT_FALSE(matches[1].contains("fromBacklog"));
  matches[1].erase("fromBacklog");
  const json want = unbroken_record(script);
  ASSERT_FALSE(want.contains("myRank"));
  EXPECT_EQ(matches[1], want);
}

INSTANTIATE_TEST_SUITE_P(Match, AnotherAccountBetweenTwoRestarts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "ResumedInTheCurrentLog" : "WholeInTheLogBetween");
                         });

// A copy of the game in Wine plays a match while the tracker follows the Proton log, which is written
// at every poll, and that copy starts again inside the match. Once the Proton log is quiet the tracker
// turns to the new Wine log: it reads the log the copy left to its end and puts the match in play there
// aside until the new log shows whether it comes back, so meanwhile no live match shows it. The new log
// plays it on: it is live again with the game in play, recorded as its unbroken log gives it, and
// announced once.
TEST_F(LogChoiceTest, AMatchPutAsideInALogTurnedToIsLiveOnlyOnceItComesBack) {
  const testing::Bo3Script script("in-wine");
  const auto& steps = script.steps();
  const size_t cut = steps.size() / 2;
  write_log_written(wine_, kHeader, 60);
  write_log_written(proton_, kHeader, 0);
  start();
  ASSERT_EQ(log_path(), proton_.string());
  for (const std::string& piece : cut_at_logger_lines(text_of(testing::lines_of(steps, 0, cut)), 3)) {
    write_file(wine_, piece, true);
    write_file(proton_, kHeader, true);
    next_poll();
    ASSERT_EQ(log_path(), proton_.string());
  }
  fs::rename(wine_, wine_.parent_path() / "Player-prev.log");
  write_file(wine_, kHeader);
  next_poll();
  ASSERT_EQ(log_path(), wine_.string());
  for (const json& live : events("tracker:live")) {
    EXPECT_TRUE(live.is_null() || live["matchId"] != "in-wine") << live;
  }

  write_file(wine_, text_of(script.resumed(steps[cut - 1].after, testing::Bo3Script::Resume::kApart)), true);
  next_poll();
  const json back = events("tracker:live").back();
  EXPECT_EQ(back["matchId"], "in-wine");
  EXPECT_EQ(back["phase"], "playing");
  EXPECT_EQ(back["startedAt"], 1772560810000u);
  EXPECT_EQ(back["deckHash"], unbroken_record(script)["deckHash"]);
  EXPECT_FALSE(back["library"].empty());

  write_file(wine_, text_of(testing::lines_of(steps, cut, steps.size())), true);
  for (int i = 0; i < 3; ++i) next_poll();
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_FALSE(matches[0].contains("fromBacklog"));
  EXPECT_EQ(matches[0], unbroken_record(script));
  EXPECT_TRUE(eventually([&] { return backend_.emitted_payloads(toast::kToastEvent).size() == 1; }));
}

// While the log followed is written at every poll, a copy of the game in Wine finishes a match in its
// own log, which the tracker had seen at the start; that copy may then start again (its log becomes
// Player-prev.log). Once the log followed is quiet, the tracker turns to the Wine log, and the match is
// announced: it was written while the program ran.
class MatchInALogNotFollowed : public LogChoiceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MatchInALogNotFollowed, IsAnnouncedWhenTheTrackerTurnsToIt) {
  const bool restarted_there = GetParam();
  write_log_written(wine_, kHeader, 60);
  write_log_written(proton_, kHeader, 0);
  start();
  ASSERT_EQ(log_path(), proton_.string());

  write_file(proton_, kHeader, true);
  write_file(wine_, bo3_with_id("second-copy"), true);
  next_poll();
  write_file(proton_, kHeader, true);
  if (restarted_there) {
    fs::rename(wine_, wine_.parent_path() / "Player-prev.log");
    write_file(wine_, kHeader);
  }
  next_poll();
  EXPECT_TRUE(events("tracker:match").empty());
  EXPECT_EQ(log_path(), proton_.string());

  next_poll();
  EXPECT_EQ(log_path(), wine_.string());
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0]["matchId"], "second-copy");
  EXPECT_FALSE(matches[0].contains("fromBacklog"));
  EXPECT_TRUE(eventually([&] { return backend_.window("toast").visible; }));
}

INSTANTIATE_TEST_SUITE_P(Where, MatchInALogNotFollowed, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "InThePreviousLog" : "InTheLog");
                         });

// A match ends in the Proton log and stays on show as just ended; the next poll the Proton log is quiet
// and a stale Wine log, which holds another session's rank, is written: the tracker turns to it. The
// match on show keeps the rank its own log reported after it; the rank in the Wine log is another
// session's, perhaps another account's.
TEST_F(LogChoiceTest, AMatchOnShowAsEndedKeepsTheRankOfItsOwnLog) {
  const std::string bronze =
      "[UnityCrossThreadLogger]<== RankGetCombinedRankInfo(r-9)\n"
      "{\"constructedSeasonOrdinal\": 80, \"constructedClass\": \"Bronze\", \"constructedLevel\": 3}\n";
  write_log_written(proton_, kHeader, 0);
  write_log_written(wine_, kHeader + bronze, 600);
  start();
  write_file(proton_, bo3_with_id("ended-here"), true);
  next_poll();
  ASSERT_EQ(events("tracker:live").back()["phase"], "ended");
  write_file(wine_, kHeader + bronze, true);
  next_poll();
  ASSERT_EQ(log_path(), wine_.string());

  const json last = events("tracker:live").back();
  EXPECT_EQ(last["matchId"], "ended-here");
  EXPECT_EQ(last["rankNow"], "Gold 1");
}

// The game is run for the first time in the home folder's place while a bottle is made in Flatpak
// Bottles (a new log there too): the looks that list the bottles again still look at the home folder,
// so its log is seen as it is created, followed as soon as the log in use is quiet, and the match the
// game plays there is announced.
TEST_F(LogChoiceTest, ALogCreatedWhileABottleIsMadeIsSeenAtOnce) {
  const fs::path home_log = home_ / kHomeLogs / "Player.log";
  write_log_written(proton_, kHeader, 0);
  start();
  write_file(proton_, kHeader, true);
  write_file(home_log, kHeader);
  write_file(home_ / kFlatpakBottlesLogs / "Player.log", kHeader);
  next_poll();
  const std::vector<std::string> halves = cut_at_logger_lines(bo3_with_id("first-run"), 2);
  ASSERT_EQ(halves.size(), 2u);
  for (const std::string& half : halves) {
    write_file(home_log, half, true);
    next_poll();
    EXPECT_EQ(log_path(), home_log.string());
  }
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_FALSE(matches[0].contains("fromBacklog"));
}

// --- The whole rule, over random orders of events ---

// One run of the program's tracker on a backend of its own, over a home and a data folder that outlive
// it: a restart of the program is a new run.
class TrackerRun {
 public:
  TrackerRun(const fs::path& home, const fs::path& data) {
    backend_.set_app_data_dir(data);
    start_tracker(backend_, shared_, loop_, home);
  }
  void next_poll() {
    backend_.clock().advance(milliseconds(1500));
    ASSERT_TRUE(wait_for_poll_sleep(backend_));
  }
  std::vector<json> matches() { return events_of(backend_, "tracker:match"); }

 private:
  platform::headless::HeadlessBackend backend_;
  std::shared_ptr<TrackerShared> shared_ = std::make_shared<TrackerShared>();
  std::optional<platform::headless::LoopThread> loop_;
};

// The seeds the test runs: MLG_LOG_CHOICE_SEEDS ("7,8,9", or "random:N" for N new ones), else a fixed list.
// The last one's run has the game start again twice while the tracker stays on another log, the log
// between being another account's, named only in its header lines.
std::vector<uint64_t> scenario_seeds() {
  const char* env = std::getenv("MLG_LOG_CHOICE_SEEDS");
  if (env == nullptr || *env == '\0') return {1, 2, 3, 4, 5, 6, 7, 8, 3767440777171167988u};
  std::string text(env);
  std::vector<uint64_t> seeds;
  if (text.rfind("random:", 0) == 0) {
    std::random_device device;
    for (int i = std::stoi(text.substr(7)); i > 0; --i) seeds.push_back((uint64_t{device()} << 32) | device());
    return seeds;
  }
  std::stringstream list(text);
  for (std::string seed; std::getline(list, seed, ',');) seeds.push_back(std::stoull(seed));
  return seeds;
}

// The game and the other prefixes, as the scenario made them, and what the tracker must have done.
class LogWorld {
 public:
  LogWorld(uint64_t seed, fs::path home) : rng_(seed), home_(std::move(home)) {
    folders_ = {{home_ / kProtonLogs}, {home_ / kWineLogs}, {home_ / kHomeLogs}, {home_ / kFlatpakBottlesLogs}};
    create(0, any_account());  // the game's log, in use
    create(1, any_account());  // a log an earlier try under Wine left behind
    date(1, pick(3) == 0 ? std::chrono::hours(24) : -std::chrono::hours(30));
  }

  // Gives the tracker quiet polls until it recorded every finished match a file holds part of.
  using Settle = std::function<void(int file)>;

  // One poll's time passing: the game and the other prefixes do what they do at random. `settle`
  // gives the tracker quiet polls until it recorded every match of a file.
  void step(bool tracker_running, const Settle& settle) {
    if (match_ && chance(0.8)) {
      write_part(settle);
    } else if (!match_) {
      const double r = uniform();
      if (r < 0.35) {
        start_match();
      } else if (r < 0.45) {
        // The game starts again between matches; its next log may be another account's.
        restart_game(settle, any_account());
      } else if (r < 0.5 && tracker_running) {
        move_game();
      } else if (r < 0.65) {
        append_line(game_);
      }
    }
    for (size_t f = 0; f < folders_.size(); ++f) {
      if (f != game_ && chance(0.15)) disturb(f);
    }
    // Now and then a copy of the game started in another prefix by mistake writes its log at every
    // poll for a while: the tracker stays on it while the game goes on in its own prefix.
    if (!busy_ && chance(0.04)) {
      busy_ = (game_ + 1 + pick(folders_.size() - 1)) % folders_.size();
      busy_polls_ = 3 + pick(10);
      tell("a copy of the game runs in " + std::to_string(*busy_));
    }
    if (busy_) {
      append_line(*busy_);
      if (--busy_polls_ == 0) busy_.reset();
    }
  }

  // The tracker (re)started: what it sees at its start; none of the game's rotations happened while it was down.
  void tracker_started() {
    running_ = true;
    rotated_while_down_ = false;
    seen_.clear();
    tracker_looked();
  }
  void tracker_stopped() { running_ = false; }

  // A poll looked at every candidate.
  void tracker_looked() {
    for (const Folder& folder : folders_) {
      if (folder.file >= 0) seen_.insert(folder.file);
    }
  }

  // The game ends the match it is in, and every log is written once more (a copy of the game started
  // in each prefix): a log that never changes while the tracker runs is never read, unless the start
  // chose it.
  void every_log_written(const Settle& settle) {
    while (match_) write_part(settle);
    for (size_t f = 0; f < folders_.size(); ++f) {
      if (folders_[f].file >= 0) append_line(f);
    }
  }

  // Whether the program is closed now, once what it was shown is read.
  bool restart_now() { return chance(0.06); }

  struct Match {
    std::string id;
    int file = -1;           // the log it is written to now, or ended in
    std::vector<int> files;  // every log that holds a part of it
    json record;             // what the match played in one unbroken log gives
    bool must_be_live = false;
    bool finished = false;
    bool abandoned = false;  // the game started again inside it and played another match
    bool holds_part_in(int f) const { return std::count(files.begin(), files.end(), f) > 0; }
  };
  const std::vector<Match>& matches() const { return matches_; }
  const Match* match(const std::string& id) const {
    for (const Match& m : matches_) {
      if (m.id == id) return &m;
    }
    return nullptr;
  }
  std::set<std::string> recorded;  // match ids the tracker has recorded, kept by the test

  const std::vector<std::string>& story() const { return story_; }
  void tell(const std::string& what) { story_.push_back(what); }

  // Whether the file holds a part of a finished match that has not been recorded.
  bool holds_unrecorded(int file) const {
    if (file < 0) return false;
    for (const Match& m : matches_) {
      if (m.finished && !recorded.count(m.id) && m.holds_part_in(file)) return true;
    }
    return false;
  }

 private:
  struct Folder {
    fs::path dir;
    int file = -1;  // the file named Player.log; -1: none
    int prev = -1;  // the file named Player-prev.log
  };
  // The account a log is written by: its matches are that account's. One whose log names it only in
  // the header lines plays only in logs of its own, since a log tells an account switch that way only
  // by a new log: the rank the game fetched after another account's match would otherwise read as this
  // account's. The others name themselves with a sign-in reply (the recorded best of three) or with
  // the rank and courses fetched before their matches (the scripted ones).
  enum class Account { kNamesItself, kHeadersOnly };
  // A match as it is written: pieces appended to the game's log, and where the game starts again.
  struct Piece {
    std::string text;
    bool restart = false;  // the game starts again here, inside the match
  };

  bool chance(double p) { return uniform() < p; }
  double uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  fs::path log_of(size_t f) const { return folders_[f].dir / "Player.log"; }
  Account any_account() { return chance(0.3) ? Account::kHeadersOnly : Account::kNamesItself; }

  void create(size_t f, Account account) {
    write_file(log_of(f), kHeader);
    folders_[f].file = static_cast<int>(accounts_.size());
    accounts_.push_back(account);
    tell("create " + std::to_string(f) + " as file " + std::to_string(folders_[f].file) +
         (account == Account::kHeadersOnly ? " (headers-only account)" : ""));
  }
  void append_line(size_t f) {
    if (folders_[f].file < 0) return create(f, any_account());
    write_file(log_of(f), kHeader, true);
    tell("line to " + std::to_string(f));
  }
  void date(size_t f, std::chrono::hours from_now) {
    if (folders_[f].file < 0) return;
    fs::last_write_time(log_of(f), fs::file_time_type::clock::now() + from_now);
    tell("date " + std::to_string(f) + " " + std::to_string(from_now.count()) + " h");
  }
  void disturb(size_t f) {
    switch (pick(5)) {
      case 0:
        if (folders_[f].file < 0) create(f, any_account());
        break;
      case 1:
        date(f, std::chrono::hours(0));
        break;
      case 2:
        date(f, std::chrono::hours(24));
        break;
      case 3:
        date(f, -std::chrono::hours(2));
        break;
      default:
        append_line(f);
        break;
    }
  }

  void add_pieces(const std::string& text) {
    for (std::string& piece : cut_at_logger_lines(text, 2 + pick(5))) pieces_.push_back({std::move(piece)});
  }

  // The game's next match: the recorded best of three, or a scripted one, in the account of the log.
  // The game may start again inside a scripted match (a crash, or the player starts it again): its
  // next log plays the same match on, from the room's playing state, the deck sent again and the
  // game in play as a full state, in one of the orders the client logs that; or it plays another
  // match, and this one is never recorded. The recorded best of three may be left that way too.
  void start_match() {
    Match m;
    m.id = "random-" + std::to_string(matches_.size());
    m.file = folders_[game_].file;
    m.files = {m.file};
    pieces_.clear();
    next_piece_ = 0;
    resumes_ = false;
    std::string how;
    const Account account = accounts_[m.file];
    if (account == Account::kNamesItself && chance(0.4)) {
      m.record = json::parse(bo3_record_with_id(m.id));
      add_pieces(bo3_with_id(m.id));
      if (pieces_.size() >= 3 && chance(0.15)) {
        pieces_.resize(1 + pick(pieces_.size() - 2));
        pieces_.push_back({"", true});
        how = ", left at a restart";
      }
    } else {
      const testing::Bo3Script script(
          m.id, account == Account::kHeadersOnly ? testing::kHeadersOnlyAccount : testing::kMyAccount);
      const auto& steps = script.steps();
      m.record = unbroken_record(script);
      if (chance(0.4)) {
        // After step `cut`, with the match in play.
        const size_t cut = 2 + pick(steps.size() - 2);
        add_pieces(text_of(testing::lines_of(steps, 0, cut)));
        pieces_.push_back({"", true});
        if (chance(0.75)) {
          const auto order = static_cast<testing::Bo3Script::Resume>(pick(3));
          add_pieces(text_of(testing::then(script.resumed(steps[cut - 1].after, order),
                                           testing::lines_of(steps, cut, steps.size()))));
          resumes_ = true;
          how = ", resumed after a restart at step " + std::to_string(cut) + " in order " +
                std::to_string(static_cast<int>(order));
        } else {
          how = ", left at a restart at step " + std::to_string(cut);
        }
      } else {
        add_pieces(text_of(testing::lines_of(steps, 0, steps.size())));
      }
      how = (account == Account::kHeadersOnly ? " scripted, headers-only account" : " scripted") + how;
    }
    matches_.push_back(m);
    match_ = matches_.size() - 1;
    tell("match " + m.id + " in " + std::to_string(game_) + how);
    write_part([](int) {});
  }

  // Writes the next piece of the match in play; a restart may have to wait while the tracker is down.
  void write_part(const Settle& settle) {
    Match& m = matches_[*match_];
    if (pieces_[next_piece_].restart) {
      const Account account = accounts_[m.file];
      if (!restart_game(settle, resumes_ ? account : any_account())) return;
      ++next_piece_;
      if (!resumes_) {
        m.abandoned = true;
        tell("left " + m.id);
        match_.reset();
        return;
      }
      m.file = folders_[game_].file;
      m.files.push_back(m.file);
      return;
    }
    write_file(log_of(game_), pieces_[next_piece_++].text, true);
    if (next_piece_ < pieces_.size()) return;
    m.finished = true;
    m.must_be_live = running_ && seen_.count(m.file) > 0;
    tell("end of " + m.id + (m.must_be_live ? " (live)" : ""));
    match_.reset();
  }

  // The game starts again: Player-prev.log is replaced, and what it held not read yet is lost to
  // every reader. The game writes its log as it quits, and its start takes a few polls' time, in which
  // the tracker reads the log it replaces. While the tracker is down that log must hold no match not
  // recorded yet, and only one start counts: the tracker reads the previous log only as it starts.
  // Answers whether the game started again.
  bool restart_game(const Settle& settle, Account next_log) {
    const Folder& folder = folders_[game_];
    if (!running_ && (rotated_while_down_ || holds_unrecorded(folder.prev))) return false;
    if (running_ && holds_unrecorded(folder.prev)) {
      append_line(game_);
      settle(folder.prev);
    }
    rotate(next_log);
    if (!running_) rotated_while_down_ = true;
    return true;
  }
  void rotate(Account next_log) {
    append_line(game_);
    Folder& folder = folders_[game_];
    fs::rename(log_of(game_), folder.dir / "Player-prev.log");
    folder.prev = folder.file;
    folder.file = -1;
    tell("rotate " + std::to_string(game_));
    create(game_, next_log);
  }
  // The player quits the game (it writes its log as it quits) and starts it in another prefix.
  void move_game() {
    append_line(game_);
    game_ = (game_ + 1 + pick(folders_.size() - 1)) % folders_.size();
    tell("game moves to " + std::to_string(game_));
    append_line(game_);
  }

  std::mt19937_64 rng_;
  fs::path home_;
  std::vector<Folder> folders_;
  std::vector<Account> accounts_;  // file -> the account that writes it
  size_t game_ = 0;
  std::vector<Match> matches_;
  std::optional<size_t> match_;  // the match being written
  std::vector<Piece> pieces_;
  size_t next_piece_ = 0;
  bool resumes_ = false;  // the match being written goes on after the restart in it
  std::optional<size_t> busy_;  // a folder written at every poll for a while
  size_t busy_polls_ = 0;
  bool running_ = false;
  bool rotated_while_down_ = false;
  std::set<int> seen_;  // files the running tracker has seen
  std::vector<std::string> story_;
};

// Matches played in the log in use while the other prefixes' logs are created, touched, written and
// dated ahead or back, the game starts again (its log rotated between matches, or inside a match that
// its next log plays on or leaves for another) or moves to another prefix, and the program itself is
// restarted, all at random between polls; the logs are written by two accounts, one of which the log
// names only in its header lines. Every match is recorded exactly once, as one unbroken log of it gives
// it (a match left at a restart never), and every match written to a log after the tracker had seen
// that log is announced as one that just ended.
TEST(LogChoiceScenario, EveryMatchIsRecordedOnceAndWhatWasWrittenWhileTheTrackerWatchedIsLive) {
  NOTIFY_MATCH_END = false;
  overlay::reset_state();
  const char* base = std::getenv("MLG_TEST_TMP");
  const fs::path tmp = base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(tmp);
  for (uint64_t seed : scenario_seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (MLG_LOG_CHOICE_SEEDS=" + std::to_string(seed) + " runs it again)");
    std::string root_template = (tmp / "log-choice-XXXXXX").string();
    const fs::path root = ::mkdtemp(root_template.data());
    const fs::path home = root / "home";
    const fs::path data = root / "data";
    fs::create_directories(data);
    LogWorld world(seed, home);
    std::map<std::string, std::vector<bool>> announced;  // match id -> each event's "live"
    auto story = [&] {
      std::string text = "not recorded:";
      for (const auto& m : world.matches()) {
        if (m.finished && !world.recorded.count(m.id)) text += " " + m.id;
      }
      text += "\n";
      const auto& lines = world.story();
      for (size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i) text += "  " + lines[i] + "\n";
      return "last events:\n" + text;
    };

    auto run = std::make_unique<TrackerRun>(home, data);
    world.tracker_started();
    size_t events_taken = 0;
    auto take_events = [&] {
      std::vector<json> matches = run->matches();
      for (size_t i = events_taken; i < matches.size(); ++i) {
        const std::string id = matches[i]["matchId"].get<std::string>();
        announced[id].push_back(!matches[i].contains("fromBacklog"));
        world.recorded.insert(id);
      }
      events_taken = matches.size();
    };
    auto poll = [&] {
      world.tell("poll");
      run->next_poll();
      world.tracker_looked();
      take_events();
    };
    // Quiet polls until every match `wanted` names has been recorded; false when it takes too long.
    auto settle = [&](const std::function<bool(const LogWorld::Match&)>& wanted) {
      for (int i = 0; i < 16; ++i) {
        bool done = true;
        for (const auto& m : world.matches()) {
          if (wanted(m) && !world.recorded.count(m.id)) done = false;
        }
        if (done) return true;
        poll();
      }
      return false;
    };
    auto settle_file = [&](int file) {
      ASSERT_TRUE(settle([file](const LogWorld::Match& m) { return m.finished && m.holds_part_in(file); })) << story();
    };

    for (int interval = 0; interval < 120; ++interval) {
      world.step(true, settle_file);
      if (::testing::Test::HasFatalFailure()) return;
      poll();
      if (world.restart_now()) {
        // Closed once what it was shown is read, and started again after the game wrote on a while.
        ASSERT_TRUE(settle([](const LogWorld::Match& m) { return m.must_be_live; })) << story();
        run.reset();
        world.tell("program closed");
        world.tracker_stopped();
        for (int down = 0; down < 3; ++down) world.step(false, [](int) {});
        run = std::make_unique<TrackerRun>(home, data);
        world.tell("program started");
        world.tracker_started();
        events_taken = 0;
        take_events();
      }
    }
    world.every_log_written(settle_file);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(settle([](const LogWorld::Match& m) { return m.finished; })) << story();

    std::map<std::string, int> in_history;
    std::istringstream history(read_file(data / "tracker-matches.jsonl"));
    for (std::string line; std::getline(history, line);) {
      const json record = json::parse(line);
      const std::string id = record["matchId"].get<std::string>();
      in_history[id] += 1;
      const LogWorld::Match* m = world.match(id);
      ASSERT_NE(m, nullptr) << id;
      EXPECT_EQ(record, m->record) << id << "\n" << story();
    }
    for (const auto& m : world.matches()) {
      if (m.abandoned) {
        EXPECT_EQ(in_history[m.id], 0) << m.id << " was left at a restart\n" << story();
        EXPECT_FALSE(announced.contains(m.id)) << m.id << "\n" << story();
      }
      if (!m.finished) continue;
      EXPECT_EQ(in_history[m.id], 1) << m.id << "\n" << story();
      ASSERT_EQ(announced[m.id].size(), 1u) << m.id << "\n" << story();
      if (m.must_be_live) {
        EXPECT_TRUE(announced[m.id][0]) << m.id << " came as backlog\n" << story();
      }
    }
    run.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

}  // namespace
}  // namespace tracker
