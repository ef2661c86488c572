#pragma once
// Finding marker text in raw log lines. Every line is searched for several markers before anything is
// parsed, most of them absent, so the search runs at memory speed: blocks of the line are compared with
// two of the marker's bytes at once, and only the places where both match are compared in full.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tracker {

// Share of each printable ASCII byte in a recorded detailed log, per mille (space first). JSON keys,
// type names and numbers make blanks, quotes, commas, digits and lower-case vowels common and most
// capitals rare.
inline constexpr unsigned char kPrintableShare[95] = {
    92, 0,  89, 0,  0,  0, 0, 0,  0, 0,  0,  0,  56, 2,  0,  1,  28, 31, 16, 14, 21, 10, 8, 18,
    7,  5,  34, 0,  0,  0, 0, 0,  0, 1,  1,  5,  1,  2,  1,  5,  1,  18, 0,  1,  2,  5,  1, 2,
    4,  1,  3,  8,  10, 1, 4, 0,  1, 1,  2,  8,  0,  8,  0,  11, 0,  38, 12, 15, 28, 69, 5, 9,
    3,  35, 3,  1,  16, 8, 29, 21, 18, 1, 21, 27, 44, 9,  7,  2,  0,  23, 3,  7,  0,  7,  0};

// A needle with the two positions a search compares block-wise: its two rarest bytes in log text, the
// earlier first. Markers are keys in quotes, and JSON is full of quotes and lower-case letters; a pair
// of rare bytes at the marker's distance almost never matches by chance, so the full comparison of a
// candidate (a mispredicted branch and a library call) almost never runs in vain. The parser's markers
// are built at compile time, so a search spends nothing on choosing.
class Needle {
 public:
  constexpr explicit Needle(std::string_view text) : text_(text) {
    if (text.size() < 2) return;
    size_t rarest = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (share_of(text[i]) < share_of(text[rarest])) rarest = i;
    }
    size_t next = rarest == 0 ? 1 : 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i != rarest && share_of(text[i]) < share_of(text[next])) next = i;
    }
    first_ = rarest < next ? rarest : next;
    second_ = rarest < next ? next : rarest;
  }

  constexpr std::string_view text() const { return text_; }
  constexpr size_t size() const { return text_.size(); }
  constexpr size_t first_probe() const { return first_; }    // below second_probe(), for two bytes or more
  constexpr size_t second_probe() const { return second_; }

 private:
  static constexpr unsigned share_of(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) return 0;  // control bytes and the bytes of other characters
    return kPrintableShare[byte - 32];
  }

  std::string_view text_;
  size_t first_ = 0;
  size_t second_ = 0;
};

// The position of the first occurrence of `needle` in `text` at or after `from`, or npos. An empty
// needle is found at `from` (when `from` lies inside the text or at its end).
size_t find_bytes(std::string_view text, const Needle& needle, size_t from = 0);

// The same for a needle known only at run time (its probe bytes are chosen on each call).
inline size_t find_bytes(std::string_view text, std::string_view needle, size_t from = 0) {
  return find_bytes(text, Needle(needle), from);
}

// One way of searching, as find_bytes picks it for the processor: the first occurrence of the needle
// (at least two bytes, no longer than the text) in the text of the given length, or null.
using SearchFn = const char* (*)(const char* text, size_t length, const Needle& needle);

// Every way this processor can run, the plain one first, so each can be checked against the others.
std::vector<SearchFn> search_kinds_supported();

// find_bytes with the given way of searching.
size_t find_bytes_with(SearchFn search, std::string_view text, std::string_view needle, size_t from = 0);

}  // namespace tracker
