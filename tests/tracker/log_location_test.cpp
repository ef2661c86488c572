// Finding the game's log folder: the home-directory folder first, then the Wine and Proton prefixes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

fs::path fresh_home(const std::string& name) {
  const char* base = std::getenv("MLG_TEST_TMP");
  fs::path root = (base ? fs::path(base) : fs::temp_directory_path()) / "log-location" / name;
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

TEST(LogLocation, FirstExistingFolderWinsElseTheHomeFolder) {
  struct Case {
    std::string name;
    std::vector<std::string> existing;  // folders created under the home directory
    std::string expected;               // the chosen folder, relative to home
  } cases[] = {
      {"nothing installed", {}, kMac},
      {"home folder", {kMac, ".wine/drive_c/users/ana/" + kGame}, kMac},
      {"wine prefix of the user", {".wine/drive_c/users/ana/" + kGame}, ".wine/drive_c/users/ana/" + kGame},
      {"the user's profile before others", {".wine/drive_c/users/zed/" + kGame, ".wine/drive_c/users/ana/" + kGame},
       ".wine/drive_c/users/ana/" + kGame},
      {"another profile of the prefix", {".wine/drive_c/users/other/" + kGame}, ".wine/drive_c/users/other/" + kGame},
      {"proton under ~/.steam", {kSteam + "steamuser/" + kGame}, kSteam + "steamuser/" + kGame},
      {"proton under ~/.local/share", {kSteamShare + "steamuser/" + kGame}, kSteamShare + "steamuser/" + kGame},
      {"wine before proton", {kSteam + "steamuser/" + kGame, ".wine/drive_c/users/steamuser/" + kGame},
       ".wine/drive_c/users/steamuser/" + kGame},
      {"a prefix without the game", {".wine/drive_c/users/ana/AppData", kSteamShare + "steamuser/" + kGame},
       kSteamShare + "steamuser/" + kGame},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path home = fresh_home("case" + std::to_string(n++));
    for (const auto& folder : c.existing) fs::create_directories(home / folder);
    auto paths = find_log_paths(home.string(), std::string("ana"));
    ASSERT_TRUE(paths) << c.name;
    EXPECT_EQ(paths->folder, home / c.expected) << c.name;
    EXPECT_EQ(paths->log, home / c.expected / "Player.log") << c.name;
    EXPECT_EQ(paths->prev_log, home / c.expected / "Player-prev.log") << c.name;
  }
}

TEST(LogLocation, NoHomeDirectoryMeansNoLog) { EXPECT_FALSE(find_log_paths(std::nullopt, std::string("ana"))); }

}  // namespace
}  // namespace tracker
