// A two-game match fed line by line: the library, the opponent's cards, mulligans, play or draw and the
// first land after every step.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"

namespace tracker {
namespace {

using namespace tracker::testing;

// Feeds one LogParser a sequence of log lines and compares its state with a hand-worked
// expectation after each. The helpers build zone and card text, a table pairs each line with the
// facts that must hold once it is read, and a loop feeds the table in order. The steps are
// cumulative: instance ids, the deck and the per-game facts of one line carry over to the next, so
// changing or moving a step alters what later ones must expect. A closing room line then turns the
// pending match into a finished record, which is checked against the same facts.
constexpr uint32_t kHand = 31;
constexpr uint32_t kLibrary = 32;
constexpr uint32_t kBattlefield = 28;
constexpr uint32_t kOpponentHand = 35;
constexpr uint32_t kOpponentGraveyard = 37;

// Both ends are included, so range(101, 112) gives the twelve ids of a full library. A first above
// last gives an empty list, and last must be below the largest uint32_t for the loop to end.
std::vector<uint32_t> range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> out;
  for (uint32_t i = first; i <= last; ++i) out.push_back(i);
  return out;
}

// Works on its own copy of the first list and keeps the order, so cards put back into the library
// come after those that never left it.
std::vector<uint32_t> concat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The owner is fixed to 1, so this suits only the tested player's lands; the opponent's Forest is
// built by basic_land with owner 2.
std::string land(uint32_t instance, uint32_t grp, uint32_t zone_id) {
  return card(instance, grp, 1, zone_id, "\"cardTypes\": [\"CardType_Land\"]");
}

// The battlefield has no owner and is shared: its list also takes the opponent's ids, such as 500
// and 501, and the owner in each card object tells whose they are. The three zones are sent whole,
// so a step must list every card still in them, not just those that moved.
std::string own_zones(const std::vector<uint32_t>& hand, const std::vector<uint32_t>& library,
                      const std::vector<uint32_t>& battlefield) {
  return join({zone(kHand, "ZoneType_Hand", 1, hand), zone(kLibrary, "ZoneType_Library", 1, library),
               zone(kBattlefield, "ZoneType_Battlefield", std::nullopt, battlefield)});
}

struct Expect {
  // Each entry is card id, copies left, copies in the deck. The order counts: more copies left
  // come first, and ties go by lower card id, as in {2,4,4}, {3,3,4}, {1,2,4}. A card with none
  // left is absent, as card 4 is once the only copy is drawn in game 2.
  std::vector<LiveCardCount> library;
  std::optional<uint32_t> library_total;
  // This list and the next two hold one entry per game. The opening of game 2 appends an entry and
  // leaves that of game 1 untouched.
  std::vector<std::optional<bool>> on_play;
  std::vector<std::optional<uint32_t>> mulligans;
  std::vector<std::optional<uint32_t>> first_land_turn;
  // Card id to copies, kept across the whole match. It is the highest number known in a single
  // game, not a sum: card 901 appears once in game 1 and twice in game 2, giving 2 rather than 3.
  std::map<uint32_t, uint32_t> opponent_seen;
  std::set<std::string> opponent_basics;
  // Belongs to the current game only, so it is empty again when game 2 opens, although game 1 had
  // reached turn 3.
  std::optional<uint32_t> turn;
};

struct Step {
  // Printed with a failed check, as the table's lines would otherwise be hard to tell apart.
  const char* what;
  std::string line;
  Expect expect;
};

TEST(TwoGameMatch, EveryStepLeavesTheExpectedFacts) {
  const Player me{"ME1", "Me#1", 1, 1};
  const Player them{"OPP", "Them#2", 2, 2};
  const std::vector<uint32_t> deck1 = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  // Differs from deck1 by one swap, a 2 out and a 4 in, so counts such as {2,3,3} and {4,1,1} show
  // that game 2 uses the new list.
  const std::vector<uint32_t> deck2 = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4};

  FixedClock clock(5);
  LogParser parser(clock);
  parser.feed_line("[UnityCrossThreadLogger]3/1/2026 7:59:00 PM: Match to ME1: AuthenticateResponse");
  // The carriage return stays on the line, as when a file with CRLF endings is split at the
  // newline. The clientId here matches the id of `me`.
  parser.feed_line("{ \"authenticateResponse\": { \"clientId\": \"ME1\", \"screenName\": \"Me\" } }\r");
  // The opponent is listed first, so the parser can't pass by taking the first player as its own.
  parser.feed_line(room_line("m-1", "MatchGameRoomStateType_Playing", {them, me}));

  auto opp_zone = [](uint32_t id, std::string_view type, const std::vector<uint32_t>& ids) {
    return zone(id, type, 2, ids);
  };

