/*
 * Keeps the tally of history write failures and repairs, with the latest failure's text. The
 * counters are atomics and need no lock, while the text is touched only under its own mutex.
 */
#include "tracker/history_write_errors.h"

#include <utility>

#include "platform/diagnostics.h"

namespace tracker {

std::atomic<uint64_t> WRITE_ERRORS{0};
std::atomic<uint64_t> PERSIST_REPAIRS{0};
LastWriteError LAST_WRITE_ERROR;

std::optional<std::string> last_write_error() {
  std::lock_guard<std::mutex> lock(LAST_WRITE_ERROR.mutex);
  return LAST_WRITE_ERROR.text;
}

void reset_write_errors() {
  WRITE_ERRORS = 0;
  PERSIST_REPAIRS = 0;
  std::lock_guard<std::mutex> lock(LAST_WRITE_ERROR.mutex);
  LAST_WRITE_ERROR.text.reset();
}

void note_write_error(std::string_view label, std::string_view error) {
  WRITE_ERRORS.fetch_add(1);
  std::string text = std::string(label) + ": " + std::string(error);
  platform::diag("[tracker] MATCH NOT SAVED — " + text);
  // Locked only after the text is built and printed, so readers never wait for the printing.
  std::lock_guard<std::mutex> lock(LAST_WRITE_ERROR.mutex);
  LAST_WRITE_ERROR.text = std::move(text);
}

}  // namespace tracker
