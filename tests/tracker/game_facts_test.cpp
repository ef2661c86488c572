// Opponent cards, basic land types, the turn-1 scan, play or draw, mulligans and the first land.

#include <gtest/gtest.h>

#include "tracker/game_facts.h"
#include "tracker/parser_test_support.h"

namespace tracker {
namespace {

using namespace tracker::testing;

// Feeds small JSON messages to the functions that collect facts about a game and checks what ends
// up in the pending match. Game states go through a Game, which updates its deck tracker first and
// then lets the fact functions read that tracker together with the message. Play or draw,
// mulligans, the turn-1 scan and the card counts are called directly, because they need only a
// number, a text or a match. Per-game facts sit in lists on the match whose last entry is the open
// game, so a game has to be opened before any of them is noted.
constexpr uint32_t kSeat = 1;

// A pending match with one game open, and the deck tracker that reads the same game states.
struct Game {
  // Follows zones and cards across messages; the fact functions depend on it, because a later
  // message may mention only what changed.
  DeckTracker deck;
  PendingMatch match;
  Game() { open_new_game(match, {1, 2, 3}, {}, {}); }

  // The order matters. The deck tracker must know the zones before cards and lands are judged by
  // them, and the turn number must be noted before the first land: a message with turn 3 and a
  // land would otherwise record the land under the earlier turn. Using |= and not || makes each
  // step run even when an earlier one already reported a change.
  bool feed(const std::string& message) {
    ReadGameState value(message);
    bool changed = deck.apply_game_state(*value, kSeat);
    changed |= note_turn_number(match, *value);
    changed |= note_opponent_cards(deck, match, *value, kSeat);
    changed |= note_first_land(deck.zone_types, match, *value, kSeat);
    return changed;
  }
};

TEST(OpponentCards, MostCopiesSeenAtOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> messages;
    // From grpId to the highest number of copies seen at one moment in a game.
    std::map<uint32_t, uint32_t> seen;
  };
  const Case cases[] = {
      {"a hidden card is never counted",
       {game_state({zone(35, "ZoneType_Hand", 2, {1, 2})}, {card(1, 0, 2, 35), "{\"instanceId\": 2, \"type\": \"GameObjectType_Card\", \"ownerSeatId\": 2, \"zoneId\": 35}"})},
       {}},
      {"a card that changes id on its way to the battlefield is one copy",
       {game_state({zone(35, "ZoneType_Hand", 2, {1})}, {card(1, 50, 2, 35)}),
        game_state({zone(35, "ZoneType_Hand", 2, {}), zone(28, "ZoneType_Battlefield", std::nullopt, {2})},
                   {card(2, 50, 2, 28)}, {id_changed(1, 2)})},
       {{50, 1}}},
      {"two copies at once stay two after one leaves play",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1, 2})}, {card(1, 50, 2, 28), card(2, 50, 2, 28)}),
        game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})})},
       {{50, 2}}},
      {"a card in a zone that shows nothing is registered but not counted",
       {game_state({zone(36, "ZoneType_Library", 2, {1})}, {card(1, 50, 2, 36)})}, {}},
      {"the local player's cards are not the opponent's",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 50, 1, 28)})}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new Game for each case, so no cards carry over from the case before.
    Game game;
    for (const std::string& m : c.messages) game.feed(m);
    EXPECT_EQ(game.match.opponent_seen, c.seen);
  }
}

// The same card is seen as instance 1 in the first game and as instance 9 in the second. The count
// stays 1, since the match keeps the highest number from a single game and not a sum. Both the
// deck tracker and the match have to be told about the new game.
TEST(OpponentCards, CopiesInDifferentGamesDoNotAddUp) {
  Game game;
  game.feed(game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 50, 2, 28)}));
  game.deck.load_deck({1, 2, 3});
  open_new_game(game.match, {1, 2, 3}, {}, {});
  game.feed(game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {9})}, {card(9, 50, 2, 28)}));
  EXPECT_EQ(game.match.opponent_seen, (std::map<uint32_t, uint32_t>{{50, 1}}));
  EXPECT_EQ(expanded_grp_ids(game.match.opponent_seen), (std::vector<uint32_t>{50}));
}

