// Finding the game's log folder: the home-directory folder first, then the Wine, Proton, Lutris and
// Bottles prefixes. Of the folders that hold a log the one written last wins, the first in that order
// when they were written at the same time; a time after the present counts as the present. Watching
// those folders between polls: what counts as a log that changed (created, grown, replaced, rewritten)
// and what does not (touched, dated ahead or back, gone), and that a folder of users or bottles is
// listed again only when it changed.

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
#include "tracker/log_location.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;

const std::string kGame = "AppData/LocalLow/Wizards Of The Coast/MTGA";
const std::string kMac = "Library/Logs/Wizards Of The Coast/MTGA";
const std::string kSteam = ".steam/steam/steamapps/compatdata/2141910/pfx/drive_c/users/";
const std::string kSteamShare = ".local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/";
const std::string kFlatpak =
    ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/";
const std::string kLutris = "Games/magic-the-gathering-arena/drive_c/users/";
const std::string kBottles = ".local/share/bottles/bottles/";
const std::string kFlatpakBottles = ".var/app/com.usebottles.bottles/data/bottles/bottles/";

fs::path fresh_home(const std::string& name) {
  const char* base = std::getenv("MLG_TEST_TMP");
  fs::path root = (base ? fs::path(base) : fs::temp_directory_path()) / "log-location" / name;
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

// Every log of a case is written at the same moment, so the order of the folders decides.
TEST(LogLocation, OfLogsWrittenAtOnceTheFirstFolderWins) {
  const auto moment = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    std::string name;
    std::vector<std::string> logs;     // folders under the home directory that get a Player.log
    std::vector<std::string> folders;  // folders created without one
    std::string expected;              // the chosen folder, relative to home
  } cases[] = {
      {"nothing installed", {}, {}, kMac},
      {"home folder", {kMac, ".wine/drive_c/users/ana/" + kGame}, {}, kMac},
      {"wine prefix of the user", {".wine/drive_c/users/ana/" + kGame}, {}, ".wine/drive_c/users/ana/" + kGame},
      {"the user's profile before others", {".wine/drive_c/users/zed/" + kGame, ".wine/drive_c/users/ana/" + kGame},
       {}, ".wine/drive_c/users/ana/" + kGame},
      {"another profile of the prefix", {".wine/drive_c/users/other/" + kGame}, {},
       ".wine/drive_c/users/other/" + kGame},
      {"proton under ~/.steam", {kSteam + "steamuser/" + kGame}, {}, kSteam + "steamuser/" + kGame},
      {"proton under ~/.local/share", {kSteamShare + "steamuser/" + kGame}, {}, kSteamShare + "steamuser/" + kGame},
      {"wine before proton", {kSteam + "steamuser/" + kGame, ".wine/drive_c/users/steamuser/" + kGame}, {},
       ".wine/drive_c/users/steamuser/" + kGame},
      {"a game folder without a log is passed over", {kSteamShare + "steamuser/" + kGame},
       {kMac, ".wine/drive_c/users/ana/" + kGame}, kSteamShare + "steamuser/" + kGame},
      {"a prefix without the game", {kSteamShare + "steamuser/" + kGame}, {".wine/drive_c/users/ana/AppData"},
       kSteamShare + "steamuser/" + kGame},
      {"flatpak steam", {kFlatpak + "steamuser/" + kGame}, {}, kFlatpak + "steamuser/" + kGame},
      {"flatpak steam, the user's own profile first", {kFlatpak + "steamuser/" + kGame, kFlatpak + "ana/" + kGame},
       {}, kFlatpak + "ana/" + kGame},
      {"native steam before flatpak", {kFlatpak + "steamuser/" + kGame, kSteamShare + "steamuser/" + kGame}, {},
       kSteamShare + "steamuser/" + kGame},
      {"lutris", {kLutris + "ana/" + kGame}, {}, kLutris + "ana/" + kGame},
      {"lutris users in name order", {kLutris + "zed/" + kGame, kLutris + "bob/" + kGame}, {},
       kLutris + "bob/" + kGame},
      {"flatpak before lutris", {kLutris + "ana/" + kGame, kFlatpak + "steamuser/" + kGame}, {},
       kFlatpak + "steamuser/" + kGame},
      {"a bottle", {kBottles + "Games/drive_c/users/ana/" + kGame}, {}, kBottles + "Games/drive_c/users/ana/" + kGame},
      {"bottles and their users in name order",
       {kBottles + "b-bottle/drive_c/users/ana/" + kGame, kBottles + "a-bottle/drive_c/users/zed/" + kGame,
        kBottles + "a-bottle/drive_c/users/bob/" + kGame},
       {}, kBottles + "a-bottle/drive_c/users/bob/" + kGame},
      {"lutris before bottles", {kBottles + "a/drive_c/users/ana/" + kGame, kLutris + "ana/" + kGame}, {},
       kLutris + "ana/" + kGame},
      {"hidden bottles are left out", {kBottles + ".old/drive_c/users/ana/" + kGame, kBottles + "main/drive_c/users/ana/" + kGame},
       {}, kBottles + "main/drive_c/users/ana/" + kGame},
      {"a bottle of flatpak bottles", {kFlatpakBottles + "Arena/drive_c/users/ana/" + kGame}, {},
       kFlatpakBottles + "Arena/drive_c/users/ana/" + kGame},
      {"native bottles before flatpak bottles",
       {kFlatpakBottles + "a/drive_c/users/ana/" + kGame, kBottles + "b/drive_c/users/ana/" + kGame}, {},
       kBottles + "b/drive_c/users/ana/" + kGame},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path home = fresh_home("case" + std::to_string(n++));
    for (const auto& folder : c.folders) fs::create_directories(home / folder);
    for (const auto& folder : c.logs) {
      fs::create_directories(home / folder);
      std::ofstream(home / folder / "Player.log") << "log\n";
      fs::last_write_time(home / folder / "Player.log", moment);
    }
    std::optional<FoundLog> found = newest_log(home, std::string("ana"));
    ASSERT_EQ(found.has_value(), !c.logs.empty());
    const LogPaths paths = found ? found->paths : home_log_paths(home);
    EXPECT_EQ(paths.folder, home / c.expected);
    EXPECT_EQ(paths.log, home / c.expected / "Player.log");
    EXPECT_EQ(paths.prev_log, home / c.expected / "Player-prev.log");
  }
}

