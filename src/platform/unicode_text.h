#pragma once
// Text helpers for UTF-8 strings typed by people or read from files: decoding into Unicode scalar values
// and back, validity, the Unicode White_Space property and trimming by it, and case folding. No input
// makes these helpers fail: invalid bytes are never white space and are kept as they were.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The scalar values of `text`; every byte that does not start a valid sequence gives U+FFFD.
std::vector<char32_t> utf8_decode(std::string_view text);

// `chars` as UTF-8.
std::string utf8_encode(const std::vector<char32_t>& chars);

// Whether the bytes are valid UTF-8 as they stand (no overlong forms, surrogates or values above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Whether `c` has the Unicode White_Space property (ASCII blanks, NEL, NBSP, the U+2000 spaces, ...).
bool is_unicode_space(char32_t c);

// `s` without leading (or trailing, or both) Unicode white space; the view points into `s`. Trimming
// stops at the first byte that is not part of a valid sequence.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim(std::string_view s);

// `c` lower-cased when it is an ASCII capital; every other byte unchanged.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// A copy with the ASCII letters lower-cased; other bytes unchanged.
std::string ascii_lower(std::string_view s);
// Whether `a` and `b` are equal when ASCII letters are compared without case; other bytes must match.
bool ascii_iequals(std::string_view a, std::string_view b);

// `text` in lower case, for comparing names the way case-insensitive file systems do: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic capitals are folded; other characters are kept. Invalid bytes
// come back as U+FFFD.
std::string fold_case(std::string_view text);

}  // namespace platform
