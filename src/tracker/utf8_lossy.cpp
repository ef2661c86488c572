#include "tracker/utf8_lossy.h"

#include "platform/unicode_text.h"

namespace tracker {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 character at `p`, or 0 when none starts there; `*valid_prefix` then holds
// how many bytes belong to the maximal invalid subsequence (at least 1).
size_t char_length(const unsigned char* p, size_t left, size_t* valid_prefix) {
  unsigned char b = p[0];
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    *valid_prefix = 1;
    return 0;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= left) break;
    unsigned char c = p[i];
    bool fits = i == 1 ? (c >= lo && c <= hi) : is_continuation(c);
    if (!fits) break;
  }
  if (i == need + 1) return need + 1;
  *valid_prefix = i;
  return 0;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  if (platform::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    size_t bad = 0;
    size_t len = char_length(p + i, n - i, &bad);
    if (len > 0) {
      out.append(bytes.data() + i, len);
      i += len;
    } else {
      out.append(kReplacement);
      i += bad;
    }
  }
  return out;
}

}  // namespace tracker