// A log left behind in an earlier folder by another try does not hide the one the game writes now.
TEST(LogLocation, TheLogWrittenLastWins) {
  const auto now = fs::file_time_type::clock::now();
  const std::string wine = ".wine/drive_c/users/ana/" + kGame;
  const std::string proton = kSteamShare + "steamuser/" + kGame;
  const std::string bottle = kFlatpakBottles + "Arena/drive_c/users/ana/" + kGame;
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, int>> logs;  // folder, and how many minutes ago its log was written
    std::string expected;
  } cases[] = {
      {"a later prefix written last", {{kMac, 90}, {wine, 60}, {proton, 1}}, proton},
      {"an earlier prefix written last", {{wine, 1}, {proton, 60}}, wine},
      {"the last bottle written last", {{proton, 30}, {bottle, 2}}, bottle},
      // Minutes ago below zero: dated ahead of now, which counts as now.
      {"two dated ahead: the first in order", {{wine, -60}, {proton, -24 * 60}}, wine},
      {"dated ahead beside a log of the past", {{wine, 5}, {proton, -60}}, proton},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path home = fresh_home("newest" + std::to_string(n++));
    for (const auto& [folder, minutes_ago] : c.logs) {
      fs::create_directories(home / folder);
      std::ofstream(home / folder / "Player.log") << "log\n";
      fs::last_write_time(home / folder / "Player.log", now - std::chrono::minutes(minutes_ago));
    }
    std::optional<FoundLog> found = newest_log(home, std::string("ana"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->paths.folder, home / c.expected);
    EXPECT_EQ(found->written, std::chrono::file_clock::to_sys(fs::last_write_time(home / c.expected / "Player.log"))
                                  .time_since_epoch());
  }
}

