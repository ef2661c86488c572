#pragma once
// The companion windows' commands for the command table: the alert's, the overlay's and the badge's.
// Each reads its arguments as the table's rules say and never fails otherwise.

#include <vector>

#include "platform/command_entry.h"

namespace companion {

// The entries, in table order (presence_open_main stays with the shell, which owns the main window).
std::vector<platform::CommandEntry> command_entries();

}  // namespace companion
