#pragma once
// The text of the match-end alert: the result against whom, the season rate of the deck played and the
// rank. The season rate looks at one month of the history through an index kept beside it, so the
// alert of a long history costs what the alert of a short one does.

#include <string>
#include <vector>

#include "tracker/records.h"
#include "tracker/tracker_shared.h"

namespace tracker {

// The body of the match-end alert for `match`, given the history with `match` already in it:
// "{Win|Loss|Draw|Match ended} vs {opponent}", then " · {p}% this season" (wins of the month with the
// same deck) and " · {rank}" when those are known.
std::string match_end_alert_body(const TrackedMatch& match, const std::vector<TrackedMatch>& matches);

// The same body for a match just appended to `data.matches`, looking only at the matches of its month
// through an index kept in `data` (the caller holds the tracker lock).
std::string alert_body_by_month(TrackerData& data, const TrackedMatch& match);

// Brings `data.month_index` up to date with `data.matches`: rebuilt after any change other than appends,
// extended by the matches appended since. The caller holds the tracker lock, or `data` is its own.
void update_month_index(TrackerData& data);

}  // namespace tracker
