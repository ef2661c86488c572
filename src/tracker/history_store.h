#pragma once
// The match history: `TrackerData::matches` behind the tracker lock, mirrored in "tracker-matches.jsonl"
// (one compact TrackedMatch per line, appended per new match, rewritten whole when it must change), and
// the ids of matches deleted by the user in "tracker-deleted.json" (a compact JSON array of ids,
// ascending). A match id seen once is never recorded again. Write failures never stop the tracker: they
// are counted, printed and kept for the diagnostic export.
//
// Lines of the history file that the reader rejects are never lost: before a rewrite drops them they
// are appended to "tracker-matches.rejected.jsonl" beside it, and a history file that exists but cannot
// be read is renamed to "tracker-matches.jsonl.unreadable-<unix ms>" instead of being replaced.

#include <atomic>
#include <functional>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/result.h"
#include "tracker/records.h"
#include "tracker/tracker_shared.h"

namespace tracker {

// History write failures since start-up.
extern std::atomic<uint64_t> WRITE_ERRORS;
// Successful repair rewrites (the file held fewer records than memory).
extern std::atomic<uint64_t> PERSIST_REPAIRS;

// The latest write failure as "{label}: {error}", behind its own mutex. Lock order: the tracker lock
// first, then this mutex.
struct LastWriteError {
  std::mutex mutex;
  std::optional<std::string> text;
};
extern LastWriteError LAST_WRITE_ERROR;

// A copy of LAST_WRITE_ERROR's text, taken under its mutex.
std::optional<std::string> last_write_error();
// Zeroes both counters and forgets the last error (tests).
void reset_write_errors();

// Books one write failure: counts it, prints "[tracker] MATCH NOT SAVED — {label}: {error}" and keeps
// the text in LAST_WRITE_ERROR. Called with the tracker lock held or not.
void note_write_error(std::string_view label, std::string_view error);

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

// Records the matches the log finished (in completion order) and announces each new one: the ended live
// match, its clear timer, "tracker:match", the match-end alert, then "tracker:status". A known id only
// merges more opponent cards into the stored copy. An empty list does nothing at all. Must not be called
// with the tracker lock held. `rank_now` is the parser's current rank text.
void record_matches(platform::App& app, std::vector<TrackedMatch> incoming,
                    std::optional<std::string> rank_now);

// Replaces the file at `path` with `matches` (compact line each, through "<path>.tmp" renamed over it;
// the folder is created when missing). Lines of the old file that the reader rejects are first appended
// to the rejected-lines file beside it; an old file that cannot be read is first renamed aside. When
// either of those cannot be done the old file stays as it is and the error is returned. Callers hold
// the tracker lock.
platform::Result<void> rewrite_matches(const std::filesystem::path& path,
                                       const std::vector<TrackedMatch>& matches);

// Chooses the matches a rewrite keeps (all when empty).
using KeepFn = std::function<bool(const TrackedMatch&)>;

// Rewrites the history file from memory, keeping the matches `keep` accepts, without holding the tracker
// lock for the whole work: the caller holds it through `lock`, which is let go between slices of a few
// milliseconds and held again when this returns. Matches appended meanwhile are written too; any other
// change to memory meanwhile starts the file again. On success the matches `keep` refused are removed
// from memory (answered: how many) and the file holds exactly memory; on failure memory is unchanged and
// the old file stays. Rewrites take turns; the turn is taken before the tracker lock.
platform::Result<uint64_t> rewrite_history(TrackerShared& shared, std::unique_lock<std::mutex>& lock,
                                           const KeepFn& keep = {});

// Rewrites the history file when it holds fewer non-blank lines than memory holds matches (a lost
// append), or when an append failed since the file was last rewritten (its torn piece would pass for a
// line). Takes the tracker lock. With no data folder it books "no data file".
void reconcile_persistence(platform::App& app);

// The ids in a deleted-ids file; a missing or unreadable file, or one that is not a JSON array of
// strings, gives the empty set.
std::set<std::string> load_deleted(const std::filesystem::path& path);

// Adds `ids` to the deleted-ids file at `path`, written atomically as a compact array ascending by bytes
// (the folder is created when missing). A missing file starts empty; a file that exists but cannot be
// read, or does not hold a JSON array of strings, is refused and left untouched (the error says why),
// so ids the user deleted earlier are never thrown away.
platform::Result<void> add_deleted_ids(const std::filesystem::path& path, const std::set<std::string>& ids);

// The body of the match-end alert for `match`, given the history with `match` already in it:
// "{Win|Loss|Draw|Match ended} vs {opponent}", then " · {p}% this season" (wins of the month with the
// same deck) and " · {rank}" when those are known.
std::string match_end_alert_body(const TrackedMatch& match, const std::vector<TrackedMatch>& matches);

// The same body for a match just appended to `data.matches`, looking only at the matches of its month
// through an index kept in `data` (the caller holds the tracker lock).
std::string alert_body_by_month(TrackerData& data, const TrackedMatch& match);

}  // namespace tracker
