#pragma once
// Copying what the parser knows into the shared tracker state: the status values after every poll and
// the live match in play after a chunk changed it. Both run on the tracker thread, between two lines,
// and send their events only after the tracker lock is released.

#include <optional>

#include "platform/app.h"
#include "tracker/records.h"

namespace tracker {

class LogParser;

// Stores the parser's status values and `log_found` into TrackerData, marks the first poll done
// (backfillDone) and sends "tracker:status" when any of those six values changed.
void sync_status(platform::App& app, const LogParser& parser, bool log_found);

// Publishes the playing live match built from the parser's current match. Without a current match it
// carries a newly reported rank into the stored ended live match; otherwise it does nothing.
void sync_live(platform::App& app, const LogParser& parser);

// The playing live match of the parser's current match, or none when no match is in play.
// `now_ms` stands in for a start time the log never gave.
std::optional<LiveMatch> build_playing_live(const LogParser& parser, uint64_t now_ms);

}  // namespace tracker
