#pragma once
// Following the game log while it grows: one poll reads what was appended since the last one, in
// bounded chunks, and hands the complete lines to the parser. The tracker thread calls `poll` every
// 1.5 s; tests call it directly.
//
// What the log already held when the program started is backlog: the matches it finishes are recorded
// like any other, but the player met them long before (the log of a session months ago), so they are
// handed on as such and nothing announces them as just ended.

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

// The current log as the program found it at start: which file, and how long it was.
struct LogAtStart {
  FileIdentity identity;
  uint64_t size = 0;
};

// Where a poll's results go. The tracker thread wires them to the history store and the publishers.
struct TailSinks {
  // Every poll that read bytes: the matches they finished (possibly none), the parser's rank, and
  // whether those lines were backlog. A poll that crosses the end of the backlog calls it twice, once
  // for each side.
  std::function<void(std::vector<TrackedMatch> finished, std::optional<std::string> rank_now, bool from_backlog)>
      record_matches;
  // After record_matches, when the parser marked the live view changed or a match finished.
  std::function<void(const LogParser& parser)> sync_live;
  // At the end of every poll: whether the log's metadata could be read.
  std::function<void(const LogParser& parser, bool log_found)> sync_status;
  // The log shrank: the live match is gone.
  std::function<void()> clear_live;
};

class LogTailer {
 public:
  // Follows the file at `log` from its first byte. `parser` must outlive the tailer. With `at_start`,
  // lines that end within its first `size` bytes are backlog as long as the log is still that file and
  // never shorter; a replaced or truncated log holds none.
  LogTailer(std::filesystem::path log, LogParser& parser, TailSinks sinks,
            std::optional<LogAtStart> at_start = std::nullopt);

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
  std::optional<LogAtStart> backlog_;  // the log at start, while part of its backlog is unread

  // Reads [offset_, to) as far as it can and hands on the matches those bytes finished, when it read
  // any; answers whether it finished a match.
  bool read_to(uint64_t to, bool from_backlog);
};

}  // namespace tracker
