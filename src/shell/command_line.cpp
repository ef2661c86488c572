/*
 * Works out what the terminal switches print and returns it as text; nothing here writes to the
 * terminal or ends the program. terminal_answer picks the answer, and usage_text builds the help
 * from the places it is given, which usage_places can read from the environment. The folder lines
 * and the search for the newest log both start from the same home, and each call to usage_text
 * searches again.
 */
#include "shell/command_line.h"

#include <cstdlib>

#include "platform/automation_switch.h"
#include "platform/user_folders.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "tracker/log_location.h"

namespace shell {
namespace {

// A folder as the user would type it: "~/…" below the home folder.
std::string shown(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home) {
  // The comparison is on the path text alone, so links are not resolved. With home /home/u,
  // /home/u/logs becomes "~/logs"; /srv/logs gives "../../srv/logs", whose first part ".." sends
  // it to the full path below.
  if (home && !home->empty()) {
    const std::filesystem::path relative = path.lexically_relative(*home);
    if (!relative.empty() && *relative.begin() != "..") return "~/" + relative.string();
  }
  return path.string();
}

// A variable that is set but empty counts as unset, so an empty HOME leads to the "none" line of
// the usage instead of a search from an empty path.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

TerminalAnswer terminal_answer(const std::vector<std::string>& args) {
  // The order of the arguments decides, not that of the tests: "--version" followed by "-h"
  // returns kVersion at i = 1. An empty list never enters the loop.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == kHelpArg || args[i] == kShortHelpArg) return TerminalAnswer::kHelp;
    if (args[i] == kVersionArg) return TerminalAnswer::kVersion;
  }
  return TerminalAnswer::kNone;
}

UsagePlaces usage_places() {
  UsagePlaces places;
  if (std::optional<std::string> home = env_text("HOME")) places.home = std::filesystem::path(*home);
  places.user = env_text("USER");
  // This call reads $HOME for itself, so data_home can be present while home is absent, as when
  // only XDG_DATA_HOME=/data is set.
  places.data_home = platform::xdg_user_folder("XDG_DATA_HOME", ".local/share");
  return places;
}

std::string usage_text(const UsagePlaces& places) {
  std::string out;
  out += "Usage: marrowlight [" + std::string(kHiddenArg) + "] [mlg://link ...]\n";
  out += "       marrowlight " + std::string(kHelpArg) + " | " + kVersionArg + "\n\n";
  out += std::string(kProductName) +
         " follows MTG Arena's log to rebuild every match you play, keeps your match\n"
         "history and shows the in-game overlay. One copy runs at a time: starting it again\n"
         "brings its window forward and hands it any mlg:// link given.\n\n";
  out += "Options:\n";
  out += "  " + std::string(kHiddenArg) + "      start in the tray without showing the window (as starting at login does)\n";
  out += "  " + std::string(platform::kAutomationArg) + "  let a WebDriver server drive the program's views (for tests)\n";
  out += "  " + std::string(kShortHelpArg) + ", " + kHelpArg + "    print this help and exit\n";
  out += "  " + std::string(kVersionArg) + "     print the version and exit\n\n";

  out += "The game's log (Player.log) is looked for in these folders, in this order (\"*\" is any user\n"
         "or bottle, taken by name). At the start the log written last is read (a time ahead of the\n"
         "clock counts as now); while the program runs it turns to another log only when that one is\n"
         "created or grows while the log it reads does not:\n";
  if (places.home) {
    for (const std::filesystem::path& pattern : tracker::log_folder_patterns(*places.home)) {
      out += "  " + shown(pattern, places.home) + "\n";
    }
    if (std::optional<tracker::FoundLog> found = tracker::newest_log(*places.home, places.user)) {
      out += "Found now: " + shown(found->paths.folder, places.home) + "\n";
    } else {
      out += "Found now: none (the program keeps looking while it runs)\n";
    }
  } else {
    out += "  none: $HOME is not set, so the log cannot be found\n";
  }
  out += "\nSettings and the match history are kept in:\n";
  if (places.data_home) {
    out += "  " + shown(*places.data_home / kIdentifier, places.home) + "\n";
  } else {
    out += "  none: neither $XDG_DATA_HOME nor $HOME is set\n";
  }
  return out;
}

std::string version_text() { return std::string(kProductName) + " " + kVersion + "\n"; }

}  // namespace shell
