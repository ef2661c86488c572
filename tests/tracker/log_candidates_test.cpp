// Watching the candidate log folders between polls: what counts as a log that changed (created, grown,
// replaced, rewritten) and what does not (touched, dated ahead or back, gone), and that a folder of
// users or bottles is listed again only when it changed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tracker/log_candidates.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;

const std::string kGame = "AppData/LocalLow/Wizards Of The Coast/MTGA";
const std::string kWine = ".wine/drive_c/users/ana/" + kGame;
const std::string kBottles = ".local/share/bottles/bottles/";

fs::path fresh_home(const std::string& name) {
  const char* base = std::getenv("MLG_TEST_TMP");
  fs::path root = (base ? fs::path(base) : fs::temp_directory_path()) / "log-candidates" / name;
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

void write(const fs::path& file, const std::string& text, bool append = false) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
}

const CandidateLog& candidate(const LogCandidates& watch, const fs::path& folder) {
  const CandidateLog* found = watch.find(folder);
  if (found == nullptr) ADD_FAILURE() << folder << " is no candidate";
  static const CandidateLog none;
  return found ? *found : none;
}

// Each case: a Wine log as the start finds it (or none), what happens to it before the next look, and
// whether that look takes it for a log that changed.
TEST(LogCandidates, OnlyANewFileOrAnotherLengthIsAChange) {
  const auto now = [] { return fs::file_time_type::clock::now(); };
  struct Case {
    const char* name;
    bool log_at_start;
    std::function<void(const fs::path& home)> meanwhile;
    bool changed;
    std::string folder = kWine;  // the candidate looked at, relative to the home folder
  } cases[] = {
      {"nothing", true, [](const fs::path&) {}, false},
      {"touched", true, [&](const fs::path& h) { fs::last_write_time(h / kWine / "Player.log", now()); }, false},
      {"dated ahead", true,
       [&](const fs::path& h) { fs::last_write_time(h / kWine / "Player.log", now() + std::chrono::hours(24)); }, false},
      {"dated back", true,
       [&](const fs::path& h) { fs::last_write_time(h / kWine / "Player.log", now() - std::chrono::hours(2)); }, false},
      {"removed", true, [](const fs::path& h) { fs::remove(h / kWine / "Player.log"); }, false},
      {"a line written", true, [](const fs::path& h) { write(h / kWine / "Player.log", "more\n", true); }, true},
      {"rewritten shorter in place", true, [](const fs::path& h) { write(h / kWine / "Player.log", "x\n"); }, true},
      {"replaced by a new file of the same length", true,
       [](const fs::path& h) {
         write(h / kWine / "Player.new", "LOG\n");
         fs::rename(h / kWine / "Player.new", h / kWine / "Player.log");
       },
       true},
      {"created where there was none", false, [](const fs::path& h) { write(h / kWine / "Player.log", "log\n"); },
       true},
      {"created in a bottle made after the start", false,
       [](const fs::path& h) { write(h / kBottles / "Arena/drive_c/users/ana" / kGame / "Player.log", "log\n"); }, true,
       kBottles + "Arena/drive_c/users/ana/" + kGame},
      {"created for a user added to a bottle after the start", false,
       [](const fs::path& h) { write(h / kBottles / "Old/drive_c/users/new" / kGame / "Player.log", "log\n"); }, true,
       kBottles + "Old/drive_c/users/new/" + kGame},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = fresh_home("change" + std::to_string(n++));
    fs::create_directories(home / kBottles / "Old/drive_c/users/ana");
    if (c.log_at_start) write(home / kWine / "Player.log", "log\n");
    LogCandidates watch(home, std::string("ana"));
    c.meanwhile(home);
    watch.look();
    const CandidateLog& log = candidate(watch, home / c.folder);
    EXPECT_EQ(log.changed(), c.changed);
    EXPECT_EQ(watch.first_changed_besides(std::nullopt) == &log, c.changed);
  }
}

