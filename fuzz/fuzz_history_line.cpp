// Feeds arbitrary bytes to the history line reader. Its quick road for lines as the program writes them
// must agree with the whole-document reader. A line must either be rejected or read into a match
// whose compact form (the same bytes as its JSON document dumps) reads back to the same match and
// writes the same text again; nothing may crash, hang or overflow the stack, however the line is nested.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "tracker/history_line_quick.h"
#include "tracker/history_load.h"
#include "tracker/record_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  auto match = tracker::read_tracked_match(line);
  // The quick road answers only what the document reader answers, and the same match.
  auto in_full = tracker::read_tracked_match_document(line);
  if (auto quick = tracker::read_tracked_match_quickly(line)) {
    if (!in_full.ok() || !(*in_full == *quick)) std::abort();
  }
  if (match.ok() != in_full.ok()) std::abort();
  if (match.ok()) {
    auto text = tracker::to_json(*match);
    if (!text.ok()) std::abort();  // the reader only lets valid UTF-8 in
    // The direct writer and the document dump agree byte for byte.
    auto dumped = platform::dump_compact(tracker::to_json_value(*match));
    if (!dumped.ok() || *dumped != *text) std::abort();
    auto again = tracker::read_tracked_match(*text);
    if (!again.ok() || !(*again == *match)) std::abort();
    auto text_again = tracker::to_json(*again);
    if (!text_again.ok() || *text_again != *text) std::abort();
  }
  // The same bytes as a whole history file: every line is read or rejected on its own.
  std::vector<std::string> rejected;
  auto matches = tracker::load_matches(line, &rejected);
  if (match.ok() && line.find('\n') == std::string_view::npos && matches.size() != 1) std::abort();
  return 0;
}
