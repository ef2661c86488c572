#include "tracker/log_feed.h"

#include <utility>

#include "platform/diagnostics.h"
#include "tracker/history_store.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"

namespace tracker {
namespace {

// Feeds one line, keeping what it finished. The parser is built never to throw; should it still,
// the line is dropped and the tracker reads on, because nothing in a log may stop it.
void feed_one(LogParser& parser, std::string_view line, std::vector<TrackedMatch>& out) {
  try {
    std::vector<TrackedMatch> finished = parser.feed_line(line);
    for (auto& match : finished) out.push_back(std::move(match));
  } catch (const platform::Panic&) {
    throw;
  } catch (const platform::ThreadCancelled&) {
    throw;
  } catch (const std::exception& e) {
    platform::diag(std::string("[tracker] log line skipped: ") + e.what());
  } catch (...) {
    platform::diag("[tracker] log line skipped: unknown failure");
  }
}

}  // namespace

std::vector<TrackedMatch> drain_complete_lines(LineFramer& framer, std::string_view bytes, LogParser& parser) {
  std::vector<TrackedMatch> finished;
  framer.push(bytes, [&](std::string_view line) { feed_one(parser, line, finished); });
  return finished;
}

std::vector<TrackedMatch> finish_last_line(LineFramer& framer, LogParser& parser) {
  std::vector<TrackedMatch> finished;
  framer.finish([&](std::string_view line) { feed_one(parser, line, finished); });
  return finished;
}

FileFeed feed_file(const std::filesystem::path& path, LogParser& parser) {
  FileFeed feed;
  LineFramer framer;
  auto on_line = [&](std::string_view line) { feed_one(parser, line, feed.matches); };
  ReadResult read = read_whole(path, [&](std::string_view bytes) { framer.push(bytes, on_line); });
  feed.bytes = read.bytes;
  feed.error = std::move(read.error);
  // The file's last line counts even without a line feed; after a failed read the tail is only a
  // fragment of a line and is left out.
  if (!feed.error) framer.finish(on_line);
  return feed;
}

void backfill_file(platform::App& app, LogParser& parser, const std::filesystem::path& path) {
  FileFeed feed = feed_file(path, parser);
  if (feed.bytes == 0) return;
  record_matches(app, std::move(feed.matches), parser.current_rank, /*from_backlog=*/true);
}

}  // namespace tracker
