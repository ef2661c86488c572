// Which game log the tracker follows while more than one prefix holds a log, through the tracker thread
// on the fake clock: the tracker turns to another log only for what it sees that log do (created, or
// grown while the log followed gained nothing), never for a file time; it reads the log it leaves to its
// end first, and a return reads on where it was left. No match written while the program runs is lost,
// doubled or taken for backlog because the tracker looked elsewhere for a while.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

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
std::vector<uint64_t> scenario_seeds() {
  const char* env = std::getenv("MLG_LOG_CHOICE_SEEDS");
  if (env == nullptr || *env == '\0') return {1, 2, 3, 4, 5, 6, 7, 8};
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
    create(0);  // the game's log, in use
    create(1);  // a log an earlier try under Wine left behind
    date(1, pick(3) == 0 ? std::chrono::hours(24) : -std::chrono::hours(30));
  }

  // One poll's time passing: the game and the other prefixes do what they do at random. `settle`
  // gives the tracker quiet polls until it recorded every match of a file.
  void step(bool tracker_running, const std::function<void(int file)>& settle) {
    if (match_ && chance(0.8)) {
      write_part();
    } else if (!match_) {
      const double r = uniform();
      if (r < 0.35) {
        start_match();
      } else if (r < 0.45 && (tracker_running || (!rotated_while_down_ && !holds_unrecorded(folders_[game_].prev)))) {
        // The game starts again: Player-prev.log is replaced, and what it held not read yet is lost
        // to every reader. The game writes as it quits, and its start takes a few polls' time.
        if (holds_unrecorded(folders_[game_].prev) && tracker_running) {
          append_line(game_);
          settle(folders_[game_].prev);
        }
        rotate();
        if (!tracker_running) rotated_while_down_ = true;
      } else if (r < 0.5 && tracker_running) {
        move_game();
      } else if (r < 0.65) {
        append_line(game_);
      }
    }
    for (size_t f = 0; f < folders_.size(); ++f) {
      if (f != game_ && chance(0.15)) disturb(f);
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
  void every_log_written() {
    while (match_) write_part();
    for (size_t f = 0; f < folders_.size(); ++f) {
      if (folders_[f].file >= 0) append_line(f);
    }
  }

  // Whether the program is closed now, once what it was shown is read.
  bool restart_now() { return chance(0.06); }

  struct Match {
    std::string id;
    int file = -1;
    bool must_be_live = false;
    bool finished = false;
  };
  const std::vector<Match>& matches() const { return matches_; }
  std::set<std::string> recorded;  // match ids the tracker has recorded, kept by the test

  const std::vector<std::string>& story() const { return story_; }
  void tell(const std::string& what) { story_.push_back(what); }

  // Whether the file holds a finished match that has not been recorded.
  bool holds_unrecorded(int file) const {
    for (const Match& m : matches_) {
      if (m.file == file && m.finished && file >= 0 && !recorded.count(m.id)) return true;
    }
    return false;
  }

 private:
  struct Folder {
    fs::path dir;
    int file = -1;  // the file named Player.log; -1: none
    int prev = -1;  // the file named Player-prev.log
  };

  bool chance(double p) { return uniform() < p; }
  double uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  fs::path log_of(size_t f) const { return folders_[f].dir / "Player.log"; }

  void create(size_t f) {
    write_file(log_of(f), kHeader);
    folders_[f].file = next_file_++;
    tell("create " + std::to_string(f) + " as file " + std::to_string(folders_[f].file));
  }
  void append_line(size_t f) {
    if (folders_[f].file < 0) return create(f);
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
        if (folders_[f].file < 0) create(f);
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
  void start_match() {
    Match m;
    m.id = "random-" + std::to_string(matches_.size());
    m.file = folders_[game_].file;
    matches_.push_back(m);
    parts_ = cut_at_logger_lines(bo3_with_id(m.id), 2 + pick(5));
    next_part_ = 0;
    match_ = matches_.size() - 1;
    tell("match " + m.id + " in " + std::to_string(game_));
    write_part();
  }
  void write_part() {
    Match& m = matches_[*match_];
    write_file(log_of(game_), parts_[next_part_++], true);
    if (next_part_ < parts_.size()) return;
    m.finished = true;
    m.must_be_live = running_ && seen_.count(m.file) > 0;
    tell("end of " + m.id + (m.must_be_live ? " (live)" : ""));
    match_.reset();
  }
  // The game starts again; it writes its log as it quits.
  void rotate() {
    append_line(game_);
    Folder& folder = folders_[game_];
    fs::rename(log_of(game_), folder.dir / "Player-prev.log");
    folder.prev = folder.file;
    folder.file = -1;
    tell("rotate " + std::to_string(game_));
    create(game_);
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
  size_t game_ = 0;
  int next_file_ = 0;
  std::vector<Match> matches_;
  std::optional<size_t> match_;  // the match being written
  std::vector<std::string> parts_;
  size_t next_part_ = 0;
  bool running_ = false;
  bool rotated_while_down_ = false;
  std::set<int> seen_;  // files the running tracker has seen
  std::vector<std::string> story_;
};

// Matches played in the log in use while the other prefixes' logs are created, touched, written and
// dated ahead or back, the game starts again (its log rotated between matches) or moves to another
// prefix, and the program itself is restarted, all at random between polls. Every match is recorded
// exactly once, as the log gave it, and every match written to a log after the tracker had seen that
// log is announced as one that just ended.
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
      ASSERT_TRUE(settle([file](const LogWorld::Match& m) { return m.finished && m.file == file; })) << story();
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
    world.every_log_written();
    ASSERT_TRUE(settle([](const LogWorld::Match& m) { return m.finished; })) << story();

    std::map<std::string, int> in_history;
    std::istringstream history(read_file(data / "tracker-matches.jsonl"));
    for (std::string line; std::getline(history, line);) {
      const json record = json::parse(line);
      const std::string id = record["matchId"].get<std::string>();
      in_history[id] += 1;
      EXPECT_EQ(record, json::parse(bo3_record_with_id(id))) << story();
    }
    for (const auto& m : world.matches()) {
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
