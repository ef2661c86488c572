#pragma once
// Whether the running executable is a copy installed by a package (or `cmake --install`) rather than a
// program run from its build folder. An installed copy comes with its menu entry, which also makes it
// the desktop's handler of the program's links, and is updated by whoever installed it.

#include <filesystem>
#include <string>

namespace platform::plugins {

// True when `executable` (symbolic links followed) lies in "<prefix>/bin" and
// "<prefix>/share/applications/<identifier>.desktop" exists: the layout an install gives, with the
// entry the install put beside it. False for anything else, also when the path cannot be resolved.
bool is_installed_program(const std::filesystem::path& executable, const std::string& identifier);

}  // namespace platform::plugins
