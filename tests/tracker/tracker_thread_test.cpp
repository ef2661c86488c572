// The tracker thread on the headless backend: start-up with the previous log, then polls of the current
// log every 1.5 s of the fake clock, with the events and the history file they lead to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/overlay.h"
#include "companion/toast.h"
#include "platform/diagnostics.h"
#include "platform/headless/headless_backend.h"
#include "tracker/history_store.h"
#include "tracker/notify_switch.h"
#include "tracker/tracker_shared.h"
#include "tracker/tracker_thread.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& text, bool append = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
}

const std::string kRecordedMatchId = "a8d1e2f3-4b5c-4d7e-8f90-1a2b3c4d5e6f";

// The recorded best of three with another match id.
std::string bo3_with_id(const std::string& id) {
  std::string text = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log");
  for (size_t at = text.find(kRecordedMatchId); at != std::string::npos; at = text.find(kRecordedMatchId, at + id.size())) {
    text.replace(at, kRecordedMatchId.size(), id);
  }
  return text;
}

// A log written `minutes` before now.
void write_log_written(const fs::path& log, const std::string& text, int minutes) {
  write_file(log, text);
  fs::last_write_time(log, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

// Waits, in real time but bounded, for something the tracker thread does on its own.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// A room state line of the match m-1 that `me` plays.
std::string room_state(const std::string& state, const std::string& me = "ME42") {
  return "[UnityCrossThreadLogger]1/1/2026 8:00:00 PM: Match to " + me +
         R"(: MatchGameRoomStateChangedEvent {"timestamp": "1772395200000", )"
         R"("matchGameRoomStateChangedEvent": {"gameRoomInfo": {"gameRoomConfig": {"matchId": "m-1", "reservedPlayers": )"
         R"([{"userId": ")" + me + R"(", "playerName": "Me#1", "systemSeatId": 1, "teamId": 1, "eventId": "Ladder"}, )"
         R"({"userId": "OPP7", "playerName": "Rival#2", "systemSeatId": 2, "teamId": 2, "eventId": "Ladder"}]}, )"
         R"("stateType": ")" + state + R"("}}})";
}

class TrackerThreadTest : public ::testing::Test {
 protected:
  TrackerThreadTest() {
    NOTIFY_MATCH_END = false;
    overlay::reset_state();
    home_ = backend_.temp_root() / "home";
    log_dir_ = home_ / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA";
    fs::create_directories(home_);
  }

  void start(bool with_home = true) {
    backend_.set_env("HOME", with_home ? std::optional<std::string>(home_.string()) : std::nullopt);
    platform::Builder builder;
    builder.manage(shared_);
    builder.setup = [](platform::App& app) -> platform::Result<void> {
      tracker::start(app);
      return platform::ok();
    };
    loop_.emplace(backend_, [this, builder]() mutable { (void)backend_.run(std::move(builder), platform::Context{}); });
    ASSERT_TRUE(backend_.wait_until_ready());
    if (with_home) {
      ASSERT_TRUE(wait_for_poll_sleep());
    }
  }

  // True once the tracker thread sleeps until its next poll.
  bool wait_for_poll_sleep() {
    auto& clock = backend_.clock();
    return eventually([&] {
      auto deadlines = clock.sleeper_deadlines();
      return std::find(deadlines.begin(), deadlines.end(), clock.monotonic_ms() + 1500) != deadlines.end();
    });
  }

  // One more poll: 1.5 s of the fake clock.
  void next_poll() {
    backend_.clock().advance(std::chrono::milliseconds(1500));
    ASSERT_TRUE(wait_for_poll_sleep());
  }

  // Appends `text` to the current log a line per poll.
  void write_lines_per_poll(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      write_file(log_dir_ / "Player.log", text.substr(at, end - at), true);
      next_poll();
      at = end;
    }
  }

  std::vector<json> events(const std::string& name) {
    std::vector<json> out;
    for (const auto& p : backend_.emitted_payloads(name)) out.push_back(json::parse(p));
    return out;
  }
  fs::path history_file() { return *backend_.app().app_data_dir() / "tracker-matches.jsonl"; }

  platform::headless::HeadlessBackend backend_;
  std::shared_ptr<TrackerShared> shared_ = std::make_shared<TrackerShared>();
  std::optional<platform::headless::LoopThread> loop_;
  fs::path home_;
  fs::path log_dir_;
};

TEST_F(TrackerThreadTest, PreviousLogIsReadOnceThenTheCurrentLogIsPolled) {
  // The previous log ends without a line end: its match is read whole all the same.
  std::string bo3 = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log");
  ASSERT_FALSE(bo3.empty());
  std::string unterminated = bo3;
  while (!unterminated.empty() && (unterminated.back() == '\n' || unterminated.back() == '\r')) unterminated.pop_back();
  write_file(log_dir_ / "Player-prev.log", unterminated);
  start();

  std::string expected = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl");
  EXPECT_EQ(read_file(history_file()), expected);
  ASSERT_EQ(events("tracker:match").size(), 1u);
  // A match of the previous run's log ended before this start: it never becomes the live match.
  EXPECT_TRUE(events("tracker:live").empty());

  auto statuses = events("tracker:status");
  ASSERT_FALSE(statuses.empty());
  json first_poll = statuses.back();
  EXPECT_EQ(first_poll["logPath"], (log_dir_ / "Player.log").string());
  EXPECT_EQ(first_poll["logFound"], false);  // no current log yet
  EXPECT_EQ(first_poll["backfillDone"], true);
  EXPECT_EQ(first_poll["matchesRecorded"], 1);
  EXPECT_EQ(first_poll["detailedLogs"], true);

  // The game starts again and writes the same match into the current log: nothing is recorded twice.
  write_file(log_dir_ / "Player.log", bo3);
  next_poll();
  EXPECT_EQ(events("tracker:match").size(), 1u);
  EXPECT_EQ(read_file(history_file()), expected);
  EXPECT_EQ(events("tracker:status").back()["logFound"], true);

  // A poll that finds nothing new sends no status.
  size_t sent = events("tracker:status").size();
  next_poll();
  EXPECT_EQ(events("tracker:status").size(), sent);

  // The log grows by half a line, then by the rest: parsed once, whole, when the line feed arrives.
  write_file(log_dir_ / "Player.log", "DETAILED LOGS: DIS", true);
  next_poll();
  EXPECT_EQ(events("tracker:status").back()["detailedLogs"], true);
  write_file(log_dir_ / "Player.log", "ABLED\r\n", true);
  next_poll();
  EXPECT_EQ(events("tracker:status").back()["detailedLogs"], false);
}

// A first start over logs the game wrote long ago: every match they hold is recorded and reaches the
// pages, marked as backlog, but none raises the alert or brings up the overlay. The same kind of match
// appended once the program runs is announced as usual.
TEST_F(TrackerThreadTest, MatchesTheLogsHeldAtTheStartAreRecordedQuietlyAndLaterOnesAnnounced) {
  NOTIFY_MATCH_END = true;
  toast::reset_state();
  write_file(log_dir_ / "Player-prev.log", bo3_with_id("july-1"));
  write_file(log_dir_ / "Player.log", bo3_with_id("july-2"));
  start();
  for (int i = 0; i < 9; ++i) next_poll();  // 13.5 s: past any clear or alert timer

  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0]["matchId"], "july-1");
  EXPECT_EQ(matches[1]["matchId"], "july-2");
  for (const auto& m : matches) EXPECT_EQ(m["fromBacklog"], true);
  EXPECT_EQ(events("tracker:status").back()["matchesRecorded"], 2);
  // The history holds the records alone, without the mark of the event.
  EXPECT_EQ(read_file(history_file()).find("fromBacklog"), std::string::npos);
  EXPECT_NE(read_file(history_file()).find("july-2"), std::string::npos);
  EXPECT_TRUE(events("tracker:live").empty());
  EXPECT_FALSE(backend_.window("overlay").exists);
  EXPECT_FALSE(backend_.window("toast").exists);
  EXPECT_TRUE(backend_.emitted_payloads(toast::kToastEvent).empty());

  write_file(log_dir_ / "Player.log", bo3_with_id("tonight"), true);
  next_poll();
  matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[2]["matchId"], "tonight");
  EXPECT_FALSE(matches[2].contains("fromBacklog"));
  auto live = events("tracker:live");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]["matchId"], "tonight");
  EXPECT_EQ(live[0]["phase"], "ended");
  ASSERT_TRUE(eventually([&] { return backend_.window("toast").visible && backend_.window("overlay").visible; }));
  std::lock_guard<std::mutex> lock(toast::PENDING_MUTEX);
  ASSERT_TRUE(toast::PENDING);
  EXPECT_THAT(toast::PENDING->payload.body, ::testing::StartsWith("Win vs Rival#12345"));
}

