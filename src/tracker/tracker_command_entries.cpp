#include "tracker/tracker_command_entries.h"

namespace tracker {

std::vector<shell::CommandEntry> command_entries() { return {}; }

}  // namespace tracker