// A file time after the present counts as the present: a stale log dated ahead (a clock that ran ahead,
// files restored with their times) ties with a log written now, and the order of the folders decides.
TEST(LogLocation, ATimeAfterTheStartCountsAsTheStart) {
  using std::chrono::hours;
  const std::chrono::nanoseconds now = hours(1000);
  struct Case {
    const char* name;
    std::vector<std::chrono::nanoseconds> written;  // each log's time, in the folders' order
    size_t expected;
  } cases[] = {
      {"all before the start: the last written", {hours(10), hours(30), hours(20)}, 1},
      {"ahead of the start, first in order", {now + hours(24), now - hours(1)}, 0},
      {"ahead of the start, later in order", {now - hours(1), now + hours(24)}, 1},
      {"two ahead: the first in order, not the one dated furthest", {now + hours(1), now + hours(48)}, 0},
      {"one ahead and one written at the start: the first in order", {now, now + hours(24)}, 0},
      {"equal times: the first in order", {hours(5), hours(5)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FoundLog> logs;
    for (size_t i = 0; i < c.written.size(); ++i) {
      logs.push_back(FoundLog{log_paths_in("/folder" + std::to_string(i)), c.written[i]});
    }
    std::optional<FoundLog> newest = newest_of(logs, now);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->paths, logs[c.expected].paths);
    EXPECT_EQ(newest->written, c.written[c.expected]);  // the log's own time is kept
  }
  EXPECT_FALSE(newest_of({}, now));
}

// Only a regular file counts as the game's log: a folder named like it, or a bottle that is a file,
// is passed over.
TEST(LogLocation, OnlyARegularFileIsALog) {
  fs::path home = fresh_home("odd");
  fs::create_directories(home / (".wine/drive_c/users/ana/" + kGame) / "Player.log");
  fs::create_directories(home / kBottles);
  std::ofstream(home / kBottles / "not-a-bottle") << "x";
  EXPECT_FALSE(newest_log(home, std::string("ana")));
}

// --- Watching the candidates between polls ---

const std::string kWine = ".wine/drive_c/users/ana/" + kGame;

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
    const fs::path home = fresh_home("watch-change" + std::to_string(n++));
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
  const fs::path home = fresh_home("watch-marks");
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
  const fs::path home = fresh_home("watch-listing");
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

// A look that lists a changed folder again (and the look after it, which lists it once more) still looks
// at the candidates that had no log: a log created in one of them meanwhile is found at that look, as at
// any look, and is taken for a log that changed; the game may have begun writing a match there.
TEST(LogCandidates, ALookThatListsAFolderAgainStillFindsALogCreatedMeanwhile) {
  struct Case {
    const char* name;
    std::string folder_made;  // a folder made under a listed one, relative to the home folder
    std::string log_folder;   // a candidate without a log, whose log is created at the same time
  } cases[] = {
      {"a Flatpak bottle made, the home folder's log created", kFlatpakBottles + "Arena/drive_c/users/ana", kMac},
      {"a bottle made, a Wine log created", kBottles + "New/drive_c/users/ana", kWine},
      {"a user added to a bottle, a Proton log created", kBottles + "Old/drive_c/users/bob",
       kSteamShare + "steamuser/" + kGame},
      {"a user added to a bottle, a log created in another bottle", kBottles + "Old/drive_c/users/bob",
       kBottles + "Other/drive_c/users/ana/" + kGame},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = fresh_home("watch-relist" + std::to_string(n++));
    fs::create_directories(home / kBottles / "Old/drive_c/users/ana");
    fs::create_directories(home / c.log_folder);  // the game's folder is there, without a log yet
    LogCandidates watch(home, std::string("ana"));
    watch.look();
    watch.look();
    ASSERT_EQ(watch.last_look_listings(), 0u);

    fs::create_directories(home / c.folder_made);
    write(home / c.log_folder / "Player.log", "log\n");
    watch.look();
    EXPECT_GT(watch.last_look_listings(), 0u);
    const CandidateLog& log = candidate(watch, home / c.log_folder);
    EXPECT_TRUE(log.file.has_value());
    EXPECT_TRUE(log.changed());
    EXPECT_EQ(watch.first_changed_besides(std::nullopt), &log);
  }
}

// With more folders and empty candidates than one look spends queries on, they are looked at in turns:
// a look at rest stays within its share, a log already seen is looked at every time, and a user added
// to the last bottle is still found within the few looks a round takes.
TEST(LogCandidates, ManyBottlesAreLookedAtInTurnsAndEachChangeIsFound) {
  const fs::path home = fresh_home("watch-many");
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
