// Finding the game's log folder: the home-directory folder first, then the Wine, Proton, Lutris and
// Bottles prefixes. Of the folders that hold a log the one written last wins, the first in that order
// when they were written at the same time; a time after the present counts as the present.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace tracker
