#pragma once
// The tracker's entries of the command table: tracker_status, tracker_live, tracker_matches,
// tracker_history_revision, tracker_history_changes, tracker_deleted_ids, tracker_clear, tracker_delete_matches,
// notify_set_match_end, tracker_export_csv, tracker_export_decklists, tracker_export_diagnostic.

#include <vector>

#include "platform/command_entry.h"

namespace tracker {

std::vector<platform::CommandEntry> command_entries();

}  // namespace tracker
