// Following the growing game log: one poll reads what was appended, parses complete lines only, and
// hands its results on; a shrunken log starts over in the same poll.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tracker/line_framer.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"
#include "tracker/log_tailer.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string room_state(const std::string& match_id, const std::string& state) {
  return R"({"timestamp": "1772395200000", "matchGameRoomStateChangedEvent": {"gameRoomInfo": {"gameRoomConfig": )"
         R"({"matchId": ")" + match_id + R"(", "reservedPlayers": [{"userId": "ME42", "playerName": "Zo\u00eb#1", )"
         R"("systemSeatId": 1, "teamId": 1, "eventId": "Ladder"}, {"userId": "OPP7", "playerName": "Rival#2", )"
         R"("systemSeatId": 2, "teamId": 2, "eventId": "Ladder"}]}, "stateType": ")" + state +
         R"(", "finalMatchResult": {"resultList": [{"scope": "MatchScope_Match", "winningTeamId": 1, )"
         R"("result": "ResultType_WinLoss"}]}}}})";
}
const std::string kPlaying = room_state("m-1", "MatchGameRoomStateType_Playing");
const std::string kCompleted = room_state("m-1", "MatchGameRoomStateType_MatchCompleted");
const std::string kClientId = "[UnityCrossThreadLogger]1/1/2026 8:00:00 PM: Match to ME42: AuthenticateResponse";

// What the tailer handed on, poll by poll.
struct Recorder {
  std::vector<std::vector<std::string>> recorded;  // match ids of each record_matches call
  std::vector<std::optional<std::string>> ranks;
  std::vector<std::string> finished;  // each finished match: its id, then " backlog" or " new"
  int live_syncs = 0;
  std::vector<bool> statuses;
  int clears = 0;
  // Status syncs and recorded matches in the order they were handed on.
  std::vector<std::string> order;

  TailSinks sinks() {
    TailSinks s;
    s.record_matches = [this](std::vector<TrackedMatch> matches, std::optional<std::string> rank_now,
                              bool from_backlog) {
      std::vector<std::string> ids;
      for (const auto& m : matches) {
        ids.push_back(m.match_id);
        finished.push_back(m.match_id + (from_backlog ? " backlog" : " new"));
        order.push_back("match " + m.match_id);
      }
      recorded.push_back(ids);
      ranks.push_back(rank_now);
    };
    s.sync_live = [this](const LogParser&) { ++live_syncs; };
    s.sync_status = [this](const LogParser& p, bool found) {
      statuses.push_back(found);
      order.push_back(std::string("status, detailed logs ") +
                      (p.detailed_logs ? (*p.detailed_logs ? "on" : "off") : "unknown"));
    };
    s.clear_live = [this] { ++clears; };
    return s;
  }
};

class LogTailerTest : public ::testing::Test {
 protected:
  LogTailerTest() {
    const char* base = std::getenv("MLG_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string templ = (root / "tailer-XXXXXX").string();
    dir_ = mkdtemp(templ.data());
    log_ = dir_ / "Player.log";
    tailer_.emplace(log_, parser_, rec_.sinks());
  }
  ~LogTailerTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void append(const std::string& bytes) { std::ofstream(log_, std::ios::binary | std::ios::app) << bytes; }
  void replace(const std::string& bytes) { std::ofstream(log_, std::ios::binary | std::ios::trunc) << bytes; }

  fs::path dir_;
  fs::path log_;
  LogParser parser_;
  Recorder rec_;
  std::optional<LogTailer> tailer_;
};

TEST_F(LogTailerTest, LineWrittenInTwoPartsIsParsedOnceWhenItsLineFeedArrives) {
  // Split inside the JSON payload, and inside the two bytes of "ë" (written raw here).
  std::string line = kClientId + "\n" + kPlaying;
  std::string raw_name = "\"Zo\xC3\xAB#1\"";
  line.replace(line.find("\"Zo\\u00eb#1\""), 12, raw_name);
  size_t cut = line.find("\xC3\xAB") + 1;
  append(line.substr(0, cut));
  tailer_->poll();
  EXPECT_EQ(parser_.current_match_id, std::nullopt);
  EXPECT_EQ(parser_.parse_errors, 0u);  // the first part was not parsed on its own
  EXPECT_EQ(rec_.live_syncs, 0);

  append(line.substr(cut) + "\nDETAILED LOGS: EN");
  tailer_->poll();
  EXPECT_EQ(parser_.current_match_id, std::optional<std::string>("m-1"));
  EXPECT_EQ(parser_.parse_errors, 0u);
  EXPECT_EQ(parser_.local_player, std::optional<std::string>("Zo\xC3\xAB#1"));  // the split character is whole
  EXPECT_EQ(parser_.detailed_logs, std::nullopt);  // "EN" alone would have read as not enabled
  EXPECT_EQ(rec_.live_syncs, 1);
  EXPECT_FALSE(parser_.live_dirty);  // the tailer took the mark

  append("ABLED\n");
  tailer_->poll();
  EXPECT_EQ(parser_.detailed_logs, std::optional<bool>(true));
  EXPECT_THAT(rec_.statuses, ElementsAre(true, true, true));
}

TEST_F(LogTailerTest, TheStatusTheLinesBeforeAMatchToldGoesOutBeforeTheMatch) {
  // A client with detailed logs off; the player turns them on and the next session's match follows
  // in the same read.
  append("DETAILED LOGS: DISABLED\n");
  tailer_->poll();
  append("DETAILED LOGS: ENABLED\n" + kClientId + "\n" + kPlaying + "\n" + kCompleted + "\n");
  tailer_->poll();
  EXPECT_THAT(rec_.order, ElementsAre("status, detailed logs off", "status, detailed logs on", "match m-1",
                                      "status, detailed logs on"));
}

TEST_F(LogTailerTest, LogShorterThanTheReadPositionStartsOverInTheSamePoll) {
  append(kPlaying + "\nDETAILED LOGS: ENABLED\n{\"unfinished");
  tailer_->poll();
  ASSERT_EQ(parser_.current_match_id, std::optional<std::string>("m-1"));
  EXPECT_EQ(rec_.clears, 0);

  const std::string shorter = "DETAILED LOGS: DISABLED\n";
  replace(shorter);
  tailer_->poll();
  EXPECT_EQ(rec_.clears, 1);
  EXPECT_EQ(parser_.current_match_id, std::nullopt);  // no match is current until the new text plays one
  EXPECT_TRUE(parser_.pending.empty());
  EXPECT_EQ(parser_.detailed_logs, std::optional<bool>(false));  // read from byte 0 in this poll
  EXPECT_EQ(tailer_->offset(), shorter.size());
  EXPECT_EQ(rec_.live_syncs, 2);  // the reset marks the live view changed
  EXPECT_EQ(parser_.parse_errors, 0u);  // the old unfinished text did not join the new file
}

TEST_F(LogTailerTest, LogThatDidNotGrowIsNotReadButTheStatusIsSynced) {
  append(kPlaying + "\n");
  tailer_->poll();
  ASSERT_EQ(rec_.recorded.size(), 1u);
  ASSERT_EQ(rec_.live_syncs, 1);

  tailer_->poll();
  tailer_->poll();
  EXPECT_EQ(rec_.recorded.size(), 1u);
  EXPECT_EQ(rec_.live_syncs, 1);
  EXPECT_THAT(rec_.statuses, ElementsAre(true, true, true));
}

TEST_F(LogTailerTest, MissingLogIsReportedAndAReturningShorterLogIsARotation) {
  tailer_->poll();
  EXPECT_THAT(rec_.statuses, ElementsAre(false));
  EXPECT_TRUE(rec_.recorded.empty());

  append(kPlaying + "\n");
  tailer_->poll();
  uint64_t read = tailer_->offset();
  EXPECT_EQ(read, kPlaying.size() + 1);

  fs::remove(log_);
  tailer_->poll();
  EXPECT_EQ(tailer_->offset(), read);  // kept while the log is gone
  EXPECT_EQ(rec_.clears, 0);

  append("DETAILED LOGS: ENABLED\n");
  tailer_->poll();
  EXPECT_EQ(rec_.clears, 1);
  EXPECT_EQ(parser_.detailed_logs, std::optional<bool>(true));
  EXPECT_THAT(rec_.statuses, ElementsAre(false, true, false, true));
}

TEST_F(LogTailerTest, FinishedMatchIsRecordedWithTheRankAndSyncsTheLiveMatch) {
  for (const std::string ending : {"\n", "\r\n"}) {
    LogParser parser;
    Recorder rec;
    fs::path log = dir_ / ("crlf" + std::to_string(ending.size()) + ".log");
    std::ofstream(log, std::ios::binary) << kClientId << ending << kPlaying << ending << kCompleted << ending;
    LogTailer tailer(log, parser, rec.sinks());
    tailer.poll();
    ASSERT_EQ(rec.recorded.size(), 1u);
    EXPECT_THAT(rec.recorded[0], ElementsAre("m-1")) << "ending " << ending.size();
    EXPECT_EQ(rec.ranks[0], parser.current_rank);
    EXPECT_EQ(rec.live_syncs, 1);
    EXPECT_EQ(parser.parse_errors, 0u);
    EXPECT_EQ(parser.local_player, std::optional<std::string>("Zo\xC3\xAB#1"));
  }
}

TEST_F(LogTailerTest, OverLongUnfinishedLineIsDroppedAndWhatFollowsIsItsOwnLine) {
  // The same bytes in one poll or in two give the same result: the first 8 MiB + 1 bytes go, the
  // payload after them is parsed as a line of its own.
  std::string garbage(kMaxLineBytes + 1, 'x');
  append(garbage);
  tailer_->poll();
  append(kPlaying + "\n");
  tailer_->poll();
  EXPECT_EQ(parser_.current_match_id, std::optional<std::string>("m-1"));

  LogParser parser;
  Recorder rec;
  fs::path log = dir_ / "one-read.log";
  std::ofstream(log, std::ios::binary) << garbage << kPlaying << "\n";
  LogTailer tailer(log, parser, rec.sinks());
  tailer.poll();
  EXPECT_EQ(parser.current_match_id, std::optional<std::string>("m-1"));
}

}  // namespace
}  // namespace tracker

