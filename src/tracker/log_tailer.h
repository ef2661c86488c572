#pragma once
// Following the game log while it grows: one poll reads what was appended since the last one, in
// bounded chunks, and hands the complete lines to the parser. The tracker thread calls `poll` every
// 1.5 s; tests call it directly.
//
// What the log already held when the program first saw it (at the start, or at the look that found it)
// is backlog: the matches it finishes are recorded like any other, but the player met them long before
// (the log of a session months ago), so they are handed on as such and nothing announces them as just
// ended.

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

// The current log as the tracker found it when it took it (at the start, or when it turned to it
// later), held open from then on: should the game begin a new log before the next poll, what the old
// one held is still read. Move-only.
struct LogAtStart {
  std::filesystem::path path;  // where it was found
  LogFile file;
  uint64_t size = 0;  // its length when the program first saw it; the lines that end within it are backlog
  LogFingerprint fingerprint;  // how it began
};

// The log at `path` as it is now, opened; none when there is no regular file there.
std::optional<LogAtStart> look_at_log(const std::filesystem::path& path);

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
  // that file is the one read first, and lines that end within its first `size` bytes are backlog as
  // long as it is still that file and never shorter; a replaced, rewritten or truncated log holds none.
  LogTailer(std::filesystem::path log, LogParser& parser, TailSinks sinks,
            std::optional<LogAtStart> at_start = std::nullopt);

  // One poll. The file is held open from the first poll that finds it. When the name leads to another
  // file (the game renames its log to Player-prev.log and begins a new one at each start), the file
  // held is first read to its end, its last line too, so a match whose last lines came just before the
  // rename is recorded; then the parser begins the next log (LogParser::begin_next_log: the match in
  // play is put aside until the new log shows whether the game resumes it), the live match is cleared
  // and the new file is read from byte 0 in the same poll, whatever its length. A log rewritten in
  // place (its first bytes changed) or shrunk below the read position starts over the same way, with
  // nothing of the old text left to read. A path that is not a regular file counts as no log, and the file held
  // stays held. A read that fails part-way keeps what it read and parsed; the rest is tried again next
  // poll. Answers whether the log changed: bytes were read, or it was found, replaced or started over.
  bool poll();

  // Before the tracker turns to another log: reads what the file held gained since the last poll and,
  // when it gained nothing, hands its unfinished last line on as a whole one, as at the end of a file
  // (the game writes a line at once, and this one stood for a whole poll). Should the file grow again,
  // the rest of that line, up to its line feed, is not read a second time. Answers whether the file
  // gained bytes: the log is still being written, and turning away from it would leave them behind.
  bool leave();

  // Reads the file held to its end, its unfinished last line too: a file the game no longer writes.
  void finish();

  // The game began more than one log since the file held was read (the tracker followed another log
  // meanwhile): reads the file held to its end, then lets it go as a rotation does (the parser begins
  // the next log, the live match is cleared). The caller reads the logs between; the next poll reads
  // the current one from byte 0.
  void end_held_file();

  // The file held, whose bytes up to offset() were read; none before a poll found one.
  std::optional<FileIdentity> held_file() const;

  // Whether any poll has found the log.
  bool found_log() const { return found_log_; }

  // Bytes of the log read so far.
  uint64_t offset() const { return offset_; }

 private:
  std::filesystem::path log_;  // the game log
  LogParser& parser_;
  TailSinks sinks_;
  uint64_t offset_ = 0;  // bytes of the log already handed to the framer
  std::optional<LogFile> file_;  // the file those bytes came from, held open
  LogFingerprint seen_;  // that file as far as seen: its identity and first bytes
  LineFramer framer_;    // the unfinished last line

  // The log at start, while part of its backlog is unread.
  struct Backlog {
    LogFingerprint fingerprint;
    uint64_t size = 0;
  };
  std::optional<Backlog> backlog_;
  bool found_log_ = false;
  // The unfinished last line was handed on by leave(): what the file gains up to its next line feed
  // is the rest of that line.
  bool last_line_handed_ = false;
  uint64_t starts_ = 0;  // how often reading started over, for poll() to tell a change

  // What handing on one span did.
  struct Handed {
    bool any = false;       // bytes or a last line reached the parser
    bool finished = false;  // a match finished
  };

  // Reads the held file from the read position to `size`, backlog first, and syncs the live match
  // when the lines changed it. With `at_end` the file is complete: its unfinished last line counts too.
  void read_through(uint64_t size, bool at_end);

  // Reads [offset_, to) as far as it can (and, with `at_end`, the last line once all of it was read)
  // and hands on the matches those lines finished, when any reached the parser.
  Handed read_to(uint64_t to, bool from_backlog, bool at_end);

  // The text read so far is gone and the game's next log begins: the parser puts the match in play
  // aside, the live match is cleared and reading starts again at byte 0.
  void start_over();
};

}  // namespace tracker
