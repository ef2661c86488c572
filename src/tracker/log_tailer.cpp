#include "tracker/log_tailer.h"

#include <utility>

#include "tracker/log_feed.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"

namespace tracker {

LogTailer::LogTailer(std::filesystem::path log, LogParser& parser, TailSinks sinks)
    : log_(std::move(log)), parser_(parser), sinks_(std::move(sinks)) {}

void LogTailer::poll() {
  std::optional<LogFileInfo> info = look_at(log_);
  if (!info || !info->regular) {
    // Missing, unreadable or not a file: the position and the unfinished line stay, so a file that
    // comes back is compared with the one read so far.
    sinks_.sync_status(parser_, false);
    return;
  }
  const uint64_t size = info->size;
  const bool another_file = identity_ && *identity_ != info->identity;
  if (another_file || size < offset_) {
    parser_.reset_session();
    sinks_.clear_live();
    framer_.clear();
    offset_ = 0;
  }
  identity_ = info->identity;
  if (offset_ < size) {
    std::vector<TrackedMatch> finished;
    ReadResult read = read_span(
        log_, offset_, size,
        [&](std::string_view bytes) {
          std::vector<TrackedMatch> matches = drain_complete_lines(framer_, bytes, parser_);
          for (auto& match : matches) finished.push_back(std::move(match));
        },
        identity_);
    if (read.bytes > 0) {
      offset_ += read.bytes;
      bool live_dirty = parser_.live_dirty;
      parser_.live_dirty = false;
      bool any_finished = !finished.empty();
      sinks_.record_matches(std::move(finished), parser_.current_rank);
      if (live_dirty || any_finished) sinks_.sync_live(parser_);
    }
  }
  sinks_.sync_status(parser_, true);
}

}  // namespace tracker
