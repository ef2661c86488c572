#pragma once
// Where the game writes its log. The game's own folder under the home directory comes first; on Linux
// the game runs under Wine or Proton, so the log lies inside a Windows prefix instead, under the
// prefix user's AppData/LocalLow.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tracker {

// The game log files to follow.
struct LogPaths {
  std::filesystem::path folder;    // the log folder in use
  std::filesystem::path log;       // <folder>/Player.log, polled
  std::filesystem::path prev_log;  // <folder>/Player-prev.log, read once at start
};

// The log folders to look at, in order of preference: <home>/Library/Logs/Wizards Of The Coast/MTGA,
// then the Wine prefix ~/.wine and the Steam (Proton) prefixes of the game's app id under
// ~/.steam/steam/steamapps and ~/.local/share/Steam/steamapps, each with the prefix user `user`,
// "steamuser" and then every other user folder of the prefix in name order.
std::vector<std::filesystem::path> candidate_log_folders(const std::filesystem::path& home,
                                                         const std::optional<std::string>& user);

// The first candidate folder that exists, else the home-directory folder; none without a home directory.
std::optional<LogPaths> find_log_paths(const std::optional<std::string>& home,
                                       const std::optional<std::string>& user);

// The status's logPath when there is no home directory.
inline constexpr const char* kUnsupportedPlatform = "unsupported platform";

}  // namespace tracker