  // Library totals follow from the zone lists. Drawing 201 to 203 leaves 9 of 12; putting the hand
  // back makes 12 again and counts one mulligan; after the second draw, 205 goes to the bottom for
  // 6 + 4 = 10, which must not count as another. Turn{1, 1} makes game 1 on the play and Turn{1,
  // 2} makes game 2 on the draw. The id change from 501 to 601 keeps the dead creature from
  // counting as a second copy, and card id 0 marks 502 as unknown.
  const std::vector<Step> steps = {
      {"game 1 opens with a full library",
       gre_line({deck_message(deck1, {4, 4}),
                 game_state({own_zones({}, range(101, 112), {})})}),
       {{{1, 4, 4}, {2, 4, 4}, {3, 4, 4}}, 12, {std::nullopt}, {0}, {std::nullopt}, {}, {}, std::nullopt}},
      {"opening hand of three",
       gre_line({game_state({own_zones({201, 202, 203}, range(104, 112), {})},
                            {card(201, 1, 1, kHand), card(202, 1, 1, kHand), land(203, 3, kHand)},
                            {id_changed(101, 201), id_changed(102, 201 + 1), id_changed(103, 203)})}),
       {{{2, 4, 4}, {3, 3, 4}, {1, 2, 4}}, 9, {std::nullopt}, {0}, {std::nullopt}, {}, {}, std::nullopt}},
      {"the hand goes back: library full again, one mulligan",
       gre_line({game_state({own_zones({}, concat(range(104, 112), {101, 102, 103}), {})})}),
       {{{1, 4, 4}, {2, 4, 4}, {3, 4, 4}}, 12, {std::nullopt}, {1}, {std::nullopt}, {}, {}, std::nullopt}},
      {"the second hand is drawn",
       gre_line({game_state({own_zones({204, 205, 206}, concat(range(107, 112), {101, 102, 103}), {})},
                            {card(204, 2, 1, kHand), card(205, 2, 1, kHand), land(206, 3, kHand)},
                            {id_changed(104, 204), id_changed(105, 205), id_changed(106, 206)})}),
       {{{1, 4, 4}, {3, 3, 4}, {2, 2, 4}}, 9, {std::nullopt}, {1}, {std::nullopt}, {}, {}, std::nullopt}},
      {"kept, one card to the bottom: the library grows but is not full, no second mulligan",
       gre_line({game_state({own_zones({204, 206}, concat(range(107, 112), {101, 102, 103, 205}), {})})}),
       {{{1, 4, 4}, {2, 3, 4}, {3, 3, 4}}, 10, {std::nullopt}, {1}, {std::nullopt}, {}, {}, std::nullopt}},
      {"turn 1 on the play, a land",
       gre_line({game_state({own_zones({204}, concat(range(107, 112), {101, 102, 103, 205}), {206})},
                            {land(206, 3, kBattlefield)}, {}, Turn{1, 1})}),
       {{{1, 4, 4}, {2, 3, 4}, {3, 3, 4}}, 10, {true}, {1}, {1}, {}, {}, 1}},
      {"the opponent shows a basic Forest and a creature; a hidden card stays unseen",
       gre_line({game_state({own_zones({204}, concat(range(107, 112), {101, 102, 103, 205}), {206, 500, 501}),
                             opp_zone(kOpponentHand, "ZoneType_Hand", {502})},
                            {basic_land(500, 900, 2, kBattlefield, "Forest"), card(501, 901, 2, kBattlefield),
                             card(502, 0, 2, kOpponentHand)},
                            {}, Turn{2, 2})}),
       {{{1, 4, 4}, {2, 3, 4}, {3, 3, 4}}, 10, {true}, {1}, {1}, {{900, 1}, {901, 1}}, {"Forest"}, 2}},
      {"a draw; the opponent's creature dies under a new id and is still one copy",
       gre_line({game_state({own_zones({204, 207}, concat(range(108, 112), {101, 102, 103, 205}), {206, 500}),
                             opp_zone(kOpponentGraveyard, "ZoneType_Graveyard", {601})},
                            {card(207, 1, 1, kHand), card(601, 901, 2, kOpponentGraveyard)},
                            {id_changed(107, 207), id_changed(501, 601)}, Turn{3, 1})}),
       {{{1, 3, 4}, {2, 3, 4}, {3, 3, 4}}, 9, {true}, {1}, {1}, {{900, 1}, {901, 1}}, {"Forest"}, 3}},
      {"game 2 opens with the sideboarded deck",
       gre_line({deck_message(deck2, {2, 4}), game_state({own_zones({}, range(1101, 1112), {})})}),
       {{{1, 4, 4}, {3, 4, 4}, {2, 3, 3}, {4, 1, 1}}, 12, {true, std::nullopt}, {1, 0}, {1, std::nullopt},
        {{900, 1}, {901, 1}}, {"Forest"}, std::nullopt}},
      {"game 2 opening hand",
       gre_line({game_state({own_zones({1201, 1202, 1203}, range(1104, 1112), {})},
                            {card(1201, 4, 1, kHand), land(1202, 3, kHand), card(1203, 1, 1, kHand)},
                            {id_changed(1101, 1201), id_changed(1102, 1202), id_changed(1103, 1203)})}),
       {{{1, 3, 4}, {2, 3, 3}, {3, 3, 4}}, 9, {true, std::nullopt}, {1, 0}, {1, std::nullopt},
        {{900, 1}, {901, 1}}, {"Forest"}, std::nullopt}},
      {"on the draw; two copies of the creature at once",
       gre_line({game_state({own_zones({1201, 1202, 1203}, range(1104, 1112), {1500, 1501})},
                            {card(1500, 901, 2, kBattlefield), card(1501, 901, 2, kBattlefield)}, {},
                            Turn{1, 2})}),
       {{{1, 3, 4}, {2, 3, 3}, {3, 3, 4}}, 9, {true, false}, {1, 0}, {1, std::nullopt},
        {{900, 1}, {901, 2}}, {"Forest"}, 1}},
      {"turn 2: a draw and the first land of game 2",
       gre_line({game_state({own_zones({1201, 1203, 1204}, range(1105, 1112), {1500, 1501, 1202})},
                            {land(1202, 3, kBattlefield), card(1204, 2, 1, kHand)}, {id_changed(1104, 1204)},
                            Turn{2, 1})}),
       {{{1, 3, 4}, {3, 3, 4}, {2, 2, 3}}, 8, {true, false}, {1, 0}, {1, 2}, {{900, 1}, {901, 2}}, {"Forest"}, 2}},
  };

  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Cleared before each line, so the check below proves that this very line set it and not an
    // earlier one.
    parser.live_dirty = false;
    // feed_line returns finished matches, so it has to stay empty until the room reports
    // completion.
    EXPECT_TRUE(parser.feed_line(step.line).empty());
    EXPECT_TRUE(parser.live_dirty);
    auto [library, total] = parser.deck_tracker.snapshot();
    EXPECT_EQ(library, step.expect.library);
    EXPECT_EQ(total, step.expect.library_total);
    // Both games gather under the one match id; the new deck message doesn't start another pending
    // match.
    const PendingMatch& match = parser.pending.at("m-1");
    EXPECT_EQ(match.on_play, step.expect.on_play);
    EXPECT_EQ(match.mulligans, step.expect.mulligans);
    EXPECT_EQ(match.first_land_turn, step.expect.first_land_turn);
    EXPECT_EQ(match.opponent_seen, step.expect.opponent_seen);
    EXPECT_EQ(match.opponent_basics, step.expect.opponent_basics);
    EXPECT_EQ(match.turn, step.expect.turn);
  }

  // Team 1 wins game 1, team 2 wins game 2 and the match, which is a loss for `me` on team 1.
  auto finished = parser.feed_line(room_line("m-1", "MatchGameRoomStateType_MatchCompleted", {them, me}, "Ladder",
                                             "\"1772396000000\"",
                                             join({game_result(1), game_result(2), match_result(2)})));
  ASSERT_EQ(finished.size(), 1u);
  const TrackedMatch& record = finished[0];
  EXPECT_EQ(record.result, "loss");
  EXPECT_EQ(record.opponent_name, "Them#2");
  EXPECT_EQ(record.my_team_id, 1u);
  ASSERT_EQ(record.games.size(), 2u);
  // The fields join the result line with what the steps gathered: winning team, reason, on the
  // play, mulligans, turn of the first land. Game 1 thus ends as true, 1, 1 and game 2 as false,
  // 0, 2.
  EXPECT_EQ(record.games[0], (TrackedGame{1, "ResultReason_Game", true, 1, 1}));
  EXPECT_EQ(record.games[1], (TrackedGame{2, "ResultReason_Game", false, 0, 2}));
  // The counts are written out as repeated ids, so {900: 1, 901: 2} becomes three entries.
  EXPECT_EQ(record.opponent_seen, (std::vector<uint32_t>{900, 901, 901}));
  EXPECT_EQ(record.opponent_basics, (std::vector<std::string>{"Forest"}));
  // The record keeps the deck of game 1, with its sideboard and fingerprint, even though game 2
  // was played with deck2.
  EXPECT_EQ(record.deck_main, deck1);
  EXPECT_EQ(record.deck_side, (std::vector<uint32_t>{4, 4}));
  EXPECT_EQ(record.deck_hash, fingerprint(deck1));
  // Finishing the match also drops the deck state, so nothing of it is left for the next match.
  EXPECT_TRUE(parser.deck_tracker.deck_counts.empty());
  EXPECT_TRUE(parser.sideboard.empty());
}

}  // namespace
}  // namespace tracker
