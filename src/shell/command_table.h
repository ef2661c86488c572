#pragma once
// The table of the program's own commands offered to the pages. Names match exactly (whole name, case
// kept); a call whose arguments cannot be read is rejected before the command runs, so nothing changes.

#include <optional>
#include <string>
#include <vector>

#include "platform/command_entry.h"
#include "platform/runtime.h"

namespace shell {

// The companion windows' entries, then the shell's, then the tracker's.
const std::vector<platform::CommandEntry>& command_table();

// The command handler: none when `call.name` is not in the table (the framework then answers "Command
// {} not found"), else the reply as JSON text or the rejection text.
std::optional<platform::Result<std::string>> handle_command(platform::App& app,
                                                            const platform::CommandCall& call);

}  // namespace shell
