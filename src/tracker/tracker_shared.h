#pragma once
// The application-wide tracker state: one mutex (the tracker lock) around the tracker's data. Registered
// with the application before the event loop starts; commands, the tracker thread and the clear timers
// take the lock. No event is emitted and no window is touched while it is held.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "tracker/history_journal.h"
#include "tracker/records.h"

namespace tracker {

// What this process last knew the history file to hold, so that a new match is appended and checked
// without reading the whole history again. Trusted only while the file's stamp is still the one taken
// after this process last wrote or read it.
struct HistoryFileState {
  bool known = false;        // the fields below describe the file as it is on disk
  uint64_t device = 0;       // the file's stamp: identity, size and modification time
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  uint64_t lines = 0;        // its non-blank lines
  uint64_t rejected = 0;     // of those, lines the reader refuses (a rewrite keeps them aside first)
};

// Positions in `matches` by the UTC month ("YYYY-MM") of each match's end, so the match-end alert's
// season rate looks at one month of the history instead of all of it.
struct MonthIndex {
  uint64_t revision = ~uint64_t{0};  // the history revision it was built for
  size_t indexed = 0;                // matches [0, indexed) are in it
  std::unordered_map<std::string, std::vector<size_t>> by_month;
};

struct TrackerData {
  TrackerStatus status;                               // the eight status values
  std::vector<TrackedMatch> matches;                  // history, in load/record order
  std::optional<LiveMatch> live;                      // the live match
  std::optional<std::filesystem::path> matches_path;  // <data dir>/tracker-matches.jsonl
  std::optional<std::filesystem::path> deleted_path;  // <data dir>/tracker-deleted.json
  std::set<std::string> known_ids;                    // recorded, loaded or deleted before start-up
  // An append to the history file failed since its last successful rewrite. A failed write can leave a
  // torn piece of the line behind, which a line count would take for the lost record, so the file is
  // rewritten from memory at the next reconcile whatever it holds.
  bool history_needs_repair = false;
  // Grows whenever `matches` changes other than by a match appended at its end (a merge of opponent
  // cards, a deletion, a clear, the load), so a rewrite that wrote part of memory knows to start again.
  uint64_t history_revision = 0;
  // The changes pages ask for: every change of `matches` is noted here by match id (a replacement of
  // the whole history as a rewrite), so a page brings the history it holds up to date without reading
  // it whole.
  HistoryJournal journal;
  // The history file is being read at start-up, outside the tracker lock (at tens of thousands of
  // matches that takes seconds, and pages must keep their answers meanwhile). Edits are refused until
  // it is in memory, since the load would bring back what they removed.
  bool history_loading = false;
  HistoryFileState history_file;
  MonthIndex month_index;
};

// The clear timers of ended live matches, all served by one thread.
struct ClearTimers {
  std::mutex mutex;  // never held while the tracker lock or a publish lock is taken
  std::multimap<uint64_t, std::string> due;  // monotonic deadline (ms) -> match id, in start order
  bool thread_started = false;               // the timer thread runs (it never ends before the app)
  platform::Wakeup wakeup;                   // cuts the timer thread's sleep when a timer is added
};

struct TrackerShared {
  std::mutex lock;  // the tracker lock
  TrackerData data;
  // Held from storing a live match until it was emitted and handed to the overlay, so "tracker:live"
  // events leave in the order the live match changed. Taken before the tracker lock, never while it is
  // held, and never on the event-loop thread (the overlay step may wait for the loop).
  std::mutex live_publish;
  // Held from copying the status until it was emitted, so status events leave in the order the status
  // changed. Taken before the tracker lock, never while it is held.
  std::mutex status_publish;
  ClearTimers clear_timers;
  // Held for the whole of a history rewrite, which lets go of the tracker lock between slices of its
  // work: two rewrites never write the temporary file at once. Taken before the tracker lock.
  std::mutex history_rewrite;
};

}  // namespace tracker
