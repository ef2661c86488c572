// Games 2 and 3 of a best of three: the rules engine sends no second deck message. It asks for the
// deck before sideboarding, the client replies with the deck submitted, and the next game's states
// carry that game's number. Each game is tracked with the deck it is played with and keeps facts of
// its own.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"

namespace tracker {
namespace {

using namespace tracker::testing;

constexpr uint32_t kHand = 31;
constexpr uint32_t kLibrary = 32;

const Player kMe{"ME1", "Me#1", 1, 1};
const Player kThem{"OPP", "Them#2", 2, 2};

std::string numbered(uint32_t game, const std::vector<std::string>& zones, const std::vector<std::string>& objects = {},
                     const std::vector<std::string>& annotations = {}) {
  return game_state(zones, objects, annotations, std::nullopt, game);
}

struct Expect {
  size_t games;
  std::map<uint32_t, uint32_t> deck;  // the deck list the library is counted from
  std::vector<uint32_t> sideboard;
  std::optional<uint32_t> library_total;
};

struct Step {
  const char* what;
  std::string line;
  Expect expect;
};

TEST(NumberedGames, EachGameIsTrackedWithTheDeckItIsPlayedWith) {
  const std::vector<uint32_t> deck1 = {1, 1, 2, 2};
  const std::vector<uint32_t> deck2 = {1, 2, 2, 3};
  const std::map<uint32_t, uint32_t> counts1 = {{1, 2}, {2, 2}};
  const std::map<uint32_t, uint32_t> counts2 = {{1, 1}, {2, 2}, {3, 1}};

  FixedClock clock(5);
  LogParser parser(clock);
  parser.feed_line("[UnityCrossThreadLogger]Match to ME1: AuthenticateResponse");
  parser.feed_line(room_line("m-1", "MatchGameRoomStateType_Playing", {kThem, kMe}, "Traditional_Ladder"));

  const std::vector<Step> steps = {
      {"game 1 opens from its deck message",
       gre_line({deck_message(deck1, {3}), numbered(1, {zone(kLibrary, "ZoneType_Library", 1, {101, 102, 103, 104})})}),
       {1, counts1, {3}, 4}},
      {"a card drawn in game 1",
       gre_line({game_state({zone(kHand, "ZoneType_Hand", 1, {201}), zone(kLibrary, "ZoneType_Library", 1, {102, 103, 104})},
                            {card(201, 1, 1, kHand)}, {id_changed(101, 201)})}),
       {1, counts1, {3}, 3}},
      {"the deck asked for after sideboarding opens nothing yet", gre_line({submit_deck(deck2, {1})}),
       {1, counts1, {3}, 3}},
      {"game 1's last state names its own number", gre_line({numbered(1, {})}), {1, counts1, {3}, 3}},
      {"game 2 opens with the submitted deck",
       gre_line({numbered(2, {zone(kHand, "ZoneType_Hand", 1, {}), zone(kLibrary, "ZoneType_Library", 1, {301, 302, 303, 304})})}),
       {2, counts2, {1}, 4}},
      {"a card drawn in game 2",
       gre_line({game_state({zone(kHand, "ZoneType_Hand", 1, {401}), zone(kLibrary, "ZoneType_Library", 1, {302, 303, 304})},
                            {card(401, 3, 1, kHand)}, {id_changed(301, 401)})}),
       {2, counts2, {1}, 3}},
      // Game 3's first state names only the library: the hand of game 2 is not on its table.
      {"game 3 opens without a submitted deck: game 2's list on a fresh table",
       gre_line({numbered(3, {zone(kLibrary, "ZoneType_Library", 1, {501, 502, 503, 504})})}),
       {3, counts2, {1}, 4}},
      {"an earlier game's number opens nothing", gre_line({numbered(2, {})}), {3, counts2, {1}, 4}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    parser.feed_line(step.line);
    const PendingMatch& match = parser.pending.at("m-1");
    EXPECT_EQ(match.on_play.size(), step.expect.games);
    const auto& counts = parser.deck_tracker.deck_counts;
    EXPECT_EQ((std::map<uint32_t, uint32_t>(counts.begin(), counts.end())), step.expect.deck);
    EXPECT_EQ(parser.sideboard, step.expect.sideboard);
    EXPECT_EQ(parser.deck_tracker.snapshot().second, step.expect.library_total);
  }

  // Every game had its own mulligan count from 0; the match's deck is game 1's.
  const PendingMatch& match = parser.pending.at("m-1");
  EXPECT_EQ(match.mulligans, (std::vector<std::optional<uint32_t>>{0, 0, 0}));
  EXPECT_EQ(match.deck_main, deck1);
  EXPECT_EQ(match.deck_side, (std::vector<uint32_t>{3}));
  EXPECT_EQ(match.deck_hash, fingerprint(deck1));
}

// The rules engine asks for the deck before the player boards; the player's own reply, which the client
// writes as a block of JSON over many lines, holds the list submitted after sideboarding. Game 2 is
// played with that list, whatever the engine asks again before the game begins.
TEST(NumberedGames, GameTwoIsPlayedWithTheListThePlayerSubmitted) {
  const std::vector<uint32_t> deck1 = {1, 1, 2, 2};
  const std::vector<uint32_t> boarded = {1, 2, 3, 3};
  FixedClock clock(5);
  LogParser parser(clock);
  parser.feed_line("[UnityCrossThreadLogger]Match to ME1: AuthenticateResponse");
  parser.feed_line(room_line("m-1", "MatchGameRoomStateType_Playing", {kThem, kMe}, "Traditional_Ladder"));
  parser.feed_line(gre_line({deck_message(deck1, {3, 3}), numbered(1, {zone(kLibrary, "ZoneType_Library", 1, {101, 102, 103, 104})})}));
  parser.feed_line(gre_line({submit_deck(deck1, {3, 3})}));
  for (const std::string& line : client_submit_deck_lines(boarded, {1, 2})) parser.feed_line(line);
  parser.feed_line(gre_line({submit_deck(deck1, {3, 3})}));
  EXPECT_EQ(parser.deck_tracker.deck_counts.at(2), 2u);  // game 1 goes on until game 2 opens

  parser.feed_line(gre_line({numbered(2, {zone(kLibrary, "ZoneType_Library", 1, {301, 302, 303, 304})})}));
  const auto& counts = parser.deck_tracker.deck_counts;
  EXPECT_EQ((std::map<uint32_t, uint32_t>(counts.begin(), counts.end())),
            (std::map<uint32_t, uint32_t>{{1, 1}, {2, 1}, {3, 2}}));
  EXPECT_EQ(parser.sideboard, (std::vector<uint32_t>{1, 2}));
  const PendingMatch& match = parser.pending.at("m-1");
  EXPECT_EQ(match.on_play.size(), 2u);
  EXPECT_EQ(match.deck_main, deck1);
  EXPECT_EQ(parser.parse_errors, 0u);

  // Game 3 without a reply of the player's: the engine's request is all there is.
  parser.feed_line(gre_line({submit_deck({4, 4, 4, 4}, {})}));
  parser.feed_line(gre_line({numbered(3, {zone(kLibrary, "ZoneType_Library", 1, {501, 502, 503, 504})})}));
  EXPECT_EQ(parser.deck_tracker.deck_counts.at(4), 4u);
}

// The rules engine sends the deck again when the client reconnects. Where the log numbers the games, a
// deck message inside the game in play opens no game: the library is counted again from the game
// states that follow, and the game keeps its facts. The next game still opens by its number.
TEST(NumberedGames, AReconnectInsideAGameOpensNoGame) {
  const std::vector<uint32_t> deck = {1, 1, 2, 2};
  for (uint32_t game : {1u, 2u}) {
    SCOPED_TRACE("a reconnect in game " + std::to_string(game));
    FixedClock clock(5);
    LogParser parser(clock);
    parser.feed_line("[UnityCrossThreadLogger]Match to ME1: AuthenticateResponse");
    parser.feed_line(room_line("m-1", "MatchGameRoomStateType_Playing", {kThem, kMe}, "Traditional_Ladder"));
    parser.feed_line(gre_line({deck_message(deck, {}), numbered(1, {zone(kLibrary, "ZoneType_Library", 1, {11, 12, 13, 14})})}));
    if (game == 2) parser.feed_line(gre_line({numbered(2, {zone(kLibrary, "ZoneType_Library", 1, {21, 22, 23, 24})})}));
    parser.feed_line(gre_line({game_state({zone(kHand, "ZoneType_Hand", 1, {31}), zone(kLibrary, "ZoneType_Library", 1, {32, 33, 34})},
                                          {card(31, 1, 1, kHand)}, {}, Turn{1, 1})}));
    PendingMatch& match = parser.pending.at("m-1");
    ASSERT_EQ(match.on_play.size(), game);
    match.first_land_turn.back() = 1;

    parser.feed_line(gre_line({deck_message(deck, {}),
                               numbered(game, {zone(kHand, "ZoneType_Hand", 1, {31, 35}), zone(kLibrary, "ZoneType_Library", 1, {33, 34})},
                                        {card(31, 1, 1, kHand), card(35, 2, 1, kHand)})}));
    EXPECT_EQ(match.on_play.size(), game);
    EXPECT_EQ(match.on_play.back(), true);
    EXPECT_EQ(match.first_land_turn.back(), 1u);
    EXPECT_EQ(match.mulligans.back(), 0u);
    EXPECT_EQ(parser.deck_tracker.snapshot().second, 2u);
    EXPECT_EQ(match.deck_hash, fingerprint(deck));

    parser.feed_line(gre_line({numbered(game + 1, {zone(kLibrary, "ZoneType_Library", 1, {41, 42, 43, 44})})}));
    EXPECT_EQ(match.on_play.size(), game + 1);
    EXPECT_EQ(parser.deck_tracker.snapshot().second, 4u);
  }
}

// A client that sends a deck message for every game and numbers its game states besides: each game
// opens once, from its deck message.
TEST(NumberedGames, ADeckMessageForEveryGameOpensEachGameOnce) {
  FixedClock clock(5);
  LogParser parser(clock);
  parser.feed_line("[UnityCrossThreadLogger]Match to ME1: AuthenticateResponse");
  parser.feed_line(room_line("m-1", "MatchGameRoomStateType_Playing", {kThem, kMe}, "Traditional_Ladder"));
  for (uint32_t game = 1; game <= 3; ++game) {
    parser.feed_line(gre_line({deck_message({game, game}, {}), numbered(game, {zone(kLibrary, "ZoneType_Library", 1, {1, 2})})}));
    parser.feed_line(gre_line({numbered(game, {}, {}, {})}));
  }
  const PendingMatch& match = parser.pending.at("m-1");
  EXPECT_EQ(match.on_play.size(), 3u);
  EXPECT_EQ(match.deck_main, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(parser.deck_tracker.deck_counts.at(3), 2u);
}

}  // namespace
}  // namespace tracker
