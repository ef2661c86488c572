#include "tracker/log_location.h"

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

// The profiles of a Windows prefix to look in: the given user, Proton's user, then the rest by name.
std::vector<fs::path> prefix_profiles(const fs::path& prefix, const std::optional<std::string>& user) {
  fs::path users = prefix / "drive_c" / "users";
  std::vector<std::string> names;
  if (user && !user->empty()) names.push_back(*user);
  names.push_back(kProtonUser);
  std::vector<std::string> others;
  std::error_code ec;
  for (fs::directory_iterator it(users, ec), end; !ec && it != end; it.increment(ec)) {
    others.push_back(it->path().filename().string());
  }
  std::sort(others.begin(), others.end());
  for (auto& name : others) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  std::vector<fs::path> profiles;
  for (const auto& name : names) profiles.push_back(users / name);
  return profiles;
}

}  // namespace

std::vector<fs::path> candidate_log_folders(const fs::path& home, const std::optional<std::string>& user) {
  std::vector<fs::path> folders;
  folders.push_back(home / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA");
  const fs::path prefixes[] = {
      home / ".wine",
      home / ".steam" / "steam" / "steamapps" / "compatdata" / kSteamAppId / "pfx",
      home / ".local" / "share" / "Steam" / "steamapps" / "compatdata" / kSteamAppId / "pfx",
  };
  for (const auto& prefix : prefixes) {
    for (const auto& profile : prefix_profiles(prefix, user)) folders.push_back(game_folder_in_profile(profile));
  }
  return folders;
}

std::optional<LogPaths> find_log_paths(const std::optional<std::string>& home,
                                       const std::optional<std::string>& user) {
  if (!home) return std::nullopt;
  std::vector<fs::path> folders = candidate_log_folders(*home, user);
  fs::path chosen = folders.front();
  for (const auto& folder : folders) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
      chosen = folder;
      break;
    }
  }
  return LogPaths{chosen, chosen / "Player.log", chosen / "Player-prev.log"};
}

}  // namespace tracker
