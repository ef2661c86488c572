#pragma once
// A quick reader of history lines as this program writes them, for loading long histories: several
// times faster than the document reader of record_json.h. It only ever answers a match that the
// document reader would answer too, field for field; anything it is not sure of (a refusal, a key
// given twice, escapes written as \u, deep nesting, a line not starting with '{', a very long line)
// it leaves to that reader by answering none.

#include <optional>
#include <string_view>

#include "tracker/records.h"

namespace tracker {

std::optional<TrackedMatch> read_tracked_match_quickly(std::string_view line);

}  // namespace tracker
