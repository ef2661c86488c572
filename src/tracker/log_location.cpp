#include "tracker/log_location.h"

#include <algorithm>
#include <system_error>

#include "tracker/log_reader.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;

// The game's Steam app id; Proton keeps one Windows prefix per app id.
constexpr const char* kSteamAppId = "2141910";
// The user Proton creates inside every prefix.
constexpr const char* kProtonUser = "steamuser";

fs::path game_folder_in_profile(const fs::path& profile) {
  return profile / "AppData" / "LocalLow" / "Wizards Of The Coast" / "MTGA";
}

fs::path proton_prefix(const fs::path& steam_root) {
  return steam_root / "steamapps" / "compatdata" / kSteamAppId / "pfx";
}

// The game folders of a Wine or Proton prefix: the given user, Proton's user, then the rest by name.
// A prefix without a users folder has no profile to look in.
void add_prefix_profiles(std::vector<fs::path>& out, const fs::path& prefix, const std::optional<std::string>& user,
                         const SubfolderLister& list) {
  fs::path users = prefix / "drive_c" / "users";
  std::optional<std::vector<std::string>> listed = list(users);
  if (!listed) return;
  std::vector<std::string> names;
  if (user && !user->empty()) names.push_back(*user);
  names.push_back(kProtonUser);
  for (auto& name : *listed) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  for (const auto& name : names) out.push_back(game_folder_in_profile(users / name));
}

// The game folders of a prefix whose users are taken as they come: every user folder by name.
void add_every_profile(std::vector<fs::path>& out, const fs::path& prefix, const SubfolderLister& list) {
  fs::path users = prefix / "drive_c" / "users";
  if (std::optional<std::vector<std::string>> names = list(users)) {
    for (const auto& name : *names) out.push_back(game_folder_in_profile(users / name));
  }
}

// How a Windows prefix's profiles are searched: Wine and Steam prefixes try the user's own name and
// Proton's user first; Lutris' prefix takes its users by name; Bottles keeps one prefix per bottle.
enum class PrefixKind { kUserFirst, kEveryUser, kEveryBottle };

struct PrefixSearch {
  fs::path path;  // the prefix, or for kEveryBottle the folder holding the bottles
  PrefixKind kind;
};

// The prefixes the game may run in, in the order they are tried, after the home folder's own log folder.
std::vector<PrefixSearch> prefix_searches(const fs::path& home) {
  return {
      {home / ".wine", PrefixKind::kUserFirst},
      {proton_prefix(home / ".steam" / "steam"), PrefixKind::kUserFirst},
      {proton_prefix(home / ".local" / "share" / "Steam"), PrefixKind::kUserFirst},
      {proton_prefix(home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"),
       PrefixKind::kUserFirst},
      {home / "Games" / "magic-the-gathering-arena", PrefixKind::kEveryUser},
      {home / ".local" / "share" / "bottles" / "bottles", PrefixKind::kEveryBottle},
      {home / ".var" / "app" / "com.usebottles.bottles" / "data" / "bottles" / "bottles", PrefixKind::kEveryBottle},
  };
}

}  // namespace

LogPaths log_paths_in(const fs::path& folder) { return LogPaths{folder, folder / "Player.log", folder / "Player-prev.log"}; }

LogPaths home_log_paths(const fs::path& home) {
  return log_paths_in(home / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA");
}

std::optional<std::vector<std::string>> list_subfolders(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<fs::path> candidate_log_folders(const fs::path& home, const std::optional<std::string>& user,
                                            const SubfolderLister& list) {
  std::vector<fs::path> folders;
  folders.push_back(home_log_paths(home).folder);
  for (const PrefixSearch& search : prefix_searches(home)) {
    switch (search.kind) {
      case PrefixKind::kUserFirst:
        add_prefix_profiles(folders, search.path, user, list);
        break;
      case PrefixKind::kEveryUser:
        add_every_profile(folders, search.path, list);
        break;
      case PrefixKind::kEveryBottle:
        if (std::optional<std::vector<std::string>> bottles = list(search.path)) {
          for (const auto& bottle : *bottles) add_every_profile(folders, search.path / bottle, list);
        }
        break;
    }
  }
  return folders;
}

std::vector<fs::path> candidate_log_folders(const fs::path& home, const std::optional<std::string>& user) {
  return candidate_log_folders(home, user, list_subfolders);
}

std::vector<fs::path> log_folder_patterns(const fs::path& home) {
  std::vector<fs::path> patterns;
  patterns.push_back(home_log_paths(home).folder);
  for (const PrefixSearch& search : prefix_searches(home)) {
    const fs::path prefix = search.kind == PrefixKind::kEveryBottle ? search.path / "*" : search.path;
    patterns.push_back(game_folder_in_profile(prefix / "drive_c" / "users" / "*"));
  }
  return patterns;
}

std::optional<FoundLog> newest_of(const std::vector<FoundLog>& logs, std::chrono::nanoseconds now) {
  const FoundLog* newest = nullptr;
  for (const FoundLog& log : logs) {
    if (!newest || std::min(log.written, now) > std::min(newest->written, now)) newest = &log;
  }
  if (!newest) return std::nullopt;
  return *newest;
}

std::chrono::nanoseconds file_time_now() {
  // The kernel stamps file times from the real-time clock, which is what the system clock reads.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
}

std::optional<FoundLog> newest_log(const fs::path& home, const std::optional<std::string>& user) {
  std::vector<FoundLog> logs;
  for (const auto& folder : candidate_log_folders(home, user)) {
    LogPaths paths = log_paths_in(folder);
    std::optional<LogFileInfo> info = look_at(paths.log);
    if (info && info->regular) logs.push_back(FoundLog{std::move(paths), info->written});
  }
  return newest_of(logs, file_time_now());
}

}  // namespace tracker
