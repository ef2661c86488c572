#pragma once
// The tracker's commands for the web interface: reading the status, the live match, the history and the
// deleted ids; clearing the history, deleting matches, and the match-end alert switch. They run on the
// event-loop thread and reach the tracker state registered with `app`.
//
// Editing commands keep memory and disk in step: a change is made on disk first and only then in memory,
// so an error answered to the page means the history, in memory and on disk, is as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/result.h"
#include "tracker/records.h"

namespace tracker {

// `matches` sorted by `startedAt`, newest first; equal times keep their order.
std::vector<TrackedMatch> newest_first(std::vector<TrackedMatch> matches);

// A copy of the eight status values.
TrackerStatus tracker_status(platform::App& app);

// A copy of the stored live match, or none.
std::optional<LiveMatch> tracker_live(platform::App& app);

// A copy of the history, newest first.
std::vector<TrackedMatch> tracker_matches(platform::App& app);

// The history newest first as its compact JSON list, written from the stored records without copying
// them; none when a record holds text that is not valid UTF-8.
std::optional<std::string> tracker_matches_json(platform::App& app);

// A short text that changes whenever the history does (a match recorded, merged, deleted, cleared or
// loaded) and stays the same otherwise, status changes included: the revision of the change journal.
// A page that holds the history read after a given mark asks `tracker_history_changes` with it.
std::string tracker_history_revision(platform::App& app);

// What changed in the history after the revision `since` that a page holds, as the answer's JSON text:
//   {"revision":R,"reload":false,"added":[...],"updated":[...],"removed":[ids]}
// with R the revision now, the records of matches added or updated meanwhile newest first (as
// `tracker_matches` orders them) and the ids of matches removed. When the history was replaced whole
// since (cleared, loaded) or `since` is unknown or older than the changes kept, the answer is
//   {"revision":R,"reload":true}
// and the page reads the whole list again. A page that read the list after asking for R may be handed
// changes it holds already; applying them again leaves its list as it is.
std::string tracker_history_changes(platform::App& app, std::string_view since);

// The ids listed in the deleted-ids file, ascending by bytes; empty when there is no such file or it
// cannot be read.
std::vector<std::string> tracker_deleted_ids(platform::App& app);

// Removes the history file and the deleted-ids file and empties the history and the known ids, then sends
// the status. Refused while the history is still loading at start-up (it would come back). Fails with the removal error's text when the history file exists and cannot be removed;
// memory and the deleted-ids file are then untouched and no status is sent.
platform::Result<void> tracker_clear(platform::App& app);

// Removes the matches with these ids and answers how many were removed. When any was removed: every
// requested id is added to the deleted-ids file first (written whole, atomically), then the history file
// is rewritten, then memory is changed and the status sent. A failure of either write is answered as
// its error text, and the history stays as it was in memory and on disk (the deleted-ids file is put back
// when the rewrite fails). Nothing is written and nothing is sent when no id matched. Refused while the
// history is still loading at start-up.
platform::Result<uint64_t> tracker_delete_matches(platform::App& app, const std::vector<std::string>& match_ids);

// Sets NOTIFY_MATCH_END at once and stores it in "notify-match-end" ("1" or "0"); write failures are
// ignored (the switch then holds for this run only).
void notify_set_match_end(platform::App& app, bool enabled);

}  // namespace tracker
