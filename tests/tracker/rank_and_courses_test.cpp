// Rank text, course decks, deck messages and the deck fingerprint.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"
#include "tracker/rank_and_courses.h"

namespace tracker {
namespace {

using testing::Json;

// Covers the choice between leaderboard place, percentile, level and bare class name, and the
// payloads that give no rank at all.
TEST(RankText, FromTheRankPayload) {
  struct Case {
    const char* payload;
    std::optional<std::string> rank;
  };
  // The class is matched and written without regard to the case it came in. A place of 0 counts as
  // no place, so the second row falls through to the percentile. A percentile of 0 or above 100 is
  // dropped and leaves the bare class, as does a level of 0. In the rows marked as ties, 0.25 and
  // 12.75 are exact in binary, so they lie truly halfway and go to the even tenth: 0.2 and 12.8.
  const Case cases[] = {
      {R"({ "constructedClass": "MYTHIC", "constructedLeaderboardPlace": 12 })", "Mythic #12"},
      {R"({ "constructedClass": "mythic", "constructedLeaderboardPlace": 0, "constructedPercentile": 12.34 })",
       "Mythic 12.3%"},
      {R"({ "constructedClass": "Mythic", "constructedPercentile": 100 })", "Mythic 100.0%"},
      {R"({ "constructedClass": "Mythic", "constructedPercentile": 0.25 })", "Mythic 0.2%"},  // tie to even
      {R"({ "constructedClass": "Mythic", "constructedPercentile": 12.75 })", "Mythic 12.8%"},  // tie to even
      // 0.45 is stored a little above 0.45, so its nearest tenth is 0.5.
      {R"({ "constructedClass": "Mythic", "constructedPercentile": 0.45 })", "Mythic 0.5%"},
      {R"({ "constructedClass": "Mythic", "constructedPercentile": 0 })", "Mythic"},
      {R"({ "constructedClass": "Mythic", "constructedPercentile": 100.5 })", "Mythic"},
      {R"({ "constructedClass": "Gold", "constructedLevel": 2 })", "Gold 2"},
      {R"({ "constructedClass": "Gold", "constructedLevel": 0 })", "Gold"},
      {R"({ "constructedClass": "Gold" })", "Gold"},
      {R"({ "constructedClass": "" })", std::nullopt},
      {R"({ "constructedClass": 4 })", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    // Required by the call but not checked here; the season has its own test below.
    std::optional<uint32_t> season;
    EXPECT_EQ(read_rank(*Json(c.payload), season), c.rank);
  }
}

TEST(RankText, PercentileIgnoresTheProcessLocale) {
  // The desktop toolkit sets the process locale from the environment; a comma locale must not reach
  // the rank text.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* comma_locale = nullptr;
  // Locale names differ between systems, so several spellings are tried. A failed call returns
  // null and leaves the locale as it was, so the skip below needs no restoring.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      comma_locale = name;
      break;
    }
  }
  if (comma_locale == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  std::optional<uint32_t> season;
  // Formatting that follows the process locale would write "12,3%" at this point.
  auto rank = read_rank(*Json(R"({ "constructedClass": "Mythic", "constructedPercentile": 12.34 })"), season);
  // Restored before the check so that later tests in the process run with the usual locale. The
  // earlier name was copied into a string because a later setlocale call may overwrite the buffer
  // it returned.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(rank, "Mythic 12.3%") << comma_locale;
}

TEST(RankText, SeasonIsTakenEvenWithoutARankAndRepeatsAreQuiet) {
  testing::FixedClock clock(1);
  LogParser parser(clock);
  // The empty class gives no rank, yet the season from the same line is kept. The live flag stays
  // down because the rank did not change.
  parser.feed_line(R"({ "constructedSeasonOrdinal": 87, "constructedClass": "" })");
  EXPECT_EQ(parser.season_ordinal, 87u);
  EXPECT_FALSE(parser.current_rank.has_value());
  EXPECT_FALSE(parser.live_dirty);

  parser.feed_line(R"({ "constructedClass": "Gold", "constructedLevel": 2 })");
  EXPECT_EQ(parser.current_rank, "Gold 2");
  EXPECT_TRUE(parser.live_dirty);
  // The flag is lowered by hand, so if it were up after the next line, that line alone would have
  // raised it. Repeating the same rank must not.
  parser.live_dirty = false;
  parser.feed_line(R"({ "constructedClass": "Gold", "constructedLevel": 2 })");
  EXPECT_FALSE(parser.live_dirty);
}

TEST(Courses, NestedCoursesAreAllFoundInKeyOrder) {
  // The keys stand in reverse order on purpose: "z" is written first, but "a" has to be visited
  // first, and the course under it lies one object deeper.
  Json payload(R"({ "z": [ { "InternalEventName": "Late", "CourseDeckSummary": { "DeckId": "d2", "Name": "   " } } ],
    "a": { "inner": { "InternalEventName": "Early", "CourseDeckSummary": { "DeckId": "", "Name": " Burn  " },
                      "CourseDeck": { "MainDeck": [ { "cardId": 7, "quantity": 2 }, { "quantity": 1 } ] } } } })");
  std::vector<std::pair<std::string, CourseInfo>> found;
  collect_courses(*payload, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].first, "Early");
  // The empty deck id is kept as an empty string, while the name loses its outer blanks. Card 7
  // with quantity 2 counts twice, and the entry without a card id counts as card 0, giving the
  // cards 7, 7, 0.
  EXPECT_EQ(found[0].second, (CourseInfo{"", "Burn", fingerprint({7, 7, 0})}));
  EXPECT_EQ(found[1].first, "Late");
  // A name of blanks alone becomes absent, and a course without a card list has no hash.
  EXPECT_EQ(found[1].second, (CourseInfo{"d2", std::nullopt, std::nullopt}));
}

