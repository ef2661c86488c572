// Feeds arbitrary bytes to the log parser, one line per line feed, and checks what the parser promises
// after every line: it never throws or crashes, never finishes more than one match per line, keeps the
// three per-game lists of every pending match the same length, and keeps the library counts within
// the deck list. A line of the one byte 0x1E (the record separator, which no game log holds) stands for
// the end of a log: the game's next log begins there, as after a restart of the game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tracker/log_parser.h"

namespace {

class StillClock : public platform::Clock {
 public:
  uint64_t now_unix_ms() override { return 1772395200000ULL; }
  uint64_t monotonic_ms() override { return 0; }
  void sleep_for(std::chrono::nanoseconds) override {}
  bool sleep_for(std::chrono::nanoseconds, platform::Wakeup&) override { return false; }
};

void check(const tracker::LogParser& parser) {
  for (const auto& [id, match] : parser.pending) {
    if (match.on_play.size() != match.mulligans.size() || match.on_play.size() != match.first_land_turn.size()) {
      std::abort();
    }
  }
  const tracker::DeckTracker& deck = parser.deck_tracker;
  if (!deck.remaining.empty() && deck.remaining.size() != deck.deck_counts.size()) std::abort();
  for (const auto& [grp, left] : deck.remaining) {
    auto count = deck.deck_counts.find(grp);
    if (count == deck.deck_counts.end() || left > count->second) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StillClock clock;
  tracker::LogParser parser(clock);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (true) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line == "\x1e") {
      parser.begin_next_log();
    } else if (parser.feed_line(line).size() > 1) {
      std::abort();
    }
    check(parser);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}
