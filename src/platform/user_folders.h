#pragma once
// The user's base folders as the XDG base-directory rules give them.

#include <filesystem>
#include <optional>

namespace platform {

// $<variable> when it names an absolute folder (a relative one is ignored, as the rules say), else
// $HOME/<fallback> when $HOME is absolute; none without either. `xdg_user_folder("XDG_DATA_HOME",
// ".local/share")` is the data home that the application's data folder lies in.
std::optional<std::filesystem::path> xdg_user_folder(const char* variable, const char* fallback);

}  // namespace platform
