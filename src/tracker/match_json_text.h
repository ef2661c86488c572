#pragma once
// The compact JSON text of match records, written straight into a string: the same bytes as the
// record's JSON document would dump (record_json.h), at a fraction of the cost. The whole history goes
// out this way at every page read, tens of megabytes at tens of thousands of matches.

#include <string>
#include <vector>

#include "tracker/records.h"

namespace tracker {

// Appends the compact form of `match` to `out`. False, with `out` as it was, when a text of the record
// is not valid UTF-8 (a strict document dump refuses those too).
bool append_match_json(std::string& out, const TrackedMatch& match);

// Appends `[m0,m1,...]` with the records of `matches` taken at `order` (positions into `matches`).
// False, with `out` as it was, when any record cannot be written.
bool append_match_list_json(std::string& out, const std::vector<TrackedMatch>& matches,
                            const std::vector<size_t>& order);

}  // namespace tracker
