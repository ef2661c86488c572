// The terminal's switches: which argument asks for what, and a usage that names every folder the tracker
// looks in for the log, in its order, with the one it would read marked, and the data folder.

#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tracker/log_location.h"

namespace {

namespace fs = std::filesystem;
using shell::TerminalAnswer;

TEST(CommandLine, OnlyAWholeSwitchAfterTheProgramPathAsksForAnAnswer) {
  const std::vector<std::pair<std::vector<std::string>, TerminalAnswer>> cases = {
      {{"marrowlight"}, TerminalAnswer::kNone},
      {{"marrowlight", "--help"}, TerminalAnswer::kHelp},
      {{"marrowlight", "-h"}, TerminalAnswer::kHelp},
      {{"marrowlight", "--version"}, TerminalAnswer::kVersion},
      {{"marrowlight", "--hidden", "--version"}, TerminalAnswer::kVersion},
      {{"marrowlight", "--version", "--help"}, TerminalAnswer::kVersion},
      {{"marrowlight", "mlg://deck/1", "--help"}, TerminalAnswer::kHelp},
      {{"--help"}, TerminalAnswer::kNone},
      {{"marrowlight", "--Help"}, TerminalAnswer::kNone},
      {{"marrowlight", " --help"}, TerminalAnswer::kNone},
      {{"marrowlight", "--version=1"}, TerminalAnswer::kNone},
      {{"marrowlight", "mlg://x?--help"}, TerminalAnswer::kNone},
      {{"marrowlight", "--hidden"}, TerminalAnswer::kNone},
  };
  for (const auto& [args, answer] : cases) {
    std::string joined;
    for (const auto& a : args) joined += "[" + a + "]";
    EXPECT_EQ(shell::terminal_answer(args), answer) << joined;
  }
  EXPECT_EQ(shell::version_text(), "Marrowlight 3.9.9\n");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandLine, UsageListsEveryLogFolderInTheTrackersOrderAndTheDataFolder) {
  const char* base = std::getenv("MLG_TEST_TMP");
  fs::path parent = base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(parent);
  std::string templ = (parent / "usage-XXXXXX").string();
  const fs::path home = ::mkdtemp(templ.data());
  // Two prefix users besides the given one, and the game's folder in the Proton prefix's.
  const fs::path steam = home / ".local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users";
  fs::create_directories(steam / "steamuser" / "AppData/LocalLow/Wizards Of The Coast/MTGA");
  fs::create_directories(steam / "zed");

  const shell::UsagePlaces places{home, std::string("ana"), home / "data"};
  const std::vector<std::string> lines = lines_of(shell::usage_text(places));
  EXPECT_EQ(lines.at(0), "Usage: marrowlight [--hidden] [mlg://link ...]");
  for (const char* option : {"  --hidden ", "  --automation ", "  -h, --help ", "  --version "}) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(option, 0) == 0; }))
        << option;
  }

  // Every place the tracker searches, one line each in its order, whether or not it exists here: the
  // list stays right when it grows, and a fresh machine still learns where to put the game.
  const std::vector<fs::path> patterns = tracker::log_folder_patterns(home);
  ASSERT_EQ(patterns.size(), 8u);
  auto first = std::find(lines.begin(), lines.end(), "  ~/" + patterns.front().lexically_relative(home).string());
  ASSERT_NE(first, lines.end());
  for (size_t i = 0; i < patterns.size(); ++i) {
    EXPECT_EQ(*(first + static_cast<std::ptrdiff_t>(i)), "  ~/" + patterns[i].lexically_relative(home).string());
  }
  for (const char* place : {"  ~/Games/magic-the-gathering-arena/drive_c/users/*/AppData/LocalLow/Wizards Of The Coast/MTGA",
                            "  ~/.local/share/bottles/bottles/*/drive_c/users/*/AppData/LocalLow/Wizards Of The Coast/MTGA",
                            "  ~/.var/app/com.usebottles.bottles/data/bottles/bottles/*/drive_c/users/*/AppData/LocalLow/"
                            "Wizards Of The Coast/MTGA",
                            "  ~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/2141910/pfx/"
                            "drive_c/users/*/AppData/LocalLow/Wizards Of The Coast/MTGA"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), place), lines.end()) << place;
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Found now: none (the program keeps looking while it runs)"),
            lines.end());

  // With a log in the Proton prefix's game folder the usage names that folder as the one read.
  const fs::path game = steam / "steamuser" / "AppData/LocalLow/Wizards Of The Coast/MTGA";
  { std::ofstream(game / "Player.log") << "[UnityCrossThreadLogger]hello\n"; }
  const std::vector<std::string> found = lines_of(shell::usage_text(places));
  EXPECT_NE(std::find(found.begin(), found.end(), "Found now: ~/" + game.lexically_relative(home).string()),
            found.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  ~/data/com.marrowlight.desktop"), lines.end());

  const std::string bare = shell::usage_text({std::nullopt, std::nullopt, std::nullopt});
  EXPECT_NE(bare.find("  none: $HOME is not set, so the log cannot be found\n"), std::string::npos) << bare;
  EXPECT_NE(bare.find("  none: neither $XDG_DATA_HOME nor $HOME is set\n"), std::string::npos) << bare;
  std::error_code ec;
  fs::remove_all(home, ec);
}

}  // namespace
