/*
 * Converts between UTF-8 and code points, and offers trimming, ASCII comparison and case folding.
 * One strict decoder serves both decoding and trimming, so they agree on what a valid sequence is;
 * decoding replaces invalid bytes, while trimming stops at them. The trimming functions answer
 * views into the caller's text, which must outlive them.
 */
#include "platform/unicode_text.h"

#include <simdjson.h>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the sequence that starts with `lead`, or 0 when `lead` cannot start one.
size_t sequence_length(unsigned char lead) {
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 and up would lie beyond
  // U+10FFFF, so they answer 0 like continuation bytes.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the sequence at `s[i]` into `c`; answers its length, 0 when no valid sequence starts there.
size_t decode_at(std::string_view s, size_t i, char32_t& c) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const size_t len = sequence_length(lead);
  if (len == 1) {
    c = lead;
    return 1;
  }
  if (len == 0 || i + len > s.size()) return 0;
  // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
  // C3 A9 that gives 3, then (3 << 6) | 0x29 = 0xE9.
  c = lead & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not scalar values.
  const bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
  if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return len;
}

// Start of the (possible) sequence that ends just before `end`.
size_t sequence_start(std::string_view s, size_t end) {
  // `end` must be above 0. Steps back over at most three continuation bytes, the most a sequence
  // can have; the caller checks that the result decodes.
  size_t i = end - 1;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
  if (c == 0x178) return 0xFF;                                // Y with diaeresis
  // Tested before the pair rule below, which would turn 0x130 into 0x131, the dotless i.
  if (c == 0x130) return U'i';                                // capital I with dot above
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek capitals
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;                // Cyrillic capitals
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

}  // namespace

std::vector<char32_t> utf8_decode(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    const size_t len = decode_at(text, i, c);
    if (len == 0) {
      out.push_back(kReplacement);
      // Skips one byte only, so decoding picks up again at the next valid sequence: E2 82 41 gives
      // two replacements and "A".
      ++i;
    } else {
      out.push_back(c);
      i += len;
    }
  }
  return out;
}

std::string utf8_encode(const std::vector<char32_t>& chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// simdjson's validator: most log lines pass through here, and they are nearly always valid.
bool is_valid_utf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The zero-width space, 0x200B, lies just outside this range, so trimming keeps it.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    char32_t c;
    const size_t n = decode_at(s, i, c);
    if (n == 0 || !is_unicode_space(c)) break;
    i += n;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    const size_t start = sequence_start(s, end);
    char32_t c;
    const size_t n = decode_at(s, start, c);
    // The sequence must reach exactly to `end`. With a space followed by a stray 0x80, only one of
    // the two bytes decodes, so trimming stops and both stay.
    if (n != end - start || !is_unicode_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Maps one code point to one, so "ß" stays as it is rather than becoming "ss". Invalid bytes come
// out as U+FFFD and the byte length can change, so offsets into the result do not fit `text`.
std::string fold_case(std::string_view text) {
  std::vector<char32_t> chars = utf8_decode(text);
  for (char32_t& c : chars) c = lower(c);
  return utf8_encode(chars);
}

}  // namespace platform
