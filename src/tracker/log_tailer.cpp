#include "tracker/log_tailer.h"

#include <algorithm>
#include <utility>

#include "tracker/log_feed.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"

namespace tracker {

std::optional<LogAtStart> look_at_log(const std::filesystem::path& path) {
  std::optional<LogFile> file = LogFile::open(path);
  if (!file) return std::nullopt;
  std::optional<uint64_t> size = file->size();
  if (!size) return std::nullopt;
  LogFingerprint fingerprint{file->identity(), file->head(*size)};
  return LogAtStart{path, std::move(*file), *size, std::move(fingerprint)};
}

LogTailer::LogTailer(std::filesystem::path log, LogParser& parser, TailSinks sinks,
                     std::optional<LogAtStart> at_start)
    : log_(std::move(log)), parser_(parser), sinks_(std::move(sinks)) {
  if (!at_start) return;
  file_ = std::move(at_start->file);
  seen_ = at_start->fingerprint;
  backlog_ = Backlog{std::move(at_start->fingerprint), at_start->size};
}

LogTailer::Handed LogTailer::read_to(uint64_t to, bool from_backlog, bool at_end) {
  std::vector<TrackedMatch> finished;
  auto keep = [&](std::vector<TrackedMatch> matches) {
    for (auto& match : matches) finished.push_back(std::move(match));
  };
  ReadResult read = file_->read(offset_, to, [&](std::string_view bytes) {
    if (last_line_handed_) {
      const size_t line_end = bytes.find('\n');
      if (line_end == std::string_view::npos) return;
      bytes.remove_prefix(line_end + 1);
      last_line_handed_ = false;
    }
    keep(drain_complete_lines(framer_, bytes, parser_));
  });
  offset_ += read.bytes;
  Handed handed;
  handed.any = read.bytes > 0;
  if (at_end && !read.error && framer_.pending_bytes() > 0) {
    keep(finish_last_line(framer_, parser_));
    handed.any = true;
  }
  if (!handed.any) return handed;
  handed.finished = !finished.empty();
  // What the lines before a match told (detailed logs switched on, who plays) goes out ahead of it, so
  // a page never shows the match beside a status from before it.
  if (handed.finished) sinks_.sync_status(parser_, true);
  sinks_.record_matches(std::move(finished), parser_.current_rank, from_backlog);
  return handed;
}

void LogTailer::read_through(uint64_t size, bool at_end) {
  Handed handed;
  auto add = [&](Handed part) {
    handed.any = handed.any || part.any;
    handed.finished = handed.finished || part.finished;
  };
  // The backlog is read up to its end on its own, so a line the game wrote across the start counts
  // as new: it ended after the start.
  if (backlog_ && offset_ < backlog_->size) {
    const uint64_t to = std::min(size, backlog_->size);
    add(read_to(to, true, at_end && to == size));
  }
  if (backlog_ && offset_ >= backlog_->size) backlog_.reset();
  if (!backlog_ && (offset_ < size || at_end)) add(read_to(size, false, at_end));
  if (!handed.any) return;
  bool live_dirty = parser_.live_dirty;
  parser_.live_dirty = false;
  if (live_dirty || handed.finished) sinks_.sync_live(parser_);
}

void LogTailer::start_over() {
  parser_.begin_next_log();
  sinks_.clear_live();
  framer_.clear();
  last_line_handed_ = false;
  offset_ = 0;
  seen_.head.clear();
  ++starts_;
}

std::optional<FileIdentity> LogTailer::held_file() const {
  if (!file_) return std::nullopt;
  return file_->identity();
}

void LogTailer::finish() {
  if (!file_) return;
  if (std::optional<uint64_t> end = file_->size()) read_through(*end, /*at_end=*/true);
}

void LogTailer::end_held_file() {
  if (!file_) return;
  finish();
  file_.reset();
  start_over();
}

bool LogTailer::leave() {
  if (!file_) return false;
  std::optional<uint64_t> end = file_->size();
  if (!end) return false;
  const uint64_t before = offset_;
  if (offset_ < *end) read_through(*end, /*at_end=*/false);
  if (offset_ != before) return true;
  if (framer_.pending_bytes() > 0) {
    read_through(*end, /*at_end=*/true);
    last_line_handed_ = true;
  }
  return false;
}

bool LogTailer::poll() {
  const uint64_t offset_before = offset_;
  const uint64_t starts_before = starts_;
  const bool found_before = found_log_;
  const std::optional<FileIdentity> held_before = held_file();
  auto changed = [&] {
    return offset_ != offset_before || starts_ != starts_before || found_log_ != found_before ||
           held_file() != held_before;
  };
  std::optional<LogFileInfo> info = look_at(log_);
  if (!info || !info->regular) {
    // Missing, unreadable or not a file: the position, the unfinished line and the file held stay, so
    // a file that comes back is compared with the one read so far.
    sinks_.sync_status(parser_, false);
    return false;
  }
  found_log_ = true;
  if (file_ && file_->identity() != info->identity) {
    // The descriptor still reaches the old file, renamed or removed: what the game wrote into it
    // after the last poll, up to its very last line, is read before the new log.
    finish();
    file_.reset();
    start_over();
  }
  if (!file_) {
    file_ = LogFile::open(log_);
    if (!file_) {
      // Found but not readable now (no access, or gone since the look): tried again next poll.
      sinks_.sync_status(parser_, true);
      return changed();
    }
  }
  // The file held is the one read, also when the name moved on between the look and the opening.
  uint64_t size = info->size;
  if (file_->identity() != info->identity) size = file_->size().value_or(0);
  const LogFingerprint now{file_->identity(), file_->head(size)};
  seen_.identity = now.identity;
  // A log emptied under a writer that keeps its place reads as NUL bytes up to where the writer went
  // on: no game log begins with one, and what follows them continues the log read so far.
  const bool emptied_under_writer = !now.head.empty() && now.head.front() == '\0';
  // Rewritten in place, or cut shorter than what was read: the text read so far is no longer there.
  if ((!emptied_under_writer && !same_log(seen_, now)) || size < offset_) start_over();
  // Another file than the one found at start, or that file rewritten or cut shorter, holds nothing of
  // the backlog.
  if (backlog_ && (!same_log(backlog_->fingerprint, now) || size < backlog_->size)) backlog_.reset();
  if (!emptied_under_writer && now.head.size() > seen_.head.size()) seen_.head = now.head;
  if (offset_ < size) read_through(size, /*at_end=*/false);
  sinks_.sync_status(parser_, true);
  return changed();
}

}  // namespace tracker
