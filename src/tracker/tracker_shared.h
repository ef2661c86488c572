#pragma once
// The application-wide tracker state: one mutex (the tracker lock) around the tracker's data. Registered
// with the application before the event loop starts; commands, the tracker thread and the clear timers
// take the lock. No event is emitted and no window is touched while it is held.

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tracker/records.h"

namespace tracker {

struct TrackerData {
  TrackerStatus status;                               // the eight status values
  std::vector<TrackedMatch> matches;                  // history, in load/record order
  std::optional<LiveMatch> live;                      // the live match
  std::optional<std::filesystem::path> matches_path;  // <data dir>/tracker-matches.jsonl
  std::optional<std::filesystem::path> deleted_path;  // <data dir>/tracker-deleted.json
  std::set<std::string> known_ids;                    // recorded, loaded or deleted before start-up
};

struct TrackerShared {
  std::mutex lock;  // the tracker lock
  TrackerData data;
};

}  // namespace tracker
