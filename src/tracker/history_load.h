#pragma once
// Reading the match history at start-up: the deleted ids and every record of "tracker-matches.jsonl"
// into the tracker's data, without ever replacing or losing what cannot be read (see history_file.h).

#include <string>
#include <string_view>
#include <vector>

#include "tracker/records.h"
#include "tracker/tracker_shared.h"

namespace tracker {

// The records of a history file's text, in file order: the text is cut at line feeds (a carriage return
// before one is dropped) and each line read with read_tracked_match. `rejected`, when given, receives
// every non-blank line that the reader refused, unchanged.
std::vector<TrackedMatch> load_matches(std::string_view text, std::vector<std::string>* rejected = nullptr);

// Loads the history into `data` at start-up; the caller holds the tracker lock, or `data` is its own,
// and has stored `matches_path` and `deleted_path`. Deleted ids join `known_ids`; each record of the history file whose
// id is not yet known is appended to `matches` (a second line with the same id, or a deleted id, is
// dropped); `matchesRecorded` is set. A missing or unreadable file gives no records; an unreadable one
// is renamed aside at once, so that no rewrite from memory replaces the records it could not give.
// A history path that is a symbolic link is replaced by its target, which later writes then update. A
// temporary file left by a rewrite that was cut short is removed; a torn last line (a failed append) is
// marked for the next reconcile to mend. The file is read piece by piece: only the records stay in
// memory. Emits nothing.
void load_history(TrackerData& data);

// Moves a history loaded into `loaded` (by `load_history`, without the lock) into `data`, which the
// caller holds the tracker lock of and which has recorded nothing yet, and ends `history_loading`.
void take_loaded_history(TrackerData& data, TrackerData&& loaded);

}  // namespace tracker
