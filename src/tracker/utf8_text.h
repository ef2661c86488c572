#pragma once
// Small UTF-8 text helpers for names typed by people: decoding into Unicode scalar values, the Unicode
// White_Space property, and trimming by it. Invalid UTF-8 bytes decode as U+FFFD so that no input can
// make these helpers fail.

#include <string>
#include <string_view>
#include <vector>

namespace tracker {

// The scalar values of `text`; every byte that does not start a valid sequence gives U+FFFD.
std::vector<char32_t> utf8_decode(std::string_view text);

// `chars` as UTF-8.
std::string utf8_encode(const std::vector<char32_t>& chars);

// Whether `c` has the Unicode White_Space property (ASCII blanks, NEL, NBSP, the U+2000 spaces, ...).
bool is_unicode_space(char32_t c);

// `text` in lower case, for comparing names the way case-insensitive file systems do: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals are folded; other characters are kept.
std::string fold_case(std::string_view text);

// `text` without Unicode white space at either end.
std::string trim_unicode_space(std::string_view text);

}  // namespace tracker
