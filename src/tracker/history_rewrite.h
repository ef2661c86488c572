#pragma once
// Replacing the history file from memory: after the user deleted or cleared matches, after opponent
// cards were merged into a stored match, and as the repair when the file holds less than memory (an
// append that was lost or failed). A long history is written in slices, so the tracker lock is never
// held for the whole of it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/app.h"
#include "platform/result.h"
#include "tracker/records.h"
#include "tracker/tracker_shared.h"

namespace tracker {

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

// Removes from memory the matches `keep` refuses, notes each in the change journal and sets the
// recorded count; answers how many were removed. Memory only: the file is the caller's. Callers hold
// the tracker lock.
uint64_t remove_matches(TrackerData& d, const KeepFn& keep);

// Rewrites the history file when it holds fewer non-blank lines than memory holds matches (a lost
// append), or when an append failed since the file was last rewritten (its torn piece would pass for a
// line). Takes the tracker lock. With no data folder it books "no data file".
void reconcile_persistence(platform::App& app);

}  // namespace tracker
