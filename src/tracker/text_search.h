#pragma once
// Finding marker text in raw log lines. Every line is searched for several markers before anything is
// parsed, most of them absent, so the search runs at memory speed: blocks of the line are compared with
// two bytes of the marker at once, and only the places where both match are compared in full.

#include <cstddef>
#include <string_view>

namespace tracker {

// The position of the first occurrence of `needle` in `text` at or after `from`, or npos. An empty
// needle is found at `from` (when `from` lies inside the text or at its end).
size_t find_bytes(std::string_view text, std::string_view needle, size_t from = 0);

}  // namespace tracker