// The rank the previous log ends with counts even without a line end after it: a match of the same
// account in play in the current log at the start shows it as the rank now.
TEST_F(TrackerThreadTest, MatchInPlayAtTheStartShowsAsLiveWithThePreviousLogsLastRank) {
  std::string bo3 = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log");
  while (!bo3.empty() && (bo3.back() == '\n' || bo3.back() == '\r')) bo3.pop_back();
  write_file(log_dir_ / "Player-prev.log", bo3);
  write_file(log_dir_ / "Player.log", room_state("MatchGameRoomStateType_Playing", "FHY3TRQLXNBD7FMM") + "\n");
  start();
  auto live = events("tracker:live");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]["matchId"], "m-1");
  EXPECT_EQ(live[0]["phase"], "playing");
  EXPECT_EQ(live[0]["rankNow"], "Gold 1");
}

TEST_F(TrackerThreadTest, LiveMatchFollowsTheLogAndAShrunkenLogClearsItInOnePoll) {
  start();
  EXPECT_EQ(events("tracker:status").back()["logFound"], false);

  write_file(log_dir_ / "Player.log", room_state("MatchGameRoomStateType_Playing") + "\n");
  next_poll();
  auto live = events("tracker:live");
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]["matchId"], "m-1");
  EXPECT_EQ(live[0]["phase"], "playing");
  EXPECT_EQ(live[0]["eventId"], "Ladder");
  EXPECT_EQ(live[0]["opponentName"], "Rival#2");
  EXPECT_EQ(live[0]["startedAt"], 1772395200000u);

  // Replaced by a shorter log: the live match is cleared and the new file read in the same poll.
  write_file(log_dir_ / "Player.log", "DETAILED LOGS: ENABLED\n");
  next_poll();
  live = events("tracker:live");
  ASSERT_EQ(live.size(), 2u);
  EXPECT_TRUE(live[1].is_null());
  EXPECT_EQ(events("tracker:status").back()["detailedLogs"], true);
}

