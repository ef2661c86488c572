#pragma once
// The match history: `TrackerData::matches` behind the tracker lock, mirrored in "tracker-matches.jsonl"
// (one compact TrackedMatch per line, appended per new match, rewritten whole when it must change), and
// the ids of matches deleted by the user in "tracker-deleted.json". A match id seen once is never
// recorded again. Write failures never stop the tracker: they are counted, printed and kept for the
// diagnostic export (history_write_errors.h).
//
// The store's parts, each in a file of its own: the file and what lies beside it (history_file.h), the
// start-up load (history_load.h), the rewrite and its repair (history_rewrite.h), the deleted ids
// (deleted_ids.h) and the match-end alert's text (match_end_alert.h). Here: recording the matches the
// log finished.

#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "tracker/records.h"

namespace tracker {

// Records the matches the log finished (in completion order) and announces each new one: the ended live
// match, its clear timer, "tracker:match", the match-end alert, then "tracker:status". A known id only
// merges more opponent cards into the stored copy. A match whose line cannot be written stays in memory
// and is written by the next reconcile that can. An empty list does nothing at all. Must not be called
// with the tracker lock held. `rank_now` is the parser's current rank text.
//
// Matches `from_backlog` (read from what the logs held when the program started) ended long before
// the player sees them: they are recorded and reach the pages in "tracker:match" with "fromBacklog":
// true, but never become the live match and raise no alert, so a first start over months of logs
// shows no overlay and no alert for any of them.
void record_matches(platform::App& app, std::vector<TrackedMatch> incoming,
                    std::optional<std::string> rank_now, bool from_backlog = false);

}  // namespace tracker