namespace tracker {
namespace {

// The game writes a new log at each start. However long the new file already is when the next poll
// looks (as long as what was read of the old one, or longer), it is read from its first byte.
TEST_F(LogTailerTest, ANewLogUnderTheSameNameIsReadFromItsStart) {
  const std::string fresh = kPlaying + "\n" + kCompleted + "\n";
  struct Case {
    const char* name;
    size_t old_size;
  };
  const Case cases[] = {{"as long as the old one", fresh.size()}, {"longer than the old one", fresh.size() / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    LogParser parser;
    LogTailer tailer(log_, parser, rec.sinks());
    // The old log: lines the parser reads and forgets, exactly as long as the case says.
    std::string old_log = "DETAILED LOGS: ENABLED\n";
    old_log += std::string(c.old_size - old_log.size() - 1, 'x') + "\n";
    replace(old_log);
    tailer.poll();
    ASSERT_EQ(tailer.offset(), c.old_size);

    const fs::path written = dir_ / "Player.log.new";
    std::ofstream(written, std::ios::binary) << fresh;
    fs::rename(written, log_);
    tailer.poll();
    EXPECT_EQ(rec.clears, 1);
    ASSERT_EQ(rec.recorded.size(), 2u);
    EXPECT_THAT(rec.recorded[1], ElementsAre("m-1"));
    EXPECT_EQ(tailer.offset(), fresh.size());
  }
}

TEST_F(LogTailerTest, ALogThatIsNoRegularFileCountsAsNoLogAndNeverBlocks) {
  ASSERT_EQ(::mkfifo(log_.c_str(), 0600), 0);
  tailer_->poll();
  fs::remove(log_);
  fs::create_symlink("/dev/zero", log_);
  tailer_->poll();
  fs::remove(log_);
  append(kPlaying + "\n" + kCompleted + "\n");
  tailer_->poll();
  EXPECT_THAT(rec_.statuses, ElementsAre(false, false, true, true));  // found: before the match and after the poll
  ASSERT_EQ(rec_.recorded.size(), 1u);
  EXPECT_THAT(rec_.recorded[0], ElementsAre("m-1"));
}

}  // namespace
}  // namespace tracker

namespace tracker {
namespace {

// What the log held when the program started is backlog; whatever reaches it afterwards is new, also
// when it arrives before the first poll, and a log replaced or cut shorter since holds no backlog.
TEST_F(LogTailerTest, TextTheLogHeldAtTheStartIsBacklogAndLaterTextIsNew) {
  const std::string first = kPlaying + "\n" + kCompleted + "\n";
  const std::string second = room_state("m-2", "MatchGameRoomStateType_Playing") + "\n" +
                             room_state("m-2", "MatchGameRoomStateType_MatchCompleted") + "\n";
  struct Case {
    const char* name;
    std::string at_start;  // the log when the program starts
    bool poll_at_start;    // a poll reads it before anything changes
    std::function<void()> then;  // what the game does after the start
    std::vector<std::string> finished;
  };
  const Case cases[] = {
      {"appended before the first poll", first, false, [&] { append(second); },
       {"m-1 backlog", "m-2 new"}},
      {"appended after the first poll", first, true, [&] { append(second); },
       {"m-1 backlog", "m-2 new"}},
      {"the match's last line ended after the start", first.substr(0, first.size() - 1), false,
       [&] { append("\n"); }, {"m-1 new"}},
      // The file held since the start is still read to its end: the same match in the new log is
      // finished again, which the history's known ids turn away.
      {"a new log under the same name", first, false,
       [&] {
         std::ofstream(dir_ / "Player.log.new", std::ios::binary) << first;
         fs::rename(dir_ / "Player.log.new", log_);
       },
       {"m-1 backlog", "m-1 new"}},
      {"the log cut shorter and written again", first + "DETAILED LOGS: ENABLED\n", false,
       [&] { replace(first); }, {"m-1 new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replace(c.at_start);
    std::optional<LogAtStart> at_start = look_at_log(log_);
    ASSERT_TRUE(at_start);
    LogParser parser;
    Recorder rec;
    LogTailer tailer(log_, parser, rec.sinks(), std::move(at_start));
    if (c.poll_at_start) tailer.poll();
    c.then();
    tailer.poll();
    tailer.poll();
    EXPECT_EQ(rec.finished, c.finished);
    fs::remove(log_);
  }
}

}  // namespace
}  // namespace tracker

namespace tracker {
namespace {

// At each start the game renames its log to Player-prev.log and begins a new Player.log. What it wrote
// into the old file after the last poll (seen: a match's end 0.3 s before the rename) is read through
// the file still held open, its last line too, before the new log; and only once.
TEST_F(LogTailerTest, WhatTheReplacedLogStillHeldIsReadBeforeTheNewLog) {
  struct Case {
    const char* name;
    const char* ending;         // after the match's last line
    bool removed;               // the old log removed rather than renamed
    bool poll_before_new_log;   // a poll comes between the rename and the new log
  };
  const Case cases[] = {
      {"renamed, last line ended", "\n", false, false},
      {"renamed, last line without a line feed", "", false, false},
      {"removed", "\n", true, false},
      {"a poll while there is no log", "\n", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log_);
    fs::remove(dir_ / "Player-prev.log");
    LogParser parser;
    Recorder rec;
    LogTailer tailer(log_, parser, rec.sinks());
    append(kClientId + "\n" + kPlaying + "\n");
    tailer.poll();
    ASSERT_EQ(parser.current_match_id, std::optional<std::string>("m-1"));

    append(kCompleted + c.ending);
    if (c.removed) {
      fs::remove(log_);
    } else {
      fs::rename(log_, dir_ / "Player-prev.log");
    }
    if (c.poll_before_new_log) tailer.poll();
    append("DETAILED LOGS: ENABLED\n");
    tailer.poll();
    tailer.poll();
    EXPECT_EQ(rec.finished, std::vector<std::string>{"m-1 new"});
    EXPECT_EQ(rec.clears, 1);
    EXPECT_EQ(parser.detailed_logs, std::optional<bool>(true));  // the new log was read in the same poll
    EXPECT_EQ(tailer.offset(), std::string("DETAILED LOGS: ENABLED\n").size());
    EXPECT_EQ(parser.parse_errors, 0u);
  }
}

// A file system may hand the new log the old one's inode number, and the new log may be exactly as long
// as the old one: its first bytes (the game stamps its first line with the time it started) tell them
// apart. The same text written again is the same log, and nothing is read twice.
TEST_F(LogTailerTest, ALogRewrittenInPlaceIsReadFromItsStartWhenItBeginsDifferently) {
  const std::string second_session = "Log started 2026-03-01 21:30:05\n" +
                                     room_state("m-2", "MatchGameRoomStateType_Playing") + "\n" +
                                     room_state("m-2", "MatchGameRoomStateType_MatchCompleted") + "\n";
  std::string first_session = "Log started 2026-03-01 20:00:00\n" + kPlaying + "\n";
  first_session += std::string(second_session.size() - first_session.size() - 1, 'x') + "\n";
  ASSERT_EQ(first_session.size(), second_session.size());
  struct Case {
    const char* name;
    std::string rewritten;
    std::vector<std::string> finished;
    int clears;
  };
  const Case cases[] = {
      {"another session of the same length", second_session, {"m-2 new"}, 1},
      {"the same text again", first_session, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log_);
    LogParser parser;
    Recorder rec;
    LogTailer tailer(log_, parser, rec.sinks());
    replace(first_session);
    tailer.poll();
    ASSERT_EQ(parser.current_match_id, std::optional<std::string>("m-1"));
    struct stat before {};
    ASSERT_EQ(::stat(log_.c_str(), &before), 0);

    replace(c.rewritten);
    struct stat after {};
    ASSERT_EQ(::stat(log_.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    tailer.poll();
    EXPECT_EQ(rec.finished, c.finished);
    EXPECT_EQ(rec.clears, c.clears);
    EXPECT_EQ(tailer.offset(), first_session.size());
  }
}

}  // namespace
}  // namespace tracker

namespace tracker {
namespace {

// A log emptied while the game writes on at its own position reads as NUL bytes up to that position:
// that is no new log, and the match in play goes on.
TEST_F(LogTailerTest, ALogEmptiedUnderItsWriterContinuesWhereItWas) {
  const std::string start = "Log started 2026-03-01 20:00:00\n" + kPlaying + "\n";
  append(start);
  tailer_->poll();
  ASSERT_EQ(parser_.current_match_id, std::optional<std::string>("m-1"));
  replace(std::string(start.size(), '\0') + kCompleted + "\n");
  tailer_->poll();
  EXPECT_EQ(rec_.finished, std::vector<std::string>{"m-1 new"});
  EXPECT_EQ(rec_.clears, 0);
}

}  // namespace
}  // namespace tracker