// Logs in the orders real clients write them: the deck before the room's playing state, a Bo3 whose
// game 2 is played with the deck submitted after sideboarding (asked for by the rules engine, or
// written by the client as a block of JSON over many lines), a Bo3 that goes to game 3, a match with
// no deck message at all; a deck chosen for the queue after the course list named another, a deck that
// matches no course, a match of a second account after the first (signed in by an authentication reply
// each, told apart by the ids of the header lines alone, or by a reply for the second only); a reconnect
// inside game 1 of a Bo1 and inside game 2 of a Bo3; a game state written after a match completed, then
// a match whose deck message follows its playing state. Whether the whole log is there at the start or
// it grows a line per poll, every match is recorded with every game's facts as its lines tell them.
struct OrderingCase {
  const char* fixture;
  bool line_per_poll;
};

void PrintTo(const OrderingCase& c, std::ostream* os) {
  *os << c.fixture << (c.line_per_poll ? ", a line per poll" : ", whole");
}

class ClientOrderingTest : public TrackerThreadTest, public ::testing::WithParamInterface<OrderingCase> {};

TEST_P(ClientOrderingTest, EveryGameIsRecordedWithItsFacts) {
  const fs::path data(MLG_TEST_DATA_DIR);
  const std::string fixture = GetParam().fixture;
  const std::string log = read_file(data / (fixture + ".log"));
  const std::string expected = read_file(data / (fixture + ".expected.jsonl"));
  ASSERT_FALSE(log.empty());
  ASSERT_FALSE(expected.empty());
  if (GetParam().line_per_poll) {
    write_file(log_dir_ / "Player.log", "");
    start();
    write_lines_per_poll(log);
  } else {
    write_file(log_dir_ / "Player.log", log);
    start();
  }
  EXPECT_EQ(read_file(history_file()), expected);
  EXPECT_EQ(events("tracker:match").size(), static_cast<size_t>(std::count(expected.begin(), expected.end(), '\n')));
  EXPECT_EQ(events("tracker:status").back()["parseErrors"], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ClientOrderingTest,
    ::testing::Values(OrderingCase{"deck_before_playing", false}, OrderingCase{"deck_before_playing", true},
                      OrderingCase{"bo3_submit_deck", false}, OrderingCase{"bo3_submit_deck", true},
                      OrderingCase{"bo3_boarded_deck", false}, OrderingCase{"bo3_boarded_deck", true},
                      OrderingCase{"bo3_three_games", false}, OrderingCase{"bo3_three_games", true},
                      OrderingCase{"no_deck_message", false}, OrderingCase{"no_deck_message", true},
                      OrderingCase{"event_set_deck", false}, OrderingCase{"event_set_deck", true},
                      OrderingCase{"deck_matches_no_course", false}, OrderingCase{"deck_matches_no_course", true},
                      OrderingCase{"account_switch", false}, OrderingCase{"account_switch", true},
                      OrderingCase{"account_headers", false}, OrderingCase{"account_headers", true},
                      OrderingCase{"account_reply_second", false}, OrderingCase{"account_reply_second", true},
                      OrderingCase{"reconnect_bo1", false}, OrderingCase{"reconnect_bo1", true},
                      OrderingCase{"reconnect_bo3", false}, OrderingCase{"reconnect_bo3", true},
                      OrderingCase{"state_after_completion", false}, OrderingCase{"state_after_completion", true}),
    [](const ::testing::TestParamInfo<OrderingCase>& param) {
      return std::string(param.param.fixture) + (param.param.line_per_poll ? "_LinePerPoll" : "_Whole");
    });

// Game 2 of a sideboarded Bo3: the overlay's library is the list the player submitted after boarding
// (one 70002 out, one 70010 in), as the client's own reply says, not the deck the rules engine asked
// for before the player boarded. After the opening hand went back once, one land and the boarded-in
// card sit in hand and play, and eight cards are left in the library.
TEST_F(TrackerThreadTest, TheLiveLibraryOfASideboardedGameIsTheBoardedList) {
  const std::string log = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_boarded_deck.log");
  const size_t completion = log.find("MatchGameRoomStateType_MatchCompleted");
  ASSERT_NE(completion, std::string::npos);
  write_file(log_dir_ / "Player.log", log.substr(0, log.rfind("\n[UnityCrossThreadLogger]", completion) + 1));
  start();
  auto live = events("tracker:live");
  ASSERT_FALSE(live.empty());
  const json& game2 = live.back();
  EXPECT_EQ(game2["phase"], "playing");
  EXPECT_EQ(game2["library"], json::parse(R"([{"grpId":70001,"remaining":3,"total":3},{"grpId":80001,"remaining":3,"total":4},)"
                                           R"({"grpId":70002,"remaining":2,"total":2}])"));
  EXPECT_EQ(game2["libraryTotal"], 8);
  EXPECT_EQ(game2["sideboard"], json::parse(R"([{"grpId":70002,"remaining":1,"total":1},{"grpId":70010,"remaining":1,"total":1}])"));
  EXPECT_EQ(game2["sideboardTotal"], 2);
  EXPECT_EQ(game2["onPlay"], false);
  EXPECT_EQ(game2["mulligans"], 1);
}

// A deck held for the next match belongs to the log it came from: when the log is replaced before the
// match starts, or the previous run's log ends first, it is dropped. The match is then recorded without
// a deck, its game still with all its facts.
enum class DeckLeftBehind { kLogReplaced, kPreviousLogEnded };

class HeldDeckTest : public TrackerThreadTest, public ::testing::WithParamInterface<DeckLeftBehind> {};

TEST_P(HeldDeckTest, IsDroppedAndTheMatchRecordedWithoutIt) {
  const fs::path data(MLG_TEST_DATA_DIR);
  const std::string log = read_file(data / "deck_before_playing.log");
  json want = json::parse(read_file(data / "deck_before_playing.expected.jsonl"));
  // Cut before the logger line that announces the playing state: the deck message is before the cut.
  const size_t playing = log.find("MatchGameRoomStateType_Playing");
  ASSERT_NE(playing, std::string::npos);
  const size_t cut = log.rfind("\n[UnityCrossThreadLogger]", playing) + 1;
  ASSERT_NE(log.substr(0, cut).find("\"deckMessage\""), std::string::npos);
  const std::string before = log.substr(0, cut);
  const std::string after = log.substr(cut);

  if (GetParam() == DeckLeftBehind::kLogReplaced) {
    write_file(log_dir_ / "Player.log", before);
    start();
    write_file(log_dir_ / "Player.log.new", after);
    fs::rename(log_dir_ / "Player.log.new", log_dir_ / "Player.log");
    next_poll();
  } else {
    write_file(log_dir_ / "Player-prev.log", before);
    write_file(log_dir_ / "Player.log", after);
    start();
  }
  want.erase("deckHash");
  want.erase("deckMain");
  want.erase("deckSide");
  EXPECT_EQ(json::parse(read_file(history_file())), want);
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldDeckTest,
                         ::testing::Values(DeckLeftBehind::kLogReplaced, DeckLeftBehind::kPreviousLogEnded));

// The game client restarted inside game 2 of a best of three (tests/data/client_restart_bo3*): the old
// log ends at turn 4 and becomes Player-prev.log; the new log plays the same match again, sends the
// boarded deck and the game as it stands at turn 5, and the match goes on to its end. However the
// restart meets the polls, the program's own start or a line cut across polls, the match is recorded
// once, as the log read unbroken gives it, and announced when its end came after the program started.
enum class Restart {
  kOneLog,                 // both logs' lines in one log at the start (a reconnect)
  kBetweenPolls,           // the rotation and the whole new log between two polls
  kLinePerPoll,            // both logs written a line per poll, the rotation between two polls
  kLinesCutAcrossPolls,    // the old log's last line and a line of the new log each written in two polls
  kProgramRestartedToo,    // the program starts after the new log was written
  kProgramStartedBetween,  // the program starts between the rotation and the match's return
};

struct RestartCase {
  const char* name;
  Restart restart;
  bool live;  // the match's end came after the program started
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class ClientRestartTest : public TrackerThreadTest, public ::testing::WithParamInterface<RestartCase> {
 protected:
  // The new log takes the old one's place, as the game does at its start.
  void rotate(const std::string& new_log) {
    fs::rename(log_dir_ / "Player.log", log_dir_ / "Player-prev.log");
    write_file(log_dir_ / "Player.log", new_log);
  }
};

TEST_P(ClientRestartTest, TheMatchIsRecordedOnceAsTheUnbrokenLogGivesIt) {
  const fs::path data(MLG_TEST_DATA_DIR);
  const std::string old_log = read_file(data / "client_restart_bo3.log");
  const std::string new_log = read_file(data / "client_restart_bo3.resumed.log");
  const std::string expected = read_file(data / "client_restart_bo3.expected.jsonl");
  ASSERT_FALSE(old_log.empty());
  ASSERT_FALSE(new_log.empty());
  // The new log up to and with the room's playing state, which brings the match back.
  const size_t resumed = new_log.find('\n', new_log.find("MatchGameRoomStateType_Playing")) + 1;
  switch (GetParam().restart) {
    case Restart::kOneLog:
      write_file(log_dir_ / "Player.log", old_log + new_log);
      start();
      break;
    case Restart::kBetweenPolls:
      write_file(log_dir_ / "Player.log", old_log);
      start();
      rotate(new_log);
      next_poll();
      break;
    case Restart::kLinePerPoll:
      write_file(log_dir_ / "Player.log", "");
      start();
      write_lines_per_poll(old_log);
      rotate("");
      write_lines_per_poll(new_log);
      break;
    case Restart::kLinesCutAcrossPolls: {
      const size_t old_cut = old_log.size() - 40;
      const size_t new_cut = new_log.find("GameStateType_Full") + 10;
      write_file(log_dir_ / "Player.log", old_log.substr(0, old_cut));
      start();
      write_file(log_dir_ / "Player.log", old_log.substr(old_cut), true);
      rotate(new_log.substr(0, new_cut));
      next_poll();
      write_file(log_dir_ / "Player.log", new_log.substr(new_cut), true);
      next_poll();
      break;
    }
    case Restart::kProgramRestartedToo:
      write_file(log_dir_ / "Player-prev.log", old_log);
      write_file(log_dir_ / "Player.log", new_log);
      start();
      break;
    case Restart::kProgramStartedBetween:
      write_file(log_dir_ / "Player-prev.log", old_log);
      write_file(log_dir_ / "Player.log", new_log.substr(0, resumed));
      start();
      write_file(log_dir_ / "Player.log", new_log.substr(resumed), true);
      next_poll();
      break;
  }
  for (int i = 0; i < 3; ++i) next_poll();
  EXPECT_EQ(read_file(history_file()), expected);
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].contains("fromBacklog"), !GetParam().live);
  EXPECT_EQ(events("tracker:status").back()["parseErrors"], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClientRestartTest,
    ::testing::Values(RestartCase{"OneLog", Restart::kOneLog, false},
                      RestartCase{"BetweenPolls", Restart::kBetweenPolls, true},
                      RestartCase{"LinePerPoll", Restart::kLinePerPoll, true},
                      RestartCase{"LinesCutAcrossPolls", Restart::kLinesCutAcrossPolls, true},
                      RestartCase{"ProgramRestartedToo", Restart::kProgramRestartedToo, false},
                      RestartCase{"ProgramStartedBetween", Restart::kProgramStartedBetween, true}),
    [](const ::testing::TestParamInfo<RestartCase>& param_info) { return std::string(param_info.param.name); });

// Once the new log brings the match back, the overlay's live match is the game in play again: the match
// as it began (its start, its rank), game 2's play or draw and mulligans, and the library counted from
// the boarded list the game sent again.
TEST_F(TrackerThreadTest, AMatchResumedAfterARestartIsLiveAgainWithItsGameInPlay) {
  const fs::path data(MLG_TEST_DATA_DIR);
  const std::string new_log = read_file(data / "client_restart_bo3.resumed.log");
  write_file(log_dir_ / "Player.log", read_file(data / "client_restart_bo3.log"));
  start();
  fs::rename(log_dir_ / "Player.log", log_dir_ / "Player-prev.log");
  const size_t full_state = new_log.find("GameStateType_Full");
  write_file(log_dir_ / "Player.log", new_log.substr(0, new_log.find('\n', full_state) + 1));
  next_poll();
  auto live = events("tracker:live");
  ASSERT_FALSE(live.empty());
  EXPECT_TRUE(live[live.size() - 2].is_null());  // the rotation cleared the match until it came back
  const json& now = live.back();
  EXPECT_EQ(now["phase"], "playing");
  EXPECT_EQ(now["matchId"], "4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a10");
  EXPECT_EQ(now["startedAt"], 1772560810000u);
  EXPECT_EQ(now["myRank"], "Platinum 4");
  EXPECT_EQ(now["deckHash"], "80bf22d88a67cbd6");
  EXPECT_EQ(now["turn"], 5);
  EXPECT_EQ(now["onPlay"], false);
  EXPECT_EQ(now["mulligans"], 0);
  EXPECT_EQ(now["library"], json::parse(R"([{"grpId":70001,"remaining":2,"total":3},{"grpId":80001,"remaining":2,"total":4},)"
                                         R"({"grpId":70002,"remaining":1,"total":2}])"));
  EXPECT_EQ(now["libraryTotal"], 5);
  EXPECT_EQ(now["sideboard"], json::parse(R"([{"grpId":70002,"remaining":1,"total":1},{"grpId":70010,"remaining":1,"total":1}])"));
  EXPECT_EQ(now["opponentSeen"], json::parse("[80010, 80010, 80020]"));
}

// The new log plays another match inside its game 2: the match in play when the old log ended is not
// recorded, and the other match keeps nothing of it. Its own record leaves out what the log never
// showed (game 1, and game 2's play or draw, mulligans and first land) and names the deck by the
// queue's course, not by the boarded list its log begins with.
TEST_F(TrackerThreadTest, AnotherMatchAfterARestartDropsTheOneInPlay) {
  const fs::path data(MLG_TEST_DATA_DIR);
  std::string new_log = read_file(data / "client_restart_bo3.resumed.log");
  const std::string old_id = "4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a10";
  const std::string other_id = "4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a11";
  for (size_t at = new_log.find(old_id); at != std::string::npos; at = new_log.find(old_id, at)) {
    new_log.replace(at, old_id.size(), other_id);
  }
  write_file(log_dir_ / "Player.log", read_file(data / "client_restart_bo3.log"));
  start();
  fs::rename(log_dir_ / "Player.log", log_dir_ / "Player-prev.log");
  write_file(log_dir_ / "Player.log", new_log);
  next_poll();
  EXPECT_EQ(json::parse(read_file(history_file())), json::parse(R"({"matchId":"4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a11",
      "startedAt":1772560974000,"endedAt":1772560984000,"eventId":"Traditional_Ladder","bestOf":3,
      "opponentName":"Rival#12345","opponentPlatform":"Windows","myTeamId":1,"myPlayerName":"Wanderer#54321",
      "games":[{"winningTeamId":1,"reason":"ResultReason_Game"},{"winningTeamId":1,"reason":"ResultReason_Game"}],
      "result":"win","resultReason":"ResultReason_Game","deckName":"Small Red","deckId":"d-small-red",
      "myRank":"Platinum 4","seasonOrdinal":91,"opponentSeen":[80010,80010,80020],"opponentBasics":["Forest"]})"));
  EXPECT_EQ(events("tracker:match").size(), 1u);
}

// A previous log that is no regular file (a link to an endless device, a FIFO nobody writes, a folder)
// is skipped at once: it neither blocks the thread nor keeps it busy, and the current log is followed.
enum class OddFile { kLinkToZero, kLinkToRandom, kFifo, kFolder };

class OddPreviousLogTest : public TrackerThreadTest, public ::testing::WithParamInterface<OddFile> {};

TEST_P(OddPreviousLogTest, IsSkippedAndTheCurrentLogIsFollowed) {
  const fs::path prev = log_dir_ / "Player-prev.log";
  fs::create_directories(log_dir_);
  switch (GetParam()) {
    case OddFile::kLinkToZero:
      fs::create_symlink("/dev/zero", prev);
      break;
    case OddFile::kLinkToRandom:
      fs::create_symlink("/dev/urandom", prev);
      break;
    case OddFile::kFifo:
      ASSERT_EQ(::mkfifo(prev.c_str(), 0600), 0);
      break;
    case OddFile::kFolder:
      fs::create_directories(prev / "inside");
      break;
  }
  write_file(log_dir_ / "Player.log", read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log"));
  start();
  EXPECT_EQ(read_file(history_file()), read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl"));
  EXPECT_EQ(events("tracker:match").size(), 1u);
  EXPECT_EQ(events("tracker:status").back()["logFound"], true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddPreviousLogTest,
                         ::testing::Values(OddFile::kLinkToZero, OddFile::kLinkToRandom, OddFile::kFifo,
                                           OddFile::kFolder));

// Log folders of prefixes, relative to the home directory.
const std::string kProtonLogs =
    ".local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/steamuser/AppData/LocalLow/Wizards Of The "
    "Coast/MTGA";
const std::string kFlatpakLogs =
    ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/steamuser/"
    "AppData/LocalLow/Wizards Of The Coast/MTGA";
const std::string kFlatpakBottlesLogs =
    ".var/app/com.usebottles.bottles/data/bottles/bottles/Arena/drive_c/users/steamuser/AppData/LocalLow/Wizards Of "
    "The Coast/MTGA";
const std::string kWineLogs = ".wine/drive_c/users/steamuser/AppData/LocalLow/Wizards Of The Coast/MTGA";

// The game installed, or run for the first time, after this program started (at login): its log folder
// appears 8 s after the start. It is followed from the next poll and the status says so. What the log
// holds when it is found is read as the logs found at the start are: its match is recorded quietly, and
// a match that ends after that is announced.
struct LogFolder {
  const char* name;
  std::string relative;  // to the home directory
};
void PrintTo(const LogFolder& folder, std::ostream* os) { *os << folder.name; }

class LateLogFolderTest : public TrackerThreadTest, public ::testing::WithParamInterface<LogFolder> {};

TEST_P(LateLogFolderTest, IsFollowedFromTheNextPollWithWhatItHeldAsBacklog) {
  NOTIFY_MATCH_END = true;
  toast::reset_state();
  const fs::path folder = home_ / GetParam().relative;
  start();
  EXPECT_EQ(events("tracker:status").back()["logPath"], (log_dir_ / "Player.log").string());
  EXPECT_EQ(events("tracker:status").back()["logFound"], false);
  for (int i = 0; i < 5; ++i) next_poll();  // 7.5 s
  backend_.clock().advance(std::chrono::milliseconds(500));
  write_file(folder / "Player.log", read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log"));
  backend_.clock().advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(wait_for_poll_sleep());

  EXPECT_EQ(read_file(history_file()), read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl"));
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0]["fromBacklog"], true);
  auto statuses = events("tracker:status");
  EXPECT_EQ(statuses.back()["logPath"], (folder / "Player.log").string());
  EXPECT_EQ(statuses.back()["logFound"], true);
  EXPECT_THAT(backend_.diagnostics(), ::testing::Contains(::testing::HasSubstr((folder / "Player.log").string())));
  for (int i = 0; i < 9; ++i) next_poll();  // past any alert timer
  EXPECT_TRUE(backend_.emitted_payloads(toast::kToastEvent).empty());
  EXPECT_FALSE(backend_.window("toast").exists);

  write_file(folder / "Player.log", bo3_with_id("tonight"), true);
  next_poll();
  matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[1]["matchId"], "tonight");
  EXPECT_FALSE(matches[1].contains("fromBacklog"));
  ASSERT_TRUE(eventually([&] { return backend_.window("toast").visible; }));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, LateLogFolderTest,
                         ::testing::Values(LogFolder{"HomeFolder", "Library/Logs/Wizards Of The Coast/MTGA"},
                                           LogFolder{"Proton", kProtonLogs}, LogFolder{"FlatpakSteam", kFlatpakLogs},
                                           LogFolder{"FlatpakBottles", kFlatpakBottlesLogs}),
                         [](const ::testing::TestParamInfo<LogFolder>& param_info) { return std::string(param_info.param.name); });

// Two prefixes hold a log: one left behind by an earlier try under Wine, which comes first in the order,
// and the Proton log the game writes now. The Proton log is followed; the old one is never read.
TEST_F(TrackerThreadTest, OfTwoLogsTheOneWrittenLastIsFollowed) {
  write_log_written(home_ / kWineLogs / "Player.log", bo3_with_id("old-try"), 60 * 24);
  write_log_written(home_ / kProtonLogs / "Player.log", bo3_with_id("proton"), 5);
  start();
  next_poll();
  EXPECT_EQ(events("tracker:status").back()["logPath"], (home_ / kProtonLogs / "Player.log").string());
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0]["matchId"], "proton");
}

// The log followed keeps its place while another candidate holds only an older log, also while it is
// briefly gone as the game begins a new one. When the game runs in another prefix and that prefix's log
// is written after the one followed, that log is followed from the next poll, what it holds read as
// backlog.
TEST_F(TrackerThreadTest, ALogWrittenAfterTheOneFollowedIsTakenAnOlderOneNever) {
  NOTIFY_MATCH_END = true;
  toast::reset_state();
  const fs::path proton = home_ / kProtonLogs;
  const fs::path wine = home_ / kWineLogs;
  write_log_written(proton / "Player.log", "DETAILED LOGS: ENABLED\n", 10);
  write_log_written(wine / "Player.log", bo3_with_id("old-try"), 60);
  start();
  EXPECT_EQ(events("tracker:status").back()["logPath"], (proton / "Player.log").string());

  // The game starts again: its log becomes Player-prev.log, and the new one is not there yet.
  fs::rename(proton / "Player.log", proton / "Player-prev.log");
  next_poll();
  EXPECT_EQ(events("tracker:status").back()["logPath"], (proton / "Player.log").string());
  EXPECT_EQ(events("tracker:status").back()["logFound"], false);
  write_file(proton / "Player.log", "DETAILED LOGS: DISABLED\n");
  next_poll();
  EXPECT_EQ(events("tracker:status").back()["logFound"], true);
  EXPECT_EQ(events("tracker:status").back()["detailedLogs"], false);
  EXPECT_TRUE(events("tracker:match").empty());

  // The player moves the game to Wine: its log is written after the Proton log.
  write_log_written(wine / "Player.log", bo3_with_id("moved"), 0);
  fs::last_write_time(proton / "Player.log", fs::file_time_type::clock::now() - std::chrono::minutes(1));
  next_poll();
  EXPECT_EQ(events("tracker:status").back()["logPath"], (wine / "Player.log").string());
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0]["matchId"], "moved");
  EXPECT_EQ(matches[0]["fromBacklog"], true);
  EXPECT_EQ(events("tracker:status").back()["detailedLogs"], true);

  write_file(wine / "Player.log", bo3_with_id("tonight"), true);
  next_poll();
  matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_FALSE(matches[1].contains("fromBacklog"));
  EXPECT_EQ(events("tracker:status").back()["logPath"], (wine / "Player.log").string());
}

