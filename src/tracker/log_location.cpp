#include "tracker/log_location.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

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

// The names of the folders directly inside `dir`, sorted, hidden ones left out as a shell's "*" would.
// A folder that cannot be listed has none.
std::vector<std::string> subfolder_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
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

// The game folders of a Wine or Proton prefix: the given user, Proton's user, then the rest by name.
// A prefix without a users folder has no profile to look in.
void add_prefix_profiles(std::vector<fs::path>& out, const fs::path& prefix, const std::optional<std::string>& user) {
  fs::path users = prefix / "drive_c" / "users";
  std::error_code ec;
  if (!fs::is_directory(users, ec)) return;
  std::vector<std::string> names;
  if (user && !user->empty()) names.push_back(*user);
  names.push_back(kProtonUser);
  for (auto& name : subfolder_names(users)) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  for (const auto& name : names) out.push_back(game_folder_in_profile(users / name));
}

// The game folders of a prefix whose users are taken as they come: every user folder by name.
void add_every_profile(std::vector<fs::path>& out, const fs::path& prefix) {
  fs::path users = prefix / "drive_c" / "users";
  for (const auto& name : subfolder_names(users)) out.push_back(game_folder_in_profile(users / name));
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

// When the regular file at `path` was last written; none when there is no regular file there.
std::optional<std::chrono::nanoseconds> log_file_written(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
}

}  // namespace

LogPaths log_paths_in(const fs::path& folder) { return LogPaths{folder, folder / "Player.log", folder / "Player-prev.log"}; }

LogPaths home_log_paths(const fs::path& home) {
  return log_paths_in(home / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA");
}

std::vector<fs::path> candidate_log_folders(const fs::path& home, const std::optional<std::string>& user) {
  std::vector<fs::path> folders;
  folders.push_back(home_log_paths(home).folder);
  for (const PrefixSearch& search : prefix_searches(home)) {
    switch (search.kind) {
      case PrefixKind::kUserFirst:
        add_prefix_profiles(folders, search.path, user);
        break;
      case PrefixKind::kEveryUser:
        add_every_profile(folders, search.path);
        break;
      case PrefixKind::kEveryBottle:
        for (const auto& bottle : subfolder_names(search.path)) add_every_profile(folders, search.path / bottle);
        break;
    }
  }
  return folders;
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

std::optional<FoundLog> newest_log(const fs::path& home, const std::optional<std::string>& user) {
  std::optional<FoundLog> newest;
  for (const auto& folder : candidate_log_folders(home, user)) {
    LogPaths paths = log_paths_in(folder);
    std::optional<std::chrono::nanoseconds> written = log_file_written(paths.log);
    if (written && (!newest || *written > newest->written)) newest = FoundLog{std::move(paths), *written};
  }
  return newest;
}

}  // namespace tracker
