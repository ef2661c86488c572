#include "tracker/iso_date.h"

#include <cstdio>

namespace tracker {
namespace {

constexpr uint64_t kMsPerDay = 86'400'000;

}  // namespace

std::string iso_date(uint64_t ms) {
  // Days since 1970-01-01 to a civil date by 400-year eras (146097 days each), which gives the same
  // answer as walking the years and months one by one, in constant time for any u64.
  const uint64_t days = ms / kMsPerDay;           // at most ~2.1e11
  const uint64_t z = days + 719'468;              // days since 0000-03-01
  const uint64_t era = z / 146'097;
  const uint64_t doe = z - era * 146'097;                                     // [0, 146096]
  const uint64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);               // [0, 365]
  const uint64_t mp = (5 * doy + 2) / 153;                                    // [0, 11], March first
  const uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

  char buf[48];
  std::snprintf(buf, sizeof buf, "%04llu-%02llu-%02llu", static_cast<unsigned long long>(year),
                static_cast<unsigned long long>(month), static_cast<unsigned long long>(day));
  return buf;
}

}  // namespace tracker
