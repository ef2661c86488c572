#pragma once
// Calendar dates of Unix milliseconds, as the exports name their files and the match-end alert groups
// matches by month.

#include <cstdint>
#include <string>

namespace tracker {

// The UTC calendar date of `ms` (proleptic Gregorian): year zero-padded to at least four digits, month
// and day to two, joined by hyphens. 0 gives "1970-01-01". Defined for every u64.
std::string iso_date(uint64_t ms);

}  // namespace tracker
