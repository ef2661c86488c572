#include "platform/unicode_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct TrimCase {
  std::string in;
  std::string start, end, both;
};

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAndStopsAtInvalidBytes) {
  const std::vector<TrimCase> cases = {
      {"", "", "", ""},
      {" \t\r\n", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      // NBSP, NEL, ideographic space, line separator, thin space around a name.
      {"\xC2\xA0\xC2\x85name\xE3\x80\x80\xE2\x80\xA8\xE2\x80\x89", "name\xE3\x80\x80\xE2\x80\xA8\xE2\x80\x89",
       "\xC2\xA0\xC2\x85name", "name"},
      // Zero-width space and BOM are not white space.
      {"\xE2\x80\x8B" "a" "\xEF\xBB\xBF", "\xE2\x80\x8B" "a" "\xEF\xBB\xBF", "\xE2\x80\x8B" "a" "\xEF\xBB\xBF",
       "\xE2\x80\x8B" "a" "\xEF\xBB\xBF"},
      // Invalid bytes are kept and end the trimming; an overlong space is not a space.
      {" \xFF x \x80 ", "\xFF x \x80 ", " \xFF x \x80", "\xFF x \x80"},
      {"\xC0\xA0" "a" "\xC0\xA0", "\xC0\xA0" "a" "\xC0\xA0", "\xC0\xA0" "a" "\xC0\xA0", "\xC0\xA0" "a" "\xC0\xA0"},
      // A cut-off sequence before trailing space: the space goes, the stray bytes stay.
      {"a\xE2\x80 ", "a\xE2\x80 ", "a\xE2\x80", "a\xE2\x80"},
      {"\xF0\xE2\x80\xA8", "\xF0\xE2\x80\xA8", "\xF0", "\xF0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::trim_start(c.in), c.start) << c.in;
    EXPECT_EQ(platform::trim_end(c.in), c.end) << c.in;
    EXPECT_EQ(platform::trim(c.in), c.both) << c.in;
  }
}

TEST(UnicodeText, ValidityRejectsOverlongSurrogatesAndOutOfRange) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x83\x8F", true},
      {"\xF4\x8F\xBF\xBF", true},    // U+10FFFF
      {"\xC0\xAF", false},           // overlong '/'
      {"\xE0\x80\xAF", false},       // overlong, three bytes
      {"\xED\xA0\x80", false},       // surrogate
      {"\xF4\x90\x80\x80", false},   // above U+10FFFF
      {"\xE2\x82", false},           // cut short
      {"\x80", false},               // stray continuation
  };
  for (const auto& [bytes, valid] : cases) {
    EXPECT_EQ(platform::is_valid_utf8(bytes), valid) << bytes;
    // The decoder agrees: invalid text decodes with at least one U+FFFD, valid text round-trips.
    const auto chars = platform::utf8_decode(bytes);
    if (valid) {
      EXPECT_EQ(platform::utf8_encode(chars), bytes);
    } else {
      EXPECT_NE(std::find(chars.begin(), chars.end(), U'\xFFFD'), chars.end()) << bytes;
    }
  }
}

TEST(UnicodeText, CaseFoldingAndAsciiLowerCase) {
  const std::vector<std::pair<std::string, std::string>> folded = {
      {"Mono Red AGGRO", "mono red aggro"},
      {"\xC3\x89LAN \xC3\x97", "\xC3\xA9lan \xC3\x97"},      // É folds, × stays
      {"\xC5\x81\xC3\x93" "D" "\xC5\xB9", "\xC5\x82\xC3\xB3" "d" "\xC5\xBA"},  // Łódź capitals
      {"\xC4\xB0", "i"},                                      // I with dot above
      {"\xC5\xB8", "\xC3\xBF"},                               // Ÿ
      {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"},  // ΣΟΦ
      {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6"},               // ЁЖ
      {"\xFF", "\xEF\xBF\xBD"},                               // invalid byte becomes U+FFFD
  };
  for (const auto& [in, out] : folded) EXPECT_EQ(platform::fold_case(in), out) << in;
  EXPECT_EQ(platform::ascii_lower("MTGA.EXE \xC3\x89"), "mtga.exe \xC3\x89");
  EXPECT_TRUE(platform::is_unicode_space(U'\u3000'));
  EXPECT_FALSE(platform::is_unicode_space(U'\u200B'));
}

}  // namespace
