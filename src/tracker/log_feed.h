#pragma once
// Feeding log bytes to the parser: framing into lines, decoding, and collecting the matches the parser
// finishes. Nothing in a log line can stop the tracker: a line that makes the parser throw is dropped
// with one diagnostic line and the next line is read as usual.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "tracker/line_framer.h"
#include "tracker/records.h"

namespace tracker {

class LogParser;

// Hands `bytes` to `framer` and every line they complete to `parser`, in order. Answers the matches
// the parser finished, in the order it finished them. An unfinished line stays in `framer`.
std::vector<TrackedMatch> drain_complete_lines(LineFramer& framer, std::string_view bytes, LogParser& parser);

// End of a file: hands the unfinished line left in `framer`, when there is one, to `parser` as the
// file's last line. Answers the match it finished, if any.
std::vector<TrackedMatch> finish_last_line(LineFramer& framer, LogParser& parser);

// What parsing one whole file gave.
struct FileFeed {
  std::vector<TrackedMatch> matches;  // finished matches, in order
  uint64_t bytes = 0;                 // bytes read and parsed
  std::optional<std::string> error;   // why reading stopped short (what was read is still parsed)
};

// Reads the file at `path` from start to end in bounded chunks and parses every line, the last one
// too when no line feed ends it. Does not record anything; the benchmark drives the parser with it.
FileFeed feed_file(const std::filesystem::path& path, LogParser& parser);

// Parses the whole file (feed_file) and records the matches it finished with the parser's current
// rank (tracker::record_matches), as backlog: the file is the log of a session that ended before this
// start. A file that cannot be opened records nothing.
void backfill_file(platform::App& app, LogParser& parser, const std::filesystem::path& path);

}  // namespace tracker
