// Finding the game's log folder: the home-directory folder first, then the Wine, Proton, Lutris and
// Bottles prefixes; the first folder that holds a log wins.

#include <gtest/gtest.h>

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

fs::path fresh_home(const std::string& name) {
  const char* base = std::getenv("MLG_TEST_TMP");
  fs::path root = (base ? fs::path(base) : fs::temp_directory_path()) / "log-location" / name;
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

TEST(LogLocation, FirstFolderWhoseLogExistsWinsElseTheHomeFolder) {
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
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path home = fresh_home("case" + std::to_string(n++));
    for (const auto& folder : c.folders) fs::create_directories(home / folder);
    for (const auto& folder : c.logs) {
      fs::create_directories(home / folder);
      std::ofstream(home / folder / "Player.log") << "log\n";
    }
    auto paths = find_log_paths(home.string(), std::string("ana"));
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->folder, home / c.expected);
    EXPECT_EQ(paths->log, home / c.expected / "Player.log");
    EXPECT_EQ(paths->prev_log, home / c.expected / "Player-prev.log");
    EXPECT_EQ(find_existing_log(home, std::string("ana")).has_value(), !c.logs.empty());
  }
}

// Only a regular file counts as the game's log: a folder named like it, or a bottle that is a file,
// is passed over.
TEST(LogLocation, OnlyARegularFileIsALog) {
  fs::path home = fresh_home("odd");
  fs::create_directories(home / (".wine/drive_c/users/ana/" + kGame) / "Player.log");
  fs::create_directories(home / kBottles);
  std::ofstream(home / kBottles / "not-a-bottle") << "x";
  EXPECT_FALSE(find_existing_log(home, std::string("ana")));
  EXPECT_EQ(find_log_paths(home.string(), std::string("ana"))->folder, home / kMac);
}

TEST(LogLocation, NoHomeDirectoryMeansNoLog) { EXPECT_FALSE(find_log_paths(std::nullopt, std::string("ana"))); }

}  // namespace
}  // namespace tracker
