// Pending matches from reserved players, new games, the best-of rule and the finished record.

#include <gtest/gtest.h>

#include "tracker/log_parser.h"
#include "tracker/match_assembly.h"
#include "tracker/parser_test_support.h"
#include "tracker/rank_and_courses.h"

namespace tracker {
namespace {

using testing::Json;

TEST(BestOf, FromTheEventId) {
  struct Case {
    const char* event_id;
    uint8_t best_of;
  };
  const Case cases[] = {
      {"Traditional_Ladder", 3}, {"Play_TRADITIONAL", 3}, {"Constructed_BO3_Event", 3}, {"Trad_Draft", 3},
      {"Event_BestOf3", 3},      {"_bo3", 3},             {"Ladder", 1},                {"Bo3Cube_Draft", 1},
      {"Unknown", 1},            {"", 1},                 {"Play-bo3", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event_id);
    EXPECT_EQ(best_of_for_event(c.event_id), c.best_of);
  }
}

TEST(FinalizeMatch, ResultFromTeamsAndResultList) {
  struct Case {
    const char* what;
    std::optional<uint32_t> my_team;
    std::vector<ResultEntry> results;
    std::string result;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"won", 1, {{"MatchScope_Match", 1, "ResultReason_Game", "ResultType_WinLoss"}}, "win", "ResultReason_Game"},
      {"lost", 1, {{"MatchScope_Match", 2, "ResultReason_Concede", "ResultType_WinLoss"}}, "loss", "ResultReason_Concede"},
      {"the second match entry decides",
       1,
       {{"MatchScope_Match", 1, "A", "ResultType_WinLoss"}, {"MatchScope_Match", std::nullopt, std::nullopt, "ResultType_Draw"}},
       "draw",
       std::nullopt},
      {"no team id of our own", std::nullopt, {{"MatchScope_Match", 1, std::nullopt, "ResultType_WinLoss"}}, "unknown", std::nullopt},
      {"a winner without team id", 1, {{"MatchScope_Match", std::nullopt, std::nullopt, "ResultType_WinLoss"}}, "unknown", std::nullopt},
      {"a draw reported with a known winner is judged by the ids", 2, {{"MatchScope_Match", 2, std::nullopt, "ResultType_Draw"}}, "win", std::nullopt},
      {"no match entry", 1, {{"MatchScope_Game", 1, std::nullopt, std::nullopt}}, "unknown", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingMatch match;
    match.my_team_id = c.my_team;
    TrackedMatch record = finalize_match("m", match, 10, c.results);
    EXPECT_EQ(record.result, c.result);
    EXPECT_EQ(record.result_reason, c.reason);
  }
}

TEST(FinalizeMatch, GamesTakeTheFactsTheyHave) {
  PendingMatch match;
  open_new_game(match, {1}, {}, {});
  open_new_game(match, {1}, {}, {});
  match.on_play = {true, false};
  match.mulligans = {2, std::nullopt};
  match.first_land_turn = {std::nullopt, 3};
  std::vector<ResultEntry> results = {{"MatchScope_Game", 1, "R1", std::nullopt},
                                      {"Other", 2, std::nullopt, std::nullopt},
                                      {"MatchScope_Game", 2, std::nullopt, std::nullopt},
                                      {"MatchScope_Game", 1, std::nullopt, std::nullopt}};
  TrackedMatch record = finalize_match("m", match, 10, results);
  ASSERT_EQ(record.games.size(), 3u);
  EXPECT_EQ(record.games[0], (TrackedGame{1, "R1", true, 2, std::nullopt}));
  EXPECT_EQ(record.games[1], (TrackedGame{2, std::nullopt, false, std::nullopt, 3}));
  EXPECT_EQ(record.games[2], (TrackedGame{1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(FinalizeMatch, DefaultsOfAnAlmostEmptyMatch) {
  PendingMatch match;  // created by a payload whose time came out as 0
  TrackedMatch record = finalize_match("m-0", match, 1234, {});
  EXPECT_EQ(record.started_at, 1234u);
  EXPECT_EQ(record.ended_at, 1234u);
  EXPECT_EQ(record.event_id, "Unknown");
  EXPECT_EQ(record.best_of, 1);
  EXPECT_EQ(record.my_team_id, 0u);
  EXPECT_TRUE(record.games.empty());
  EXPECT_FALSE(record.opponent_seen.has_value());
  EXPECT_FALSE(record.opponent_basics.has_value());
}

TEST(NewGame, FirstGameSettlesTheDeckIdentity) {
  std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> known = {
      {fingerprint({3, 1, 1}), {std::nullopt, "Known"}}};
  PendingMatch match;
  match.deck_id = "from-course";
  match.deck_name = "Course";
  open_new_game(match, {1, 3, 1}, {9}, known);
  EXPECT_FALSE(match.deck_id.has_value());  // replaced even by a missing id
  EXPECT_EQ(match.deck_name, "Known");
  EXPECT_EQ(match.deck_hash, fingerprint({1, 1, 3}));
  EXPECT_EQ(match.deck_main, (std::vector<uint32_t>{1, 3, 1}));

  match.turn = 7;
  match.game_instances[5] = 6;
  open_new_game(match, {2, 2}, {}, known);
  EXPECT_EQ(match.deck_main, (std::vector<uint32_t>{1, 3, 1}));
  EXPECT_EQ(match.deck_side, (std::vector<uint32_t>{9}));
  EXPECT_FALSE(match.turn.has_value());
  EXPECT_TRUE(match.game_instances.empty());
  EXPECT_EQ(match.on_play.size(), 2u);
  EXPECT_EQ(match.mulligans, (std::vector<std::optional<uint32_t>>{0, 0}));
  EXPECT_TRUE(match.awaiting_play_draw);
  EXPECT_TRUE(match.mulligan_phase);
}

TEST(NewGame, ByItsNumberPastTheGamesOpenedSoFar) {
  struct Case {
    const char* what;
    size_t opened;      // games opened before
    uint32_t number;    // the game number a game state names
    bool opens;
    std::vector<std::optional<uint32_t>> mulligans;  // afterwards: the skipped games have no facts
  };
  const Case cases[] = {
      {"game 1 of a match whose deck message was never seen", 0, 1, true, {0}},
      {"the next game", 1, 2, true, {2, 0}},
      {"a game further on: the one between keeps its place", 1, 3, true, {2, std::nullopt, 0}},
      {"the current game", 2, 2, false, {2, 2}},
      {"an earlier game", 2, 1, false, {2, 2}},
      {"no game", 1, 0, false, {2}},
      {"more games than a match has", 1, 6, false, {2}},
      {"a number of no game at all", 1, 4294967295u, false, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingMatch match;
    match.deck_hash = "h";
    match.deck_main = std::vector<uint32_t>{1};
    for (size_t i = 0; i < c.opened; ++i) {
      match.on_play.push_back(true);
      match.mulligans.push_back(2);
      match.first_land_turn.push_back(1);
    }
    match.game_state_seen = true;  // the games opened were played
    match.turn = 7;
    match.game_instances[5] = 6;
    match.submitted_deck = DeckMessage{{4}, {}};
    EXPECT_EQ(open_numbered_game(match, c.number), c.opens);
    EXPECT_EQ(match.mulligans, c.mulligans);
    EXPECT_EQ(match.on_play.size(), c.mulligans.size());
    EXPECT_EQ(match.first_land_turn.size(), c.mulligans.size());
    EXPECT_EQ(match.turn.has_value(), !c.opens);
    EXPECT_EQ(match.game_instances.empty(), c.opens);
    EXPECT_EQ(match.awaiting_play_draw, c.opens);
    EXPECT_EQ(match.mulligan_phase, c.opens);
    if (c.opens) {
      EXPECT_FALSE(match.on_play.back().has_value());
    }
    // The deck identity and the deck asked for are the caller's to use.
    EXPECT_EQ(match.deck_hash, "h");
    EXPECT_EQ(match.deck_main, (std::vector<uint32_t>{1}));
    EXPECT_EQ(match.submitted_deck, (DeckMessage{{4}, {}}));
  }
}

// A game that a deck message opened and that no state has numbered yet is the game the first state
// numbers: the client connected inside a later game and the rules engine sent that game's deck. The game
// moves to its number behind games without facts and opens nothing; when it had been taken for game 1,
// its deck is no longer the match's, and the name the course gave before that deck came is back.
TEST(NewGame, ADeckMessageBeforeAnyStateIsTheDeckOfTheGameTheStateNumbers) {
  const std::vector<uint32_t> boarded = {1, 1, 4};
  const DecksByHash known = {{fingerprint(boarded), {"d-other", "Other"}}};
  struct Case {
    const char* what;
    size_t played;     // games played before the deck message
    uint32_t number;   // the number of the first state after it
    size_t games;      // games afterwards
    bool deck_stays;   // the match keeps the deck it had
  };
  const Case cases[] = {
      {"taken for game 1, it is game 2's", 0, 2, 2, false},
      {"taken for game 1, it is game 3's", 0, 3, 3, false},
      {"taken for game 2, it is game 3's", 1, 3, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingMatch match;
    take_course_identity(match, CourseInfo{"d-course", "Course", fingerprint({1, 1, 3})});
    if (c.played > 0) {
      open_new_game(match, {1, 1, 3}, {}, known);
      match.game_state_seen = true;
      match.mulligans.back() = 1;
      match.on_play.back() = true;
    }
    open_new_game(match, boarded, {3}, known);
    match.mulligans.back() = 2;  // counted in the game the deck opened
    EXPECT_FALSE(open_numbered_game(match, c.number));
    EXPECT_EQ(match.on_play.size(), c.games);
    EXPECT_EQ(match.mulligans.size(), c.games);
    EXPECT_EQ(match.first_land_turn.size(), c.games);
    EXPECT_EQ(match.mulligans.back(), 2u);
    for (size_t i = c.played; i + 1 < c.games; ++i) {
      EXPECT_FALSE(match.mulligans[i].has_value()) << "game " << i + 1;
      EXPECT_FALSE(match.on_play[i].has_value()) << "game " << i + 1;
    }
    if (c.played > 0) {
      EXPECT_EQ(match.mulligans[0], 1u);
    }
    EXPECT_EQ(match.deck_hash, c.deck_stays ? std::optional<std::string>(fingerprint({1, 1, 3})) : std::nullopt);
    EXPECT_EQ(match.deck_main.has_value(), c.deck_stays);
    EXPECT_EQ(match.deck_side.has_value(), c.deck_stays);
    EXPECT_EQ(match.deck_name, "Course");
    EXPECT_EQ(match.deck_id, "d-course");
  }
}

// The match's deck is the one its first game was played with: a deck message that comes only for a
// later game (its first game opened by number) names none. A game that brings its own deck message
// is played with that deck, not with one asked for before it.
TEST(NewGame, OnlyTheFirstGamesDeckNamesTheMatchsDeck) {
  PendingMatch match;
  ASSERT_TRUE(open_numbered_game(match, 1));
  match.submitted_deck = DeckMessage{{9}, {}};
  open_new_game(match, {2, 2}, {5}, {{fingerprint({2, 2}), {"d-2", "Two"}}});
  EXPECT_EQ(match.on_play.size(), 2u);
  EXPECT_FALSE(match.deck_hash.has_value());
  EXPECT_FALSE(match.deck_main.has_value());
  EXPECT_FALSE(match.deck_id.has_value());
  EXPECT_FALSE(match.submitted_deck.has_value());
}

// The event's course names the match only when it lists the deck played, or lists none; otherwise the
// deck played is named by the deck identities, or the match has no name.
TEST(DeckIdentity, ACourseNamesTheMatchOnlyWhenItsDeckIsTheOnePlayed) {
  const std::vector<uint32_t> played = {1, 1, 3};
  const DecksByHash none;
  const DecksByHash knows_played = {{fingerprint(played), {"d-played", "Played"}}};
  struct Case {
    const char* what;
    std::optional<std::string> course_hash;
    bool deck_known_first;  // the deck was known before the course was looked at
    const DecksByHash& known;
    std::optional<std::string> name;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {"the course lists the deck played", fingerprint(played), false, none, "Course", "d-course"},
      {"the course lists no deck", std::nullopt, false, none, "Course", "d-course"},
      {"the course lists another deck", fingerprint({9}), false, none, std::nullopt, std::nullopt},
      {"... and the deck played is known by its contents", fingerprint({9}), false, knows_played, "Played", "d-played"},
      {"the deck known first, the course listing another", fingerprint({9}), true, none, std::nullopt, std::nullopt},
      {"the deck known first, the course listing it", fingerprint(played), true, none, "Course", "d-course"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CourseInfo course{"d-course", "Course", c.course_hash};
    PendingMatch match;
    if (c.deck_known_first) open_new_game(match, played, {}, c.known);
    take_course_identity(match, course);
    open_new_game(match, played, {}, c.known);
    take_course_identity(match, course);  // the completion looks at the course again
    EXPECT_EQ(match.deck_name, c.name);
    EXPECT_EQ(match.deck_id, c.id);
    EXPECT_EQ(match.deck_hash, fingerprint(played));
  }
}

TEST(UpsertPending, CreatesOnceAndRefreshesFromPlayers) {
  testing::FixedClock clock(1);
  LogParser parser(clock);
  parser.client_id = "ME";
  parser.current_rank = "Gold 1";
  parser.season_ordinal = 80;
  parser.courses["Ladder"] = CourseInfo{"d-1", "Burn", std::nullopt};

  parser.upsert_pending("m", 100, {{"X", std::nullopt, 2, 2, "Mac", std::nullopt}});
  const PendingMatch& match = parser.pending.at("m");
  EXPECT_EQ(match.started_at, 100u);
  EXPECT_EQ(match.rank_at_start, "Gold 1");
  EXPECT_FALSE(match.opponent_name.has_value());  // a player without a name does not settle the opponent
  EXPECT_FALSE(match.deck_name.has_value());

  parser.current_rank = "Gold 2";
  parser.upsert_pending("m", 200,
                        {{"ME", "Me", 1, 1, "Windows", "Ladder"},
                         {"OPP", "Them", 2, 2, "Mac", "Other"},
                         {"THIRD", "Third", 3, 3, "Mac", std::nullopt}});
  EXPECT_EQ(match.started_at, 100u);
  EXPECT_EQ(match.rank_at_start, "Gold 1");
  EXPECT_EQ(match.season_ordinal, 80u);
  EXPECT_EQ(match.event_id, "Ladder");
  EXPECT_EQ(match.my_seat_id, 1u);
  EXPECT_EQ(match.my_team_id, 1u);
  EXPECT_EQ(match.my_name, "Me");
  EXPECT_EQ(parser.local_player, "Me");
  EXPECT_EQ(match.opponent_name, "Them");
  EXPECT_EQ(match.opponent_platform, "Mac");
  EXPECT_EQ(match.deck_name, "Burn");
  EXPECT_EQ(match.deck_id, "d-1");

  // The local player listed without a seat: the seat is replaced by the absent value.
  parser.upsert_pending("m", 300, {{"ME", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  EXPECT_FALSE(match.my_seat_id.has_value());
  EXPECT_EQ(parser.local_player, "Me");
}

TEST(ReservedPlayers, MistypedKeysAreAbsent) {
  Json list(R"([ { "userId": 5, "playerName": "A", "teamId": -1, "systemSeatId": 2.0, "platformId": null },
                 "not an object" ])");
  auto players = read_reserved_players(*list);
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0], (ReservedPlayer{"", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(players[1], ReservedPlayer{});
}

}  // namespace
}  // namespace tracker