// The game writes a match's last lines, and 0.3 s later (before the next poll) it starts again: its log
// becomes Player-prev.log and a new Player.log begins. The match is recorded once, as one that just
// ended, and later polls record nothing more.
TEST_F(TrackerThreadTest, AMatchThatEndedJustBeforeTheLogWasReplacedIsRecordedOnce) {
  const std::string bo3 = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log");
  const size_t completion = bo3.find("[UnityCrossThreadLogger]3/1/2026 8:01:46 PM");
  ASSERT_NE(completion, std::string::npos);
  write_file(log_dir_ / "Player.log", bo3.substr(0, completion));
  start();
  EXPECT_TRUE(events("tracker:match").empty());

  backend_.clock().advance(std::chrono::milliseconds(900));
  write_file(log_dir_ / "Player.log", bo3.substr(completion), true);
  backend_.clock().advance(std::chrono::milliseconds(300));
  fs::rename(log_dir_ / "Player.log", log_dir_ / "Player-prev.log");
  write_file(log_dir_ / "Player.log", "DETAILED LOGS: DISABLED\n");
  backend_.clock().advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(wait_for_poll_sleep());

  const std::string expected = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl");
  EXPECT_EQ(read_file(history_file()), expected);
  auto matches = events("tracker:match");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_FALSE(matches[0].contains("fromBacklog"));
  EXPECT_EQ(events("tracker:status").back()["detailedLogs"], false);  // the new log, read in the same poll

  for (int i = 0; i < 4; ++i) next_poll();
  EXPECT_EQ(events("tracker:match").size(), 1u);
  EXPECT_EQ(read_file(history_file()), expected);
  EXPECT_EQ(events("tracker:status").back()["matchesRecorded"], 1);
}

TEST_F(TrackerThreadTest, WithoutAHomeDirectoryTheThreadSendsOneStatusAndEnds) {
  start(false);
  ASSERT_TRUE(eventually([&] { return backend_.spawned_threads() >= 1 && backend_.running_threads() == 0; }));
  auto statuses = events("tracker:status");
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0]["logPath"], "unsupported platform");
  EXPECT_EQ(statuses[0]["logFound"], false);
  EXPECT_EQ(statuses[0]["backfillDone"], false);
}

TEST_F(TrackerThreadTest, ThreadThatCannotStartIsABrokenInvariant) {
  platform::Builder builder;
  builder.manage(shared_);
  loop_.emplace(backend_, [this, builder]() mutable { (void)backend_.run(std::move(builder), platform::Context{}); });
  ASSERT_TRUE(backend_.wait_until_ready());
  backend_.fail_spawn("no threads left");
  try {
    tracker::start(backend_.app());
    FAIL() << "no panic";
  } catch (const platform::Panic& p) {
    EXPECT_STREQ(p.what(), "failed to spawn thread");
  }
}

}  // namespace
}  // namespace tracker
