#pragma once
// Following the game log while it grows: one poll reads what was appended since the last one, in
// bounded chunks, and hands the complete lines to the parser. The tracker thread calls `poll` every
// 1.5 s; tests call it directly.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tracker/line_framer.h"
#include "tracker/log_reader.h"
#include "tracker/records.h"

namespace tracker {

class LogParser;

// Where a poll's results go. The tracker thread wires them to the history store and the publishers.
struct TailSinks {
  // Every poll that read bytes: the matches they finished (possibly none) and the parser's rank.
  std::function<void(std::vector<TrackedMatch> finished, std::optional<std::string> rank_now)> record_matches;
  // After record_matches, when the parser marked the live view changed or a match finished.
  std::function<void(const LogParser& parser)> sync_live;
  // At the end of every poll: whether the log's metadata could be read.
  std::function<void(const LogParser& parser, bool log_found)> sync_status;
  // The log shrank: the live match is gone.
  std::function<void()> clear_live;
};

class LogTailer {
 public:
  // Follows the file at `log` from its first byte. `parser` must outlive the tailer.
  LogTailer(std::filesystem::path log, LogParser& parser, TailSinks sinks);

  // One poll. A log that is another file than the one read so far (the game writes a new one at each
  // start; told apart by device and inode, whatever its size), or that shrank below the read position,
  // was replaced or truncated: the parser forgets the match in play, the live match is cleared and
  // reading restarts at byte 0 in the same poll. A path that is not a regular file counts as no log. A
  // read that fails part-way keeps what it read and parsed; the rest is tried again next poll.
  void poll();

  // Bytes of the log read so far.
  uint64_t offset() const { return offset_; }

 private:
  std::filesystem::path log_;  // the game log
  LogParser& parser_;
  TailSinks sinks_;
  uint64_t offset_ = 0;  // bytes of the log already handed to the framer
  std::optional<FileIdentity> identity_;  // the file those bytes came from
  LineFramer framer_;    // the unfinished last line
};

}  // namespace tracker
