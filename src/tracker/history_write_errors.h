#pragma once
// What went wrong writing the history since start-up: write failures never stop the tracker, so they are
// counted, printed and kept here for the status answer and the diagnostic export.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tracker {

// History write failures since start-up.
extern std::atomic<uint64_t> WRITE_ERRORS;
// Successful repair rewrites (the file held fewer records than memory).
extern std::atomic<uint64_t> PERSIST_REPAIRS;

// The latest write failure as "{label}: {error}", behind its own mutex. Lock order: the tracker lock
// first, then this mutex.
struct LastWriteError {
  std::mutex mutex;
  std::optional<std::string> text;
};
extern LastWriteError LAST_WRITE_ERROR;

// A copy of LAST_WRITE_ERROR's text, taken under its mutex.
std::optional<std::string> last_write_error();
// Zeroes both counters and forgets the last error (tests).
void reset_write_errors();

// Books one write failure: counts it, prints "[tracker] MATCH NOT SAVED — {label}: {error}" and keeps
// the text in LAST_WRITE_ERROR. Called with the tracker lock held or not.
void note_write_error(std::string_view label, std::string_view error);

}  // namespace tracker