// What the watch keeps of a log: the mark of its first look (the end of what it held before the
// program saw it), the file that had the name before, and a change measured from what the tracker noted.
TEST(LogCandidates, KeepsTheFirstLookTheReplacedFileAndTheNote) {
  const fs::path home = fresh_home("marks");
  const fs::path log = home / kWine / "Player.log";
  write(log, "0123456789\n");
  LogCandidates watch(home, std::string("ana"));
  const LogMark at_start = *candidate(watch, home / kWine).first;
  EXPECT_EQ(at_start.size, 11u);
  EXPECT_EQ(candidate(watch, home / kWine).noted, at_start);

  write(log, "more\n", true);
  watch.look();
  EXPECT_EQ(candidate(watch, home / kWine).first, at_start);  // grown: still the same file
  EXPECT_TRUE(candidate(watch, home / kWine).changed());
  watch.note(home / kWine, LogMark{at_start.identity, 16});
  EXPECT_FALSE(candidate(watch, home / kWine).changed());

  fs::rename(log, home / kWine / "Player-prev.log");
  write(log, "new\n");
  watch.look();
  const CandidateLog& after = candidate(watch, home / kWine);
  EXPECT_EQ(after.replaced, at_start);
  ASSERT_TRUE(after.first);
  EXPECT_EQ(after.first->size, 4u);
  EXPECT_NE(after.first->identity, at_start.identity);
  EXPECT_TRUE(after.changed());
}

// A look at rest lists no folder. A folder that changed is listed, and once more at the next look: an
// entry added within the same tick of the file system's clock leaves the folder's time as it was.
TEST(LogCandidates, ListsAFolderAgainOnlyWhenItChanged) {
  const fs::path home = fresh_home("listing");
  for (int b = 0; b < 20; ++b) fs::create_directories(home / kBottles / ("b" + std::to_string(b)) / "drive_c/users/ana");
  LogCandidates watch(home, std::string("ana"));
  watch.look();  // the second look after the first listing
  watch.look();
  EXPECT_EQ(watch.last_look_listings(), 0u);
  EXPECT_GT(watch.last_look_queries(), 20u);

  const fs::path users = home / kBottles / "b7/drive_c/users";
  fs::create_directories(users / "bob");
  watch.look();
  EXPECT_GT(watch.last_look_listings(), 0u);
  EXPECT_NE(watch.find(users / "bob" / kGame), nullptr);

  // Within the same tick: a user added right after that listing, the folder's time set back to it.
  const auto listed_at = fs::last_write_time(users);
  fs::create_directories(users / "cid");
  fs::last_write_time(users, listed_at);
  watch.look();
  EXPECT_NE(watch.find(users / "cid" / kGame), nullptr);
  watch.look();
  EXPECT_EQ(watch.last_look_listings(), 0u);

  fs::remove_all(home / kBottles / "b3");
  watch.look();
  EXPECT_EQ(watch.find(home / kBottles / "b3/drive_c/users/ana" / kGame), nullptr);
}

// With more folders and empty candidates than one look spends queries on, they are looked at in turns:
// a look at rest stays within its share, a log already seen is looked at every time, and a user added
// to the last bottle is still found within the few looks a round takes.
TEST(LogCandidates, ManyBottlesAreLookedAtInTurnsAndEachChangeIsFound) {
  const fs::path home = fresh_home("many");
  const int bottles = 1200;
  for (int b = 0; b < bottles; ++b) fs::create_directories(home / kBottles / ("b" + std::to_string(b)) / "drive_c/users/ana");
  const fs::path log = home / kWine / "Player.log";
  write(log, "log\n");
  LogCandidates watch(home, std::string("ana"));
  ASSERT_GT(watch.candidates().size(), kSweepQueriesPerLook);
  watch.look();
  watch.look();
  EXPECT_EQ(watch.last_look_listings(), 0u);
  EXPECT_LE(watch.last_look_queries(), kSweepQueriesPerLook + 1);

  write(log, "more\n", true);
  watch.look();
  EXPECT_TRUE(candidate(watch, home / kWine).changed());

  const fs::path users = home / kBottles / ("b" + std::to_string(bottles - 1)) / "drive_c/users";
  fs::create_directories(users / "bob");
  write(users / "bob" / kGame / "Player.log", "log\n");
  const size_t round = (2 * watch.candidates().size()) / kSweepQueriesPerLook + 1;
  size_t looks = 0;
  for (; looks < round && watch.find(users / "bob" / kGame) == nullptr; ++looks) watch.look();
  ASSERT_NE(watch.find(users / "bob" / kGame), nullptr) << "not found within " << round << " looks";
  EXPECT_TRUE(candidate(watch, users / "bob" / kGame).changed());
}

}  // namespace
}  // namespace tracker
