// The game client restarted during a match: its log ends (renamed to Player-prev.log) and the new log
// resumes the same match with the room's playing state, the deck sent again and the game in play as a
// full state. The match keeps its games, deck and facts and is recorded as if the log had never been
// broken; another match in the new log drops it. A game the log joins in progress leaves out what the
// log never showed of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tracker/bo3_script.h"
#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

using namespace tracker::testing;

// The hand-written fixture: the old log ends in game 2 at turn 4 and the new one resumes the match from
// a full state of turn 5. Read as one log, or as two with the new log begun between them, the record is
// the one derived from the lines by hand.
TEST(ClientRestart, TheFixtureGivesTheRecordOfTheUnbrokenLog) {
  const std::vector<std::string> old_log = split_lines(read_text_file(MLG_TEST_DATA_DIR "/client_restart_bo3.log"));
  const std::vector<std::string> new_log =
      split_lines(read_text_file(MLG_TEST_DATA_DIR "/client_restart_bo3.resumed.log"));
  std::string expected = read_text_file(MLG_TEST_DATA_DIR "/client_restart_bo3.expected.jsonl");
  ASSERT_FALSE(expected.empty());
  expected.pop_back();  // its line feed
  for (bool new_log_begun : {false, true}) {
    SCOPED_TRACE(new_log_begun ? "two logs" : "one log");
    FixedClock clock(1);
    LogParser parser(clock);
    std::vector<std::string> recorded = feed(parser, old_log);
    if (new_log_begun) parser.begin_next_log();
    std::vector<std::string> more = feed(parser, new_log);
    recorded.insert(recorded.end(), more.begin(), more.end());
    EXPECT_EQ(recorded, std::vector<std::string>{expected});
    EXPECT_EQ(parser.parse_errors, 0u);
  }
}

// A restart at every moment of a best of three, between any two of its log lines: in game 1, 2 or 3,
// during the mulligans, between the games, before the first deck or after the last game, the match
// coming back in each order the client may log it. The match is recorded once, equal to the record of
// the log of the same match played without a restart; so is the same log read as one, the resumed
// lines in it as after a reconnect.
TEST(ClientRestart, AtEveryMomentOfABo3TheMatchIsRecordedAsWithoutTheRestart) {
  const Bo3Script script("4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a31");
  const auto& steps = script.steps();
  FixedClock clock(1);
  LogParser reference(clock);
  const std::vector<std::string> unbroken = feed(reference, lines_of(steps, 0, steps.size()));
  ASSERT_EQ(unbroken.size(), 1u);
  // The record holds every fact: the restarts below have something to lose.
  const nlohmann::json record = nlohmann::json::parse(unbroken[0]);
  EXPECT_EQ(record["games"], nlohmann::json::parse(R"([
      {"winningTeamId":1,"reason":"ResultReason_Game","onPlay":true,"mulligans":1,"firstLandTurn":1},
      {"winningTeamId":2,"reason":"ResultReason_Game","onPlay":false,"mulligans":0,"firstLandTurn":2},
      {"winningTeamId":1,"reason":"ResultReason_Game","onPlay":true,"mulligans":0,"firstLandTurn":3}])"));
  EXPECT_EQ(record["deckHash"], fingerprint(kDeck));
  EXPECT_EQ(record["myRank"], "Platinum 4");
  EXPECT_EQ(record["opponentSeen"], nlohmann::json::parse("[80010, 80010, 80020]"));

  for (size_t cut = 1; cut < steps.size(); ++cut) {
    SCOPED_TRACE("restarted after step " + std::to_string(cut) + " of " + std::to_string(steps.size()));
    const Bo3Script::Moment& moment = steps[cut - 1].after;
    const std::vector<std::string> old_log = lines_of(steps, 0, cut);
    for (auto order : {Bo3Script::Resume::kTogether, Bo3Script::Resume::kApart, Bo3Script::Resume::kBeforeTheRoom}) {
      SCOPED_TRACE("resumed in order " + std::to_string(static_cast<int>(order)));
      std::vector<std::string> new_log = moment.in_match ? script.resumed(moment, order) : std::vector<std::string>{};
      new_log = then(new_log, lines_of(steps, cut, steps.size()));
      for (bool new_log_begun : {true, false}) {
        SCOPED_TRACE(new_log_begun ? "two logs" : "one log");
        LogParser parser(clock);
        std::vector<std::string> recorded = feed(parser, old_log);
        if (new_log_begun) parser.begin_next_log();
        recorded = then(recorded, feed(parser, new_log));
        EXPECT_EQ(recorded, unbroken);
        EXPECT_EQ(parser.parse_errors, 0u);
      }
    }
  }
}