TEST(OpponentCards, BasicLandTypes) {
  struct Case {
    const char* what;
    std::string object;
    std::vector<std::string> basics;
  };
  // The Basic supertype is required, so a Plains subtype alone gives nothing. In the last row
  // Wastes is left out because it is not a basic land type, while the other two keep their order.
  const Case cases[] = {
      {"a basic Plains", basic_land(1, 10, 2, 28, "Plains"), {"Plains"}},
      {"a nonbasic land with the Plains subtype",
       card(1, 10, 2, 28, "\"cardTypes\": [\"CardType_Land\"], \"subtypes\": [\"SubType_Plains\"]"), {}},
      {"a basic snow land with two types",
       card(1, 10, 2, 28, "\"cardTypes\": [\"CardType_Land\"], \"superTypes\": [\"SuperType_Basic\", \"SuperType_Snow\"], "
                          "\"subtypes\": [\"SubType_Island\", \"SubType_Wastes\", \"SubType_Swamp\"]"),
       {"Island", "Swamp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The parsed message must outlive the view, whose subtypes point into it.
    Json object(c.object);
    CardView view;
    (void)read_card(*object, view);  // a basic land need not say it is a card
    EXPECT_EQ(basic_land_types(view), c.basics);
    // The same object goes through the whole path here, to show that a full game state leads to
    // the same types as the direct call.
    Game game;
    game.feed(game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {c.object}));
    EXPECT_EQ(game.match.opponent_basics, std::set<std::string>(c.basics.begin(), c.basics.end()));
  }
}

// The scan works on raw text and does not stop at the first turnInfo: in the second row that one
// says turn 2, and the nested one with turn 1 gives the seat. Turn 11 must not pass for turn 1,
// and text that is cut off or lacks the colon gives no seat.
TEST(TurnOneScan, FindsTheActiveSeatOfTurnOne) {
  struct Case {
    const char* text;
    std::optional<uint32_t> seat;
  };
  const Case cases[] = {
      {R"({"turnInfo": {"turnNumber": 1, "activePlayer": 2}})", 2},
      {R"({"turnInfo": {"turnNumber": 2, "activePlayer": 1}, "x": {"turnInfo": {"turnNumber": 1, "activePlayer": 1}}})", 1},
      {R"({"turnInfo": {"turnNumber": 11, "activePlayer": 1}})", std::nullopt},
      {R"({"turnInfo": {"phase": "Phase_Beginning"}})", std::nullopt},
      {"{\"turnInfo\": {\"turnNumber\":\t1, \"activePlayer\": 1}}", std::nullopt},  // only spaces are removed
      {R"({"turnInfo": )", std::nullopt},
      {R"("turnInfo" {"turnNumber": 1, "activePlayer": 1)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_turn1_active_player(c.text), c.seat);
  }
}

TEST(PlayOrDraw, TakenOncePerGame) {
  struct Case {
    std::optional<uint32_t> my_seat;
    uint32_t active;
    std::optional<bool> on_play;
  };
  const Case cases[] = {{1, 1, true}, {1, 2, false}, {std::nullopt, 1, std::nullopt}};
  for (const Case& c : cases) {
    PendingMatch match;
    match.my_seat_id = c.my_seat;
    open_new_game(match, {1}, {}, {});
    // The call counts as a change even when the local seat is unknown. The entry then stays empty,
    // and the game still leaves its mulligan phase.
    EXPECT_TRUE(apply_play_or_draw(match, c.active));
    EXPECT_EQ(match.on_play.back(), c.on_play);
    EXPECT_FALSE(match.mulligan_phase);
    // The second call names the other seat, so if it were accepted the stored answer would flip
    // and the next check would catch it.
    EXPECT_FALSE(apply_play_or_draw(match, c.active == 1 ? 2 : 1));
    EXPECT_EQ(match.on_play.back(), c.on_play);
  }
}

// A mulligan shows as the library growing by a whole hand: 53 to 60 counts. Cards put on the
// bottom afterwards make it grow too, but by less, so 53 to 54 or 53 to 55 does not count. In the
// row for a mulligan to five, the two jumps to 60 give 2.
TEST(Mulligans, OnePerHandSentBack) {
  struct Case {
    const char* what;
    std::vector<std::optional<uint32_t>> library_sizes;  // after each payload, starting from none
    uint32_t mulligans;
  };
  const Case cases[] = {
      {"kept the seven", {60, 53}, 0},
      {"seven drawn before the first look, then a mulligan", {53, 60, 53}, 1},
      {"a mulligan to six: back to full, then one card to the bottom", {60, 53, 60, 53, 54}, 1},
      {"a mulligan to five", {60, 53, 60, 53, 60, 53, 55}, 2},
      {"a library that shrinks or stays changes nothing", {60, 53, 53, 52}, 0},
      {"no library seen", {std::nullopt, std::nullopt}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingMatch match;
    open_new_game(match, {1}, {}, {});
    std::optional<uint32_t> before;
    for (std::optional<uint32_t> after : c.library_sizes) {
      apply_mulligan_rule(match, before, after);
      // A payload without a library leaves the last known size in place, so the next comparison
      // still has something to go by.
      if (after) before = after;
    }
    EXPECT_EQ(match.mulligans.back(), c.mulligans);
  }
}

TEST(Mulligans, NotCountedOnceTurnOneWasSeen) {
  PendingMatch match;
  open_new_game(match, {1}, {}, {});
  apply_mulligan_rule(match, std::nullopt, 53);
  apply_play_or_draw(match, 1);
  // The same step from 53 to 60 counts as a mulligan before turn 1. Later the library may grow
  // through ordinary play, so the rule does nothing once play or draw is settled.
  EXPECT_FALSE(apply_mulligan_rule(match, 53, 60));
  EXPECT_EQ(match.mulligans.back(), 0u);
}

// The first land fixes the turn, and the land on turn 5 does not replace the 3. The land must
// belong to the local seat and lie on the battlefield, and either of the two type lists may mark
// it as a land.
TEST(FirstLand, TurnOfTheFirstLocalLandOnTheBattlefield) {
  struct Case {
    const char* what;
    std::vector<std::string> messages;
    std::optional<uint32_t> turn;
  };
  const std::string land_types = "\"cardTypes\": [\"CardType_Land\"]";
  const Case cases[] = {
      {"turn unknown counts as 1",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 5, 1, 28, land_types)})}, 1},
      {"a land on turn 3, a second land later is ignored",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 5, 1, 28, land_types)}, {}, Turn{3, 1}),
        game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1, 2})}, {card(2, 5, 1, 28, land_types)}, {}, Turn{5, 1})},
       3},
      {"a land written with its older type list",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 5, 1, 28, "\"types\": [\"Land\"]")}, {}, Turn{2, 1})},
       2},
      {"a land in hand is not played", {game_state({zone(31, "ZoneType_Hand", 1, {1})}, {card(1, 5, 1, 31, land_types)})},
       std::nullopt},
      {"the opponent's land is not ours",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 5, 2, 28, land_types)})}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game game;
    for (const std::string& m : c.messages) game.feed(m);
    // The value is optional: no land seen stays empty and does not turn into turn 0.
    EXPECT_EQ(game.match.first_land_turn.back(), c.turn);
  }
}

// Both directions sort by id. A card stored with count 0 still expands to one entry, so a card
// listed in the map never vanishes from the result.
TEST(GrpIdCounts, CountAndExpand) {
  EXPECT_EQ(count_grp_ids({7, 3, 7}), (std::map<uint32_t, uint32_t>{{3, 1}, {7, 2}}));
  EXPECT_EQ(expanded_grp_ids({{7, 2}, {3, 1}}), (std::vector<uint32_t>{3, 7, 7}));
  EXPECT_EQ(expanded_grp_ids({{4, 0}}), (std::vector<uint32_t>{4}));
}

}  // namespace
}  // namespace tracker
