#pragma once
// Where the game writes its log. The game's own folder under the home directory comes first; on Linux
// the game runs under Wine or Proton, so the log lies inside a Windows prefix instead, under the
// prefix user's AppData/LocalLow. More than one prefix may hold a log (an earlier try under Wine left
// one behind). At the start the log written most recently is taken for the one the game uses; while
// the program runs, what it sees the logs do decides (tracker/log_candidates.h): the game may be
// installed, first run or moved to another prefix after this program started.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tracker {

// The game log files to follow.
struct LogPaths {
  std::filesystem::path folder;    // the log folder in use
  std::filesystem::path log;       // <folder>/Player.log, polled
  std::filesystem::path prev_log;  // <folder>/Player-prev.log, read once when the folder is taken
  bool operator==(const LogPaths&) const = default;
};

// The log files of `folder`.
LogPaths log_paths_in(const std::filesystem::path& folder);

// The names of the folders directly inside `dir`, in name order, hidden ones left out as a shell's "*"
// would; none when `dir` is no folder. A folder that cannot be listed has no names.
using SubfolderLister = std::function<std::optional<std::vector<std::string>>(const std::filesystem::path& dir)>;

// Lists `dir` as it is now.
std::optional<std::vector<std::string>> list_subfolders(const std::filesystem::path& dir);

// The log folders to look at, in order of preference: <home>/Library/Logs/Wizards Of The Coast/MTGA,
// then the Wine prefix ~/.wine, the Steam (Proton) prefixes of the game's app id under
// ~/.steam/steam/steamapps, ~/.local/share/Steam/steamapps and Flatpak Steam's
// ~/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps, each with the prefix user `user`,
// "steamuser" and then every other user folder of the prefix in name order; then Lutris' default
// prefix ~/Games/magic-the-gathering-arena, every Bottles bottle under ~/.local/share/bottles/bottles
// and every bottle of Flatpak Bottles under ~/.var/app/com.usebottles.bottles/data/bottles/bottles,
// bottles and their users in name order. Folder names are listed, never expanded by a shell; hidden
// ones are skipped. Prefixes that are not there cost one failed look each. Every folder of users or
// bottles is listed through `list`; the plain form lists each one now.
std::vector<std::filesystem::path> candidate_log_folders(const std::filesystem::path& home,
                                                         const std::optional<std::string>& user,
                                                         const SubfolderLister& list);
std::vector<std::filesystem::path> candidate_log_folders(const std::filesystem::path& home,
                                                         const std::optional<std::string>& user);

// The same search as candidate_log_folders written as patterns for people to read, one per place, with
// "*" where a user or bottle folder is taken by name ("~/.wine/drive_c/users/*/AppData/…").
std::vector<std::filesystem::path> log_folder_patterns(const std::filesystem::path& home);

// A candidate folder whose Player.log is a regular file, and when that file was last written.
struct FoundLog {
  LogPaths paths;
  std::chrono::nanoseconds written{0};  // the log's modification time, since the Unix epoch
};

// Of `logs`, given in the order above, the one written most recently; the earlier in order when two
// were written at the same time. A time after `now` counts as `now`: a file restored with its times,
// or written while the clock ran ahead (a dual-boot machine before its time service corrects it),
// has not been written later than this moment. None when `logs` is empty.
std::optional<FoundLog> newest_of(const std::vector<FoundLog>& logs, std::chrono::nanoseconds now);

// The present on the clock that stamps file times, since the Unix epoch.
std::chrono::nanoseconds file_time_now();

// Among the candidate folders whose Player.log is a regular file, the one written most recently
// (newest_of, at file_time_now); none when no candidate has one. The tracker's choice at its start.
std::optional<FoundLog> newest_log(const std::filesystem::path& home, const std::optional<std::string>& user);

// The log files of the home-directory folder, the first candidate: followed while no candidate has a log.
LogPaths home_log_paths(const std::filesystem::path& home);

// The status's logPath when there is no home directory.
inline constexpr const char* kUnsupportedPlatform = "unsupported platform";

}  // namespace tracker