TEST(Courses, IntakeFillsCoursesAndDeckIdentities) {
  testing::FixedClock clock(1);
  LogParser parser(clock);
  parser.feed_line(R"({ "Courses": [
      { "InternalEventName": "Ladder", "CourseDeckSummary": { "DeckId": "d1", "Name": "One" },
        "CourseDeck": { "MainDeck": [ { "cardId": 5, "quantity": 1 } ] } },
      { "InternalEventName": "Play", "CourseDeckSummary": { "DeckId": "d2" } },
      { "InternalEventName": "Ladder", "CourseDeckSummary": { "DeckId": "d3", "Name": "Three" },
        "CourseDeck": { "MainDeck": [ { "cardId": 5, "quantity": 1 } ] } } ] })");
  // Three courses leave two entries because the second "Ladder" replaces the first.
  ASSERT_EQ(parser.courses.size(), 2u);
  EXPECT_EQ(parser.courses.at("Ladder").deck_id, "d3");
  EXPECT_FALSE(parser.courses.at("Play").deck_hash.has_value());
  // Both "Ladder" courses list just card 5, so they share one fingerprint and the later id and
  // name win. "Play" lists no cards and adds no identity.
  ASSERT_EQ(parser.decks_by_hash.size(), 1u);
  EXPECT_EQ(parser.decks_by_hash.at(fingerprint({5})),
            (std::pair<std::optional<std::string>, std::optional<std::string>>{"d3", "Three"}));
}

TEST(DeckMessage, FirstInKeyOrderAndSideboardOptional) {
  struct Case {
    const char* payload;
    std::optional<DeckMessage> expected;
  };
  // In the first row "a" is searched before "b" although it is written second. Of its cards, -1,
  // 1.5 and "x" are dropped, and 4294967297, which is 2^32 + 1, keeps its low 32 bits and becomes
  // 1, hence {1, 1}. A sideboard that is not a list reads as empty. In the third row the message
  // without a card list is passed over and the search goes on into "z", where an empty list still
  // counts as a deck.
  const Case cases[] = {
      {R"({ "b": { "deckMessage": { "deckCards": [ 2, 2 ] } }, "a": [ { "deckMessage": { "deckCards": [ 1, -1, 1.5, "x", 4294967297 ], "sideboardCards": [ 9 ] } } ] })",
       DeckMessage{{1, 1}, {9}}},
      {R"({ "x": { "deckMessage": { "deckCards": [ 3 ], "sideboardCards": 5 } } })", DeckMessage{{3}, {}}},
      {R"({ "deckMessage": { "sideboardCards": [ 1 ] }, "z": { "deckMessage": { "deckCards": [] } } })",
       DeckMessage{{}, {}}},
      {R"({ "deckMessage": { "deckCards": "none" } })", std::nullopt},
      {R"([ 1, 2, 3 ])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(find_deck_message(*Json(c.payload)), c.expected);
  }
}

TEST(SubmittedDeck, TheDeckTheRulesEngineAsksFor) {
  struct Case {
    const char* payload;
    std::optional<DeckMessage> expected;
  };
  // Both levels are needed: cards directly under the request, or a card list of the wrong type,
  // give nothing. With two requests, the one under the lower key is taken, so "a" with card 1
  // beats "b" with card 2.
  const Case cases[] = {
      {R"({ "greToClientEvent": { "greToClientMessages": [ { "type": "GREMessageType_SubmitDeckReq", "submitDeckReq":
           { "deck": { "deckCards": [ 1, 1, 2 ], "sideboardCards": [ 3 ] } } } ] } })",
       DeckMessage{{1, 1, 2}, {3}}},
      {R"({ "submitDeckReq": { "deck": { "deckCards": [ 4 ] } } })", DeckMessage{{4}, {}}},
      {R"({ "b": { "submitDeckReq": { "deck": { "deckCards": [ 2 ] } } }, "a": { "submitDeckReq": { "deck": { "deckCards": [ 1 ] } } } })",
       DeckMessage{{1}, {}}},
      {R"({ "submitDeckReq": { "deckCards": [ 1 ] } })", std::nullopt},
      {R"({ "submitDeckReq": { "deck": { "deckCards": 5 } } })", std::nullopt},
      {R"({ "deckMessage": { "deckCards": [ 1 ] } })", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(find_submitted_deck(*Json(c.payload)), c.expected);
  }
  // And the other way round: the deck asked for is no deck message.
  EXPECT_EQ(find_deck_message(*Json(cases[0].payload)), std::nullopt);
}

TEST(DeckMessage, DeepNestingBelowTheLimitIsSearched) {
  std::string payload;
  // The deck message ends up inside 100 wrapping objects, so a search that gave up within them
  // would return nothing.
  for (int i = 0; i < 100; ++i) payload += "{ \"n\": ";
  payload += R"({ "deckMessage": { "deckCards": [ 8 ] } })";
  for (int i = 0; i < 100; ++i) payload += " }";
  EXPECT_EQ(find_deck_message(*Json(payload)), (DeckMessage{{8}, {}}));
}

TEST(Fingerprint, DependsOnlyOnTheCards) {
  // The literal values pin the hash itself. A changed algorithm would show here even if the
  // comparisons below still held.
  EXPECT_EQ(fingerprint({}), "cbf29ce484222325");
  EXPECT_EQ(fingerprint({1}), "ad2aca7747985764");
  // The order of the cards does not matter, but the number of copies does: dropping one 70000 must
  // change the result.
  EXPECT_EQ(fingerprint({70000, 1, 70000}), fingerprint({1, 70000, 70000}));
  EXPECT_NE(fingerprint({1, 70000}), fingerprint({1, 70000, 70000}));
}

}  // namespace
}  // namespace tracker