// When the new log plays another match, the match in play when the old log ended will not come back: it
// is dropped unrecorded, and nothing of it (games, facts, library, deck) reaches the match that plays.
TEST(ClientRestart, AnotherMatchInTheNewLogDropsTheOneThatWasInPlay) {
  const Bo3Script old_match("4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a41");
  const Bo3Script next_match("4f1c2b9e-6a3d-4e8f-9b1a-2c3d4e5f6a42");
  FixedClock clock(1);
  LogParser reference(clock);
  const std::vector<std::string> alone = feed(reference, lines_of(next_match.steps(), 0, next_match.steps().size()));
  ASSERT_EQ(alone.size(), 1u);
  const auto& steps = old_match.steps();
  for (size_t cut = 1; cut < steps.size(); ++cut) {
    SCOPED_TRACE("restarted after step " + std::to_string(cut));
    LogParser parser(clock);
    std::vector<std::string> recorded = feed(parser, lines_of(steps, 0, cut));
    parser.begin_next_log();
    recorded = then(recorded, feed(parser, lines_of(next_match.steps(), 0, next_match.steps().size())));
    EXPECT_EQ(recorded, alone);
  }
}

// What settles a match put aside at the end of a log: the first room state of the next log that plays or
// completes a match. The same match takes it back, its games and facts whole; anything that shows it
// will not come back drops it, and a playing state of it afterwards starts it afresh.
TEST(ClientRestart, TheFirstRoomStateOfTheNewLogSettlesTheMatchPutAside) {
  const std::string id = "m-1";
  const std::vector<std::string> in_game_2 = then(
      then(room(id, "MatchGameRoomStateType_Playing", 1772560810000),
           logged("GreToClientEvent",
                  gre_event({connect_resp(kDeck, kSide),
                             state_message({{"type", "GameStateType_Full"},
                                            {"gameInfo", {{"gameNumber", 1}, {"stage", "GameStage_Start"}}}})}))),
      logged("GreToClientEvent",
             gre_event({state_message({{"type", "GameStateType_Diff"},
                                       {"gameInfo", {{"gameNumber", 2}, {"stage", "GameStage_Play"}}},
                                       {"turnInfo", {{"turnNumber", 1}, {"activePlayer", 2}}}})})));
  const std::vector<std::string> playing_again = room(id, "MatchGameRoomStateType_Playing", 1772561000000);
  const std::vector<std::string> completed_again =
      room(id, "MatchGameRoomStateType_MatchCompleted", 1772561500000, game_result(1) + ", " + game_result(1));
  const std::vector<std::string> another_match = room("m-2", "MatchGameRoomStateType_Playing", 1772560900000);
  enum class Between { kNothing, kAnotherRestart, kReset, kAnotherAccount, kSameAccount, kAnotherMatch, kLogLines };
  struct Case {
    const char* what;
    Between between;
    const std::vector<std::string>* resume;
    bool kept;
  };
  const Case cases[] = {
      {"its playing state", Between::kNothing, &playing_again, true},
      {"its completion alone", Between::kNothing, &completed_again, true},
      {"the game restarted again first", Between::kAnotherRestart, &playing_again, true},
      {"lines of no match first", Between::kLogLines, &playing_again, true},
      {"the same account named first", Between::kSameAccount, &playing_again, true},
      {"the log was reset first", Between::kReset, &playing_again, false},
      {"another account named first", Between::kAnotherAccount, &playing_again, false},
      {"another match played first", Between::kAnotherMatch, &playing_again, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(1);
    LogParser parser(clock);
    feed(parser, then({header("AuthenticateResponse")}, in_game_2));
    parser.begin_next_log();
    EXPECT_FALSE(parser.current_match_id.has_value());
    EXPECT_TRUE(parser.pending.empty());
    switch (c.between) {
      case Between::kNothing:
        break;
      case Between::kAnotherRestart:
        parser.begin_next_log();
        break;
      case Between::kReset:
        parser.reset_session();
        break;
      case Between::kAnotherAccount:
        parser.feed_line(header("GreToClientEvent", "Z5W8N3B1"));
        break;
      case Between::kSameAccount:
        parser.feed_line(header("GreToClientEvent"));
        break;
      case Between::kAnotherMatch:
        feed(parser, another_match);
        break;
      case Between::kLogLines:
        feed(parser, then(account_lines(), {"DETAILED LOGS: ENABLED"}));
        break;
    }
    std::vector<std::string> recorded = feed(parser, *c.resume);
    const size_t games = c.kept ? 2u : 0u;
    if (c.resume == &playing_again) {
      ASSERT_TRUE(parser.pending.contains(id));
      const PendingMatch& match = parser.pending.at(id);
      EXPECT_EQ(match.on_play.size(), games);
      EXPECT_EQ(match.started_at, c.kept ? 1772560810000u : 1772561000000u);
      EXPECT_EQ(match.deck_hash.has_value(), c.kept);
      EXPECT_EQ(parser.current_match_id, id);
      // The library of the game in play comes back with it.
      EXPECT_EQ(parser.deck_tracker.deck_counts.empty(), !c.kept);
      recorded = feed(parser, completed_again);
    }
    ASSERT_EQ(recorded.size(), 1u);
    const nlohmann::json record = nlohmann::json::parse(recorded[0]);
    EXPECT_EQ(record["startedAt"], c.kept ? 1772560810000u : 1772561000000u);
    EXPECT_EQ(record.contains("deckHash"), c.kept);
    EXPECT_EQ(record["games"][1].contains("onPlay"), c.kept);
  }
}

// The log joins a game in progress: its first state is a full state of a turn past the start (the
// program was not running, or the game's start is in a log rotated away). What the log never showed is
// left out: the mulligans, the play or draw unless turn 1 is in view, and the first land unless it is
// turn 1 (lands on the battlefield of a later turn may have come on any turn, and so may a land that
// left it). A game the log saw from its start keeps what it saw; a land that a full state shows on the
// battlefield when the log had seen none is no first land of that turn either.
TEST(GameJoinedInProgress, WhatTheLogNeverShowedIsLeftOut) {
  auto full = [](uint32_t game, uint32_t turn, uint32_t active, std::vector<Card> battlefield) {
    ojson state = {{"type", "GameStateType_Full"},
                   {"gameInfo", {{"gameNumber", game}, {"stage", "GameStage_Play"}, {"type", "GameType_Duel"}}},
                   {"turnInfo", {{"phase", "Phase_Main1"}, {"turnNumber", turn}, {"activePlayer", active}}}};
    std::vector<uint32_t> ids;
    ojson objects = ojson::array();
    for (const Card& c : battlefield) {
      ids.push_back(c.instance);
      objects.push_back(card_json(c, kBattlefield));
    }
    state["zones"] = {zone_json(kBattlefield, "ZoneType_Battlefield", std::nullopt, ids),
                      zone_json(kMyLibrary, "ZoneType_Library", 1, {1, 2, 3, 4, 5})};
    state["gameObjects"] = objects;
    return logged("GreToClientEvent", gre_event({state_message(state)}));
  };
  auto diff = [](uint32_t turn, uint32_t active, std::vector<Card> battlefield) {
    std::vector<uint32_t> ids;
    ojson objects = ojson::array();
    for (const Card& c : battlefield) {
      ids.push_back(c.instance);
      objects.push_back(card_json(c, kBattlefield));
    }
    ojson state = {{"type", "GameStateType_Diff"},
                   {"turnInfo", {{"phase", "Phase_Main1"}, {"turnNumber", turn}, {"activePlayer", active}}},
                   {"zones", {zone_json(kBattlefield, "ZoneType_Battlefield", std::nullopt, ids)}},
                   {"gameObjects", objects}};
    return logged("GreToClientEvent", gre_event({state_message(state)}));
  };
  auto start = [](uint32_t game) {
    ojson state = {{"type", "GameStateType_Full"},
                   {"gameInfo", {{"gameNumber", game}, {"stage", "GameStage_Start"}, {"type", "GameType_Duel"}}},
                   {"zones", {zone_json(kMyLibrary, "ZoneType_Library", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}}};
    return logged("GreToClientEvent", gre_event({state_message(state)}));
  };
  const auto deck = logged("GreToClientEvent", gre_event({connect_resp(kDeck, kSide)}));
  const auto boarded = logged("GreToClientEvent", gre_event({connect_resp(kBoarded, kBoardedSide)}));
  const Card mountain{10, kLand, 1};
  const Card mountain2{11, kLand, 1};
  const Card forest{20, kForest, 2};

  struct Case {
    const char* what;
    std::vector<std::string> lines;  // after the playing state
    nlohmann::json games;            // the facts of the record's two games
    bool deck_known;                 // game 1's list is the match's deck
  };
  const std::string no_facts = R"({"winningTeamId":1,"reason":"ResultReason_Game"})";
  auto games = [&](const std::string& first, const std::string& second) {
    return nlohmann::json::parse("[" + first + "," + second + "]");
  };
  auto facts = [](std::string_view more) {
    return R"({"winningTeamId":1,"reason":"ResultReason_Game")" + std::string(more) + "}";
  };
  const Case cases[] = {
      {"game 1 at turn 5, a land in play", then(deck, full(1, 5, 2, {mountain, forest})), games(no_facts, no_facts), true},
      {"game 1 at turn 5, no land in play, one on turn 6",
       then(then(deck, full(1, 5, 2, {forest})), diff(6, 1, {forest, mountain})), games(no_facts, no_facts), true},
      {"game 1 on my turn 1, a land in play", then(deck, full(1, 1, 1, {mountain})),
       games(facts(R"(,"onPlay":true,"firstLandTurn":1)"), no_facts), true},
      {"game 1 on their turn 1, a land on my turn 2", then(then(deck, full(1, 1, 2, {forest})), diff(2, 1, {forest, mountain})),
       games(facts(R"(,"onPlay":false,"firstLandTurn":2)"), no_facts), true},
      {"game 2 at turn 5, its boarded deck sent again", then(boarded, full(2, 5, 2, {mountain, forest})),
       games(no_facts, no_facts), false},
      {"game 2 at turn 5, no deck sent", full(2, 5, 2, {mountain, forest}), games(no_facts, no_facts), false},
      {"game 1 seen from its start; a land played while the log was away",
       then(then(then(deck, start(1)), diff(1, 1, {})), full(1, 3, 1, {mountain, mountain2})),
       games(facts(R"(,"onPlay":true,"mulligans":0)"), no_facts), true},
      {"game 1 seen from its start; no land yet when the full state comes",
       then(then(then(then(deck, start(1)), diff(1, 2, {forest})), full(1, 2, 1, {forest})), diff(2, 1, {forest, mountain})),
       games(facts(R"(,"onPlay":false,"mulligans":0,"firstLandTurn":2)"), no_facts), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(1);
    LogParser parser(clock);
    feed(parser, then(account_lines(), room("m-1", "MatchGameRoomStateType_Playing", 1772560810000)));
    feed(parser, c.lines);
    ASSERT_TRUE(parser.pending.contains("m-1"));
    const PendingMatch& match = parser.pending.at("m-1");
    EXPECT_FALSE(match.awaiting_play_draw && match.turn > 1u);  // turn 1 will not come again
    std::vector<std::string> recorded =
        feed(parser, room("m-1", "MatchGameRoomStateType_MatchCompleted", 1772561500000,
                          game_result(1) + ", " + game_result(1) + ", " + match_result(1)));
    ASSERT_EQ(recorded.size(), 1u);
    const nlohmann::json record = nlohmann::json::parse(recorded[0]);
    EXPECT_EQ(record["games"], c.games);
    EXPECT_EQ(record.value("deckHash", ""), c.deck_known ? fingerprint(kDeck) : "");
    EXPECT_EQ(record.contains("deckMain"), c.deck_known);
    // The course names the deck the queue is played with, whichever game the log joined.
    EXPECT_EQ(record["deckName"], "Small Red");
  }
}

}  // namespace
}  // namespace tracker
