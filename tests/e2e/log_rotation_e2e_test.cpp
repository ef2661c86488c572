// The real program while the game starts again around it: the game renames its log to Player-prev.log
// and begins a new one, and the program is killed (kill -9) and started again in between. Every match
// reaches the history file exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using namespace std::chrono_literals;
using e2e::Program;
using e2e::ProgramHome;
using e2e::read_file;
using e2e::wait_until;
namespace fs = std::filesystem;

// The recorded Bo3 match of the fixture under another match id.
std::string match_log(const std::string& id) {
  static const std::string kRecordedId = "a8d1e2f3-4b5c-4d7e-8f90-1a2b3c4d5e6f";
  std::string text = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log");
  for (size_t at = text.find(kRecordedId); at != std::string::npos; at = text.find(kRecordedId, at + id.size())) {
    text.replace(at, kRecordedId.size(), id);
  }
  return text;
}

void append(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// How often each of `ids` is recorded in the complete lines of the history file.
std::vector<size_t> times_recorded(const fs::path& history, const std::vector<std::string>& ids) {
  std::string text = read_file(history);
  const size_t last_line_feed = text.rfind('\n');
  text.resize(last_line_feed == std::string::npos ? 0 : last_line_feed + 1);  // a torn last line is no record
  std::vector<size_t> counts;
  for (const auto& id : ids) {
    const std::string key = "\"matchId\":\"" + id + "\"";
    size_t count = 0;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) ++count;
    counts.push_back(count);
  }
  return counts;
}

TEST(ProgramLogRotation, KillsRestartsAndNewLogsRecordEveryMatchOnce) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the X display of the test run";
  ProgramHome home;
  const fs::path log = home.log_dir() / "Player.log";
  const fs::path prev = home.log_dir() / "Player-prev.log";
  const std::vector<std::string> ids = {"rotation-1", "rotation-2", "rotation-3", "rotation-4"};
  auto recorded = [&] { return times_recorded(home.history_file(), ids); };
  auto recorded_are = [&](std::vector<size_t> expected) {
    return wait_until([&] { return recorded() == expected; }, 60s);
  };

  append(log, match_log("rotation-1"));
  {
    Program first({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "first.err");
    ASSERT_TRUE(recorded_are({1, 0, 0, 0})) << read_file(home.root() / "first.err");
    // The game finishes another match, and the program is killed right away, whether it read it yet
    // or not.
    append(log, match_log("rotation-2"));
    first.stop();
  }

  // The game starts again while the program is down: its log becomes Player-prev.log.
  fs::rename(log, prev);
  append(log, match_log("rotation-3"));
  Program second({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "second.err");
  ASSERT_TRUE(recorded_are({1, 1, 1, 0})) << read_file(home.root() / "second.err");

  // And again while it runs, just after a match ended: the old log's end is read before the new log,
  // which the game begins with the match the old one ended with.
  append(log, match_log("rotation-4"));
  fs::rename(log, prev);
  append(log, match_log("rotation-3"));
  ASSERT_TRUE(recorded_are({1, 1, 1, 1})) << read_file(home.root() / "second.err");
  second.stop();

  // Killed once more and started over the same logs, to which the game adds one more match: once that
  // one is recorded, both logs have been read, and nothing was recorded twice.
  append(log, match_log("rotation-5"));
  Program third({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "third.err");
  ASSERT_TRUE(wait_until([&] { return times_recorded(home.history_file(), {"rotation-5"})[0] == 1; }, 60s))
      << read_file(home.root() / "third.err");
  EXPECT_EQ(recorded(), (std::vector<size_t>{1, 1, 1, 1}));
  EXPECT_TRUE(e2e::exited_with(third.terminate(10s), 0)) << read_file(home.root() / "third.err");
}

}  // namespace
