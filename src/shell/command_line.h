#pragma once
// The switches that answer on the terminal: `--help` prints how to start the program, where it looks for
// the game's log and where it keeps its data; `--version` prints its name and version. Both are read
// before anything else, so neither starts the program nor hands over to one that is running.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shell {

inline constexpr const char* kHelpArg = "--help";
inline constexpr const char* kShortHelpArg = "-h";
inline constexpr const char* kVersionArg = "--version";

enum class TerminalAnswer { kNone, kHelp, kVersion };

// What the arguments (program path first, which never counts) ask to print: the first of the help or
// version switches, each a whole argument of its own, decides; kNone without either.
TerminalAnswer terminal_answer(const std::vector<std::string>& args);

// What the usage says where things are.
struct UsagePlaces {
  std::optional<std::filesystem::path> home;       // the home folder the game's log lies under
  std::optional<std::string> user;                 // the user name the Windows prefixes are searched for
  std::optional<std::filesystem::path> data_home;  // the folder the program's data folder lies in
};

// The places of this environment: $HOME, $USER and the XDG data home.
UsagePlaces usage_places();

// The usage: synopsis and switches, the places the tracker searches for the log in its order (and the
// folder it would read now, if any holds a log), and the data folder. Lines end with "\n".
std::string usage_text(const UsagePlaces& places);

// "Marrowlight 3.9.9\n".
std::string version_text();

}  // namespace shell
