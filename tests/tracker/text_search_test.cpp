// The marker search and the scratch id table of the parser's hot path, against the standard library's
// plain versions: every place a block boundary, the end of the text or a growth of the table can fall.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tracker/id_table.h"
#include "tracker/text_search.h"

namespace tracker {
namespace {

TEST(FindBytes, EdgeCases) {
  struct Case {
    const char* what;
    std::string text;
    std::string needle;
    size_t from;
    size_t at;
  };
  const std::string filler(200, 'x');
  const Case cases[] = {
      {"empty needle", "abc", "", 1, 1},
      {"empty needle at the end", "abc", "", 3, 3},
      {"start past the end", "abc", "a", 4, std::string_view::npos},
      {"needle longer than the text", "ab", "abc", 0, std::string_view::npos},
      {"one byte", filler + "q", "q", 0, 200},
      {"whole text", "\"turnInfo\"", "\"turnInfo\"", 0, 0},
      {"at the very end", filler + "\"deckMessage\"", "\"deckMessage\"", 0, 200},
      {"one byte short at the end", filler + "\"deckMessage", "\"deckMessage\"", 0, std::string_view::npos},
      {"after from only", "\"a\" \"a\"", "\"a\"", 1, 4},
      {"probe bytes that match without the rest", filler + "\"tuxnInfo\" \"turnInfo\"", "\"turnInfo\"", 0, 211},
      {"overlapping candidates", "aaaaaaaaab", "aaab", 0, 6},
      {"quotes everywhere", std::string(300, '"') + "\"gameObjects\"", "\"gameObjects\"", 0, 300},
      {"bytes above 127", "\xff\xfe" + filler + "\xe2\x82\xac", "\xe2\x82\xac", 0, 202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_bytes(c.text, c.needle, c.from), c.at);
  }
}

TEST(FindBytes, AgreesWithThePlainSearchWhereverTheNeedleFalls) {
  std::mt19937 random(7);
  const std::string_view needles[] = {"\"matchGameRoomStateChangedEvent\"", "\"turnInfo\"", "DETAILED LOGS: ", "ab",
                                      "aab", "\"a\""};
  const std::string alphabet = "ab\" tunrIfo{}:,";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const std::string_view needle = needles[random() % std::size(needles)];
    if (text.size() > needle.size() && random() % 2 == 0) {
      text.replace(random() % (text.size() - needle.size()), needle.size(), needle);
    }
    const size_t from = random() % (text.size() + 2);
    const size_t expected = from > text.size() ? std::string_view::npos : std::string_view(text).find(needle, from);
    ASSERT_EQ(find_bytes(text, needle, from), expected) << text << " / " << needle << " from " << from;
  }
}

// Every way of searching the processor offers, not only the one find_bytes picks: a machine with a
// narrower vector unit runs another. The needles' rare bytes (capitals) and common ones (quotes,
// blanks, lower-case letters) all occur in the text, so candidates that fail late are frequent.
TEST(FindBytes, EveryWayOfSearchingAgreesWithThePlainSearch) {
  std::mt19937 random(13);
  const std::string_view needles[] = {"\"authenticateResponse\"", "\"deckMessage\"", "[UnityCrossThreadLogger]",
                                      "ZoneType_Library", "Ma", "\"\"", "eee"};
  const std::string alphabet = "\"ae cdkMRsUL[]_ZyT";
  for (SearchFn search : search_kinds_supported()) {
    for (int round = 0; round < 20000; ++round) {
      std::string text(random() % 400, ' ');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      const std::string_view needle = needles[random() % std::size(needles)];
      if (text.size() > needle.size() && random() % 2 == 0) {
        text.replace(random() % (text.size() - needle.size() + 1), needle.size(), needle);
      }
      const size_t from = random() % (text.size() + 2);
      const size_t expected =
          from > text.size() ? std::string_view::npos : std::string_view(text).find(needle, from);
      ASSERT_EQ(find_bytes_with(search, text, needle, from), expected) << text << " / " << needle << " from " << from;
    }
  }
}

TEST(IdTable, AgreesWithAMapAcrossGrowthAndClears) {
  std::mt19937 random(11);
  IdTable<uint32_t> table;
  std::unordered_map<uint32_t, uint32_t> expected;
  for (int round = 0; round < 200; ++round) {
    table.clear();
    expected.clear();
    const int inserts = static_cast<int>(random() % 600);
    for (int i = 0; i < inserts; ++i) {
      // Ids from a narrow range collide often; the largest ids stand for the lowest 32 bits of big numbers.
      const uint32_t id = random() % 4 == 0 ? UINT32_MAX - random() % 3 : random() % 400;
      bool added = false;
      ++table.at(id, &added);
      EXPECT_EQ(added, !expected.contains(id));
      ++expected[id];
    }
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& [id, count] : expected) {
      ASSERT_NE(table.find(id), nullptr);
      EXPECT_EQ(*table.find(id), count);
    }
    size_t seen = 0;
    table.for_each([&](uint32_t id, uint32_t count) {
      ++seen;
      EXPECT_EQ(expected.at(id), count);
    });
    EXPECT_EQ(seen, expected.size());
    EXPECT_FALSE(table.contains(1000));  // never inserted
  }
}

}  // namespace
}  // namespace tracker
