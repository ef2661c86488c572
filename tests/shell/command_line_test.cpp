// The terminal's switches: which argument asks for what, and a usage that names every folder the tracker
// looks in for the log, in its order, with the one it would read marked, and the data folder.

#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

  // Every candidate the tracker has, one line each, in its order: the list stays right when it grows.
  const std::vector<fs::path> folders = tracker::candidate_log_folders(home, std::string("ana"));
  ASSERT_FALSE(folders.empty());
  auto first = std::find(lines.begin(), lines.end(), "  ~/" + folders.front().lexically_relative(home).string());
  ASSERT_NE(first, lines.end());
  size_t marked = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::string expected = "  ~/" + folders[i].lexically_relative(home).string();
    const std::string& line = *(first + static_cast<std::ptrdiff_t>(i));
    const bool found = folders[i] == steam / "steamuser" / "AppData/LocalLow/Wizards Of The Coast/MTGA";
    EXPECT_EQ(line, found ? expected + "   (found: read from here)" : expected);
    marked += found;
  }
  EXPECT_EQ(marked, 1u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  ~/data/com.marrowlight.desktop"), lines.end());

  const std::string bare = shell::usage_text({std::nullopt, std::nullopt, std::nullopt});
  EXPECT_NE(bare.find("  none: $HOME is not set, so the log cannot be found\n"), std::string::npos) << bare;
  EXPECT_NE(bare.find("  none: neither $XDG_DATA_HOME nor $HOME is set\n"), std::string::npos) << bare;
  std::error_code ec;
  fs::remove_all(home, ec);
}

}  // namespace
