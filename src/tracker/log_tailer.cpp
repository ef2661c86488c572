#include "tracker/log_tailer.h"

#include <utility>

#include "tracker/log_feed.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"

namespace tracker {

LogTailer::LogTailer(std::filesystem::path log, LogParser& parser, TailSinks sinks,
                     std::optional<LogAtStart> at_start)
    : log_(std::move(log)), parser_(parser), sinks_(std::move(sinks)), backlog_(at_start) {}

bool LogTailer::read_to(uint64_t to, bool from_backlog) {
  std::vector<TrackedMatch> finished;
  ReadResult read = read_span(
      log_, offset_, to,
      [&](std::string_view bytes) {
        std::vector<TrackedMatch> matches = drain_complete_lines(framer_, bytes, parser_);
        for (auto& match : matches) finished.push_back(std::move(match));
      },
      identity_);
  if (read.bytes == 0) return false;
  offset_ += read.bytes;
  const bool any_finished = !finished.empty();
  // What the lines before a match told (detailed logs switched on, who plays) goes out ahead of it, so
  // a page never shows the match beside a status from before it.
  if (any_finished) sinks_.sync_status(parser_, true);
  sinks_.record_matches(std::move(finished), parser_.current_rank, from_backlog);
  return any_finished;
}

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
  // Another file than the one found at start, or that file cut shorter, holds nothing of the backlog.
  if (backlog_ && (backlog_->identity != info->identity || size < backlog_->size)) backlog_.reset();
  identity_ = info->identity;
  if (offset_ < size) {
    const uint64_t before = offset_;
    bool any_finished = false;
    // The backlog is read up to its end on its own, so a line the game wrote across the start counts
    // as new: it ended after the start.
    if (backlog_ && offset_ < backlog_->size) any_finished = read_to(backlog_->size, true);
    if (backlog_ && offset_ >= backlog_->size) backlog_.reset();
    if (!backlog_ && offset_ < size) any_finished = read_to(size, false) || any_finished;
    if (offset_ > before) {
      bool live_dirty = parser_.live_dirty;
      parser_.live_dirty = false;
      if (live_dirty || any_finished) sinks_.sync_live(parser_);
    }
  }
  sinks_.sync_status(parser_, true);
}

}  // namespace tracker
