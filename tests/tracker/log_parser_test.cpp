// Line framing, payload dispatch, parse-error counting, timestamps and the session state of LogParser.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"

namespace tracker {
namespace {

using namespace tracker::testing;

// Clock time in milliseconds. It differs from the timestamps written in the payloads below, such
// as 1772396000000, so an expected time shows whether it came from the log or from the clock.
constexpr uint64_t kNow = 1'772'000'000'000;

// The local player: id ME1, screen name Me#1, seat 1, team 1. The parser learns that this is the
// local side only from a line naming ME1, so tests that need a seat feed such a line. Zones and
// turns given seat 1 below belong to this player.
const Player kMe{"ME1", "Me#1", 1, 1};
const Player kThem{"OPP", "Them#2", 2, 2};

// A room state that starts a match. The opponent is listed first by default: until the local id is
// known, the first player listed is recorded as the opponent, so this order gives Them#2 in either
// case.
std::string playing(std::string_view match_id = "m-1", const std::vector<Player>& players = {kThem, kMe}) {
  return room_line(match_id, "MatchGameRoomStateType_Playing", players);
}

// A room state that ends a match, in event Ladder, with its timestamp written as a JSON string.
// Both results name 1, the team of kMe, so the finished record reads as a win once the local
// player is known.
std::string completed(std::string_view match_id = "m-1", const std::vector<Player>& players = {kThem, kMe}) {
  return room_line(match_id, "MatchGameRoomStateType_MatchCompleted", players, "Ladder", "\"1772396000000\"",
                   join({game_result(1), match_result(1)}));
}

TEST(LogParserFraming, DetailedLogsNotice) {
  struct Case {
    const char* line;
    // Three outcomes: enabled, disabled, or nullopt when the line is no such notice and the
    // parser's field stays unset.
    std::optional<bool> expected;
  };
  // Blanks after the colon, a logger prefix and a line ending are tolerated. The word itself is
  // matched by case, so "enabled" reads as false, while a line without the colon is no notice at
  // all and leaves nullopt.
  const Case cases[] = {
      {"DETAILED LOGS: DISABLED", false},
      {"DETAILED LOGS:      ENABLED", true},
      {"[UnityCrossThreadLogger]DETAILED LOGS: ENABLED\r\n", true},
      {"DETAILED LOGS: enabled", false},
      {"DETAILED LOGS ENABLED", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new parser for each case, since detailed_logs keeps its value between lines and a leftover
    // would hide a line that set nothing.
    FixedClock clock(kNow);
    LogParser parser(clock);
    parser.feed_line(c.line);
    EXPECT_EQ(parser.detailed_logs, c.expected);
  }
}

TEST(LogParserFraming, DetailedLogsLineIsNotReadFurther) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // The text behind the notice is a complete room state that would start match m-1 if it were
  // read, so an empty pending shows that the notice ends the handling of the line.
  parser.feed_line("DETAILED LOGS: ENABLED " + playing());
  EXPECT_TRUE(parser.pending.empty());
  EXPECT_EQ(parser.detailed_logs, true);
}

// The client id from the header of a message of the match service to the client ("Match to <id>:") or
// of the client to it ("<id> to Match:").
TEST(LogParserFraming, ClientIdFromMatchToLines) {
  struct Case {
    const char* line;
    std::optional<std::string> expected;
  };
  // The id is a run of letters and digits between its marker and the colon, with blanks around it
  // dropped. A hyphen, a missing colon or an empty id gives nothing rather than a shortened id
  // such as AB. In the sending form the id stands after the date and time, which must not be taken
  // as part of it.
  const Case cases[] = {
      {"[UnityCrossThreadLogger]3/1/2026 8:00:00 PM: Match to AB12CD: GreToClientEvent", "AB12CD"},
      {"[UnityCrossThreadLogger]Match to   AB12CD  : AuthenticateResponse\r", "AB12CD"},
      {"[UnityCrossThreadLogger]Match to AB-12CD: GreToClientEvent", std::nullopt},
      {"[UnityCrossThreadLogger]Match to AB12CD GreToClientEvent", std::nullopt},
      {"[UnityCrossThreadLogger]Match to : GreToClientEvent", std::nullopt},
      {"Match to AB12CD: GreToClientEvent", std::nullopt},  // not a logger line
      {"[UnityCrossThreadLogger]3/2/2026 10:00:52 PM: 5F76616E63D581C8 to Match: ClientToGremessage",
       "5F76616E63D581C8"},
      {"[UnityCrossThreadLogger]5F76616E to Match: ClientToGremessage", "5F76616E"},
      {"[UnityCrossThreadLogger]3/2/2026 10:00:52 PM: 5F76-616E to Match: ClientToGremessage", std::nullopt},
      {"[UnityCrossThreadLogger]3/2/2026 10:00:52 PM:  to Match: ClientToGremessage", std::nullopt},
      {"5F76616E to Match: ClientToGremessage", std::nullopt},  // not a logger line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FixedClock clock(kNow);
    LogParser parser(clock);
    parser.feed_line(c.line);
    EXPECT_EQ(parser.client_id, c.expected);
  }
}

TEST(LogParserFraming, WhichLinesCarryAPayload) {
  struct Case {
    std::string line;
    bool read;
  };
  // A payload is looked for where the line starts with a brace after leading blanks, or behind a
  // logger prefix. Other text in front, as in "Unity says", hides it even though the JSON that
  // follows is whole.
  const Case cases[] = {
      {playing(), true},
      {"   " + playing() + "\r\n", true},
      {"[UnityCrossThreadLogger]3/1/2026 8:00:00 PM: Match to ME1: MatchGameRoomStateChangedEvent " + playing(), true},
      {"[UnityCrossThreadLogger]Match to ME1: MatchGameRoomStateChangedEvent", false},
      {"Unity says " + playing(), false},
      {"", false},
      {"\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FixedClock clock(kNow);
    LogParser parser(clock);
    parser.feed_line(c.line);
    EXPECT_EQ(parser.pending.contains("m-1"), c.read);
    // A line without a payload is ordinary log text, so passing it over must not count as an
    // error.
    EXPECT_EQ(parser.parse_errors, 0u);
  }
}

// One line carries both the id and the room state. The seat and the screen name come from finding
// ME1 in the player list of that same payload, with no earlier line to name the local player.
TEST(LogParserFraming, MatchToIdIsTakenBeforeThePayloadOnTheSameLine) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  parser.feed_line("[UnityCrossThreadLogger]Match to ME1: MatchGameRoomStateChangedEvent " + playing());
  const PendingMatch& match = parser.pending.at("m-1");
  EXPECT_EQ(match.my_seat_id, 1u);
  EXPECT_EQ(match.opponent_name, "Them#2");
  EXPECT_EQ(parser.local_player, "Me#1");
}

// An unreadable payload counts where it loses something the tracker relies on: a room state, a
// sign-in reply, courses, or a deck message in a match. Rank payloads, game states and text read
// outside a match are let go without a count.
TEST(LogParserDispatch, ParseErrorsCountOnlyWhereThePayloadMatters) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    uint64_t errors;
  };
  // One closing brace is missing at the very end, so the deck message looks whole and the failure
  // shows only when the full text is parsed. It is used both in and outside a match to show that
  // the match decides whether it counts.
  const std::string deck_payload =
      "{ \"greToClientEvent\": { \"greToClientMessages\": [ { \"deckMessage\": { \"deckCards\": [1, 2] } } ] }";
  // The nested case opens 100000 arrays, which must end as one counted error and not exhaust the
  // stack. The large case is a valid room state followed by 9 MiB of blanks, so its size alone
  // gets it refused; 3 MiB of padding is accepted in a later test. In the last case the key lacks
  // its own quotes, so the text is not taken for a room state and its broken JSON does not matter.
  const Case cases[] = {
      {"room state that is not JSON", {"{ \"matchGameRoomStateChangedEvent\": { "}, 1},
      {"room state without a match id",
       {"{ \"timestamp\": \"5\", \"matchGameRoomStateChangedEvent\": { \"gameRoomInfo\": { \"stateType\": "
        "\"MatchGameRoomStateType_Playing\" } } }"},
       1},
      {"room state followed by more text", {playing() + " trailing"}, 1},
      {"authentication reply that is not JSON", {"{ \"authenticateResponse\": [ }"}, 1},
      {"course summary that is not JSON", {"{ \"CourseDeckSummary\": "}, 1},
      {"rank payload that is not JSON", {"{ \"constructedClass\": \"Gold\", "}, 0},
      {"game state that is not JSON", {playing(), "{ \"greToClientEvent\": { \"gameStateMessage\": { \"gameObjects\": ["}, 0},
      {"deck message that is not JSON, in a match", {playing(), deck_payload}, 1},
      {"deck message that is not JSON, outside a match", {deck_payload}, 0},
      {"rules-engine payload before any match", {gre_line({deck_message({1}, {}), game_state({zone(32, "ZoneType_Library", 1, {1})})})}, 0},
      {"payload nested far too deeply",
       {"{ \"matchGameRoomStateChangedEvent\": " + std::string(100000, '[') + std::string(100000, ']') + " }"},
       1},
      {"payload larger than the parser takes", {playing() + std::string(9 * 1024 * 1024, ' ')}, 1},
      {"key name without its quotes", {"{ \"note\": \"a matchGameRoomStateChangedEvent came\" "}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(kNow);
    LogParser parser(clock);
    // The lines of a case share one parser, so the expected number is the total over them; a
    // leading playing state is what puts the parser in a match.
    for (const std::string& line : c.lines) parser.feed_line(line);
    EXPECT_EQ(parser.parse_errors, c.errors);
  }
}

// The deck the player picks for a queue is that queue's course from then on, as a course list would
// register it. Its request is JSON written as a text (an object is read too); either that is not JSON
// counts a parse error and changes nothing.
TEST(LogParserDispatch, TheDeckChosenForAnEventBecomesItsCourse) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // Ladder first gets a course from a course list, so that the request below has something to
  // replace.
  parser.feed_line(R"({ "Courses": [ { "InternalEventName": "Ladder", "CourseDeckSummary": { "DeckId": "d-old", "Name": "Old" },
        "CourseDeck": { "MainDeck": [ { "cardId": 9, "quantity": 4 } ] } } ] })");
  // Two of card 5 and one of card 6. The quantities are expanded before hashing, which gives the
  // fingerprint of 5, 5, 6, and the blanks around the name are dropped.
  parser.feed_line(set_deck_line("Ladder", "d-new", " New ", {{5, 2}, {6, 1}}));
  EXPECT_EQ(parser.courses.at("Ladder"), (CourseInfo{"d-new", "New", fingerprint({5, 5, 6})}));
  // The deck is also filed under the fingerprint of its contents, so that a deck list alone can
  // lead back to its id and name.
  EXPECT_EQ(parser.decks_by_hash.at(fingerprint({5, 5, 6})), (std::pair<std::optional<std::string>, std::optional<std::string>>{"d-new", "New"}));
  EXPECT_EQ(parser.decks_by_hash.size(), 2u);  // the old deck keeps its name by its contents

  // Here the request is an object, its summary has no name and its main deck is empty. The missing
  // name stays nullopt instead of becoming an empty text, and the empty list still has a
  // fingerprint.
  parser.feed_line(R"([UnityCrossThreadLogger]==> EventSetDeckV3 {"id": "1", "request": {"EventName": "Play", "Summary": {"DeckId": "d-p"}, "Deck": {"MainDeck": []}}})");
  EXPECT_EQ(parser.courses.at("Play"), (CourseInfo{"d-p", std::nullopt, fingerprint({})}));
  EXPECT_EQ(parser.parse_errors, 0u);

  parser.feed_line(R"([UnityCrossThreadLogger]==> EventSetDeckV3 {"id": "2", "request": "{"EventName": "Ladder", "})");
  parser.feed_line(R"([UnityCrossThreadLogger]==> EventSetDeckV3 {"id": "3", "request": )");
  // One error for each of the two broken requests; the good ones before them added none.
  EXPECT_EQ(parser.parse_errors, 2u);
  // The broken request names Ladder too, yet the course set earlier stands, because a course is
  // replaced only after its request has been read.
  EXPECT_EQ(parser.courses.at("Ladder").deck_id, "d-new");
}

TEST(LogParserDispatch, RoomStateWithoutMatchIdStillMovesTheEventTime) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  parser.feed_line("{ \"matchGameRoomStateChangedEvent\": { \"gameRoomInfo\": { } } }");
  // The payload is refused for its missing match id, but its time is taken before that check, so a
  // single line both counts an error and moves last_event_ms.
  EXPECT_EQ(parser.parse_errors, 1u);
  EXPECT_EQ(parser.last_event_ms, kNow);  // no timestamp: the clock's time
}

TEST(LogParserDispatch, OnlyTheFirstMarkedBranchRuns) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // A room state that also names an authentication reply and a rank is read as a room state only.
  parser.feed_line(
      "{ \"timestamp\": 1772395200000, \"authenticateResponse\": { \"clientId\": \"ME1\" }, \"constructedClass\": "
      "\"Gold\", \"matchGameRoomStateChangedEvent\": { \"gameRoomInfo\": { \"gameRoomConfig\": { \"matchId\": "
      "\"m-9\" }, \"stateType\": \"MatchGameRoomStateType_Playing\" } } }");
  // The room state wins although it is written last in the payload: the choice follows the
  // parser's order of branches, not the order of keys in the text.
  EXPECT_EQ(parser.current_match_id, "m-9");
  EXPECT_FALSE(parser.client_id.has_value());
  EXPECT_FALSE(parser.current_rank.has_value());
}

TEST(LogParserDispatch, RulesEnginePayloadOutsideAMatchChangesNothing) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // In a match this line would fill the deck counts, the sideboard and the library. With no match
  // current it may only be held for the match that starts next, so none of the visible state
  // moves.
  parser.feed_line(gre_line({deck_message({1, 1, 2}, {3}),
                             game_state({zone(32, "ZoneType_Library", 1, {1, 2, 3})}, {}, {}, Turn{1, 1})}));
  EXPECT_TRUE(parser.deck_tracker.deck_counts.empty());
  EXPECT_TRUE(parser.sideboard.empty());
  // The live view has nothing new to show, so a held payload must not ask for a refresh.
  EXPECT_FALSE(parser.live_dirty);
  EXPECT_EQ(parser.parse_errors, 0u);
}

// Which rules-engine lines in a match are read and which are passed over before any JSON is parsed:
// what the tracker takes from each read line must still arrive, whatever the shortcuts around it.
TEST(LogParserDispatch, RulesEngineLinesReadAndPassedOver) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // after a playing state with the local seat known and a deck list
    // Judged by library_size, which stays unset until a game state with the local library has been
    // read.
    bool library_read;               // the deck tracker saw the local library
    std::optional<bool> on_play;     // the current game's play or draw
    std::optional<uint32_t> turn;
  };
  // Three objects in the library of seat 1, which is the local seat in these cases.
  const std::string library = zone(32, "ZoneType_Library", 1, {1, 2, 3});
  const std::string hand = zone(31, "ZoneType_Hand", 1, {4});
  // Turn 1 decides play or draw by comparing the active player with the local seat: active 1 gives
  // true, active 2 gives false, and turn 3 sets only the turn. The first answer stands, so a
  // second turn 1 with the other player changes nothing. Turn information outside a game state
  // still settles play or draw but leaves the match's turn unset. Zones without the
  // gameStateMessage key are not read, even when they hold the local library.
  const Case cases[] = {
      {"a game state with the local library", {gre_line({game_state({library})})}, true, std::nullopt, std::nullopt},
      {"a game state with turn information", {gre_line({game_state({}, {}, {}, Turn{3, 2})})}, false, std::nullopt, 3u},
      {"a game state with card objects", {gre_line({game_state({hand}, {card(4, 7, 1, 31)})})}, false, std::nullopt,
       std::nullopt},
      {"turn 1 in a game state: the game's play or draw", {gre_line({game_state({}, {}, {}, Turn{1, 1})})}, false,
       true, 1u},
      {"turn 1 of the opponent", {gre_line({game_state({}, {}, {}, Turn{1, 2})})}, false, false, 1u},
      {"turn 1 outside any game state",
       {"{ \"greToClientEvent\": { \"prompt\": { \"turnInfo\": { \"turnNumber\": 1, \"activePlayer\": 1 } } } }"},
       false, true, std::nullopt},
      {"turn 1 after the game's first turn was taken",
       {gre_line({game_state({}, {}, {}, Turn{1, 2})}), gre_line({game_state({}, {}, {}, Turn{1, 1})})}, false, false,
       1u},
      {"turn 1 written with blanks inside its object",
       {"{ \"greToClientEvent\": { \"turnInfo\": {  \"turnNumber\" :  1 , \"activePlayer\" : 2 } } }"}, false,
       false, std::nullopt},
      {"a game state with only zones of no interest", {gre_line({game_state({hand})})}, false, std::nullopt,
       std::nullopt},
      {"a game state without the state marker",
       {"{ \"greToClientEvent\": { \"zones\": [ " + library + " ], \"gameObjects\": [] } }"}, false, std::nullopt,
       std::nullopt},
      {"a logger line naming the event without a payload",
       {"[UnityCrossThreadLogger]Match to ME1: GreToClientEvent gameStateMessage ZoneType_Library"}, false,
       std::nullopt, std::nullopt},
      {"an unhandled-message notice", {"[UnityCrossThreadLogger]Received unhandled GREMessageType: GREMessageType_UIMessage"},
       false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(kNow);
    LogParser parser(clock);
    // The header names ME1 before the payload starts the match, so the local seat is known from
    // the first line.
    parser.feed_line("[UnityCrossThreadLogger]Match to ME1: MatchGameRoomStateChangedEvent " + playing());
    // The deck message opens the match's first game, which adds one entry to on_play with no
    // answer yet. Without it there would be no entry for turn 1 to fill.
    parser.feed_line(gre_line({deck_message({9, 9, 9}, {})}));
    for (const std::string& line : c.lines) parser.feed_line(line);
    const PendingMatch& match = parser.pending.at("m-1");
    EXPECT_EQ(parser.deck_tracker.library_size.has_value(), c.library_read);
    // This has to stop the test on failure, since calling back() on an empty vector is undefined.
    ASSERT_EQ(match.on_play.size(), 1u);
    EXPECT_EQ(match.on_play.back(), c.on_play);
    EXPECT_EQ(match.turn, c.turn);
    EXPECT_EQ(parser.parse_errors, 0u);
  }
}

TEST(LogParserDispatch, LiveDirtyOnlyForWhatTheLiveViewShows) {
  struct Case {
    const char* what;
    std::string line;
    bool dirty;
  };
  // A sign-in, a course or a season number changes what later matches are recorded with, but not
  // what is on screen. The season case has an empty rank class, so there is no rank to show; with
  // Gold and level 1 the same kind of payload marks the view as changed.
  const Case cases[] = {
      {"authentication", "{ \"authenticateResponse\": { \"clientId\": \"X1\" } }", false},
      {"course summary", "{ \"Courses\": [ { \"InternalEventName\": \"Ladder\", \"CourseDeckSummary\": { \"DeckId\": \"d\" } } ] }", false},
      {"season alone", "{ \"constructedSeasonOrdinal\": 88, \"constructedClass\": \"\" }", false},
      {"new rank", "{ \"constructedSeasonOrdinal\": 88, \"constructedClass\": \"Gold\", \"constructedLevel\": 1 }", true},
      {"detailed logs notice", "DETAILED LOGS: ENABLED", false},
      {"playing room state", playing(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(kNow);
    LogParser parser(clock);
    parser.feed_line(c.line);
    EXPECT_EQ(parser.live_dirty, c.dirty);
  }
}

TEST(PayloadTimestamp, ReadsMillisecondsAndTicks) {
  struct Case {
    const char* payload;
    std::optional<uint64_t> expected;
  };
  // The size of the number picks the unit: up to 999999999999999 it is milliseconds, and from
  // 1000000000000000 on it is ticks of 100 ns counted from the year 1. For 638400000000000000,
  // subtracting the 621355968000000000 ticks up to 1970 leaves 17044032000000000, and dividing by
  // 10000 gives 1704403200000. Ticks before 1970 become 0 and do not wrap around. A string may
  // carry one leading plus; signs beyond that, fractions and 18446744073709551616, one more than
  // 64 bits hold, give nullopt.
  const Case cases[] = {
      {"{ \"timestamp\": \"+1772395200000\" }", 1772395200000},
      {"{ \"timestamp\": 1772395200000 }", 1772395200000},
      {"{ \"timestamp\": 638400000000000000 }", 1704403200000},
      {"{ \"timestamp\": \"638400000000000000\" }", 1704403200000},
      {"{ \"timestamp\": 999999999999999 }", 999999999999999},
      {"{ \"timestamp\": 1000000000000000 }", 0},  // ticks before 1970
      {"{ \"timestamp\": \"\" }", std::nullopt},
      {"{ \"timestamp\": \"+\" }", std::nullopt},
      {"{ \"timestamp\": -5 }", std::nullopt},
      {"{ \"timestamp\": 12.5 }", std::nullopt},
      {"{ \"timestamp\": \"-5\" }", std::nullopt},
      {"{ \"timestamp\": \"++5\" }", std::nullopt},
      {"{ \"timestamp\": \"18446744073709551616\" }", std::nullopt},
      {"{ \"timestamp\": true }", std::nullopt},
      {"{ \"other\": 5 }", std::nullopt},
      {"[ 5 ]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Json payload(c.payload);
    EXPECT_EQ(payload_timestamp_ms(*payload), c.expected);
  }
}

TEST(ExtractU32After, DigitsRightAfterTheFirstMarker) {
  struct Case {
    const char* text;
    std::optional<uint32_t> expected;
  };
  // Only the first marker is looked at, and the digits must follow it directly: one blank is
  // enough for nullopt. 4294967295 is the largest value that fits, and one more gives nullopt
  // instead of wrapping to 0. Leading zeros are read as decimal, so 007 is 7.
  const Case cases[] = {
      {"\"turnNumber\":1,\"turnNumber\":2", 1},
      {"x\"turnNumber\":4294967295}", 4294967295u},
      {"\"turnNumber\":4294967296", std::nullopt},
      {"\"turnNumber\":99999999999999999999999", std::nullopt},
      {"\"turnNumber\": 1", std::nullopt},
      {"\"turnNumber\":", std::nullopt},
      {"\"turnNumber\":007", 7},
      {"nothing here", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(extract_u32_after(c.text, "\"turnNumber\":"), c.expected);
  }
}

TEST(LogParserSession, LocalPlayerLearnedAfterThePlayingState) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // The local player is listed first and nothing has named the local client id yet.
  parser.feed_line(playing("m-1", {kMe, kThem}));
  // With no id known, the first player listed is recorded as the opponent, which here is the local
  // player's own name. It is provisional until a line names the id.
  EXPECT_EQ(parser.pending.at("m-1").opponent_name, "Me#1");
  // The seat is left open instead of guessed, since play or draw and the library would otherwise
  // be read for the wrong side.
  EXPECT_FALSE(parser.pending.at("m-1").my_seat_id.has_value());

  // The first line naming the id settles the match at once.
  parser.feed_line("[UnityCrossThreadLogger]3/1/2026 8:00:01 PM: Match to ME1: GreToClientEvent");
  {
    // The reference lives only inside this block, because the completion fed further down removes
    // the match from pending.
    const PendingMatch& match = parser.pending.at("m-1");
    EXPECT_EQ(match.opponent_name, "Them#2");
    EXPECT_EQ(match.my_seat_id, 1u);
    EXPECT_EQ(match.my_team_id, 1u);
    EXPECT_EQ(match.my_name, "Me#1");
    EXPECT_EQ(parser.local_player, "Me#1");
  }

  // Its games are followed from then on.
  parser.feed_line(gre_line({deck_message({5, 5, 6}, {}),
                             game_state({zone(31, "ZoneType_Hand", 1, {11}), zone(32, "ZoneType_Library", 1, {12, 13})},
                                        {card(11, 5, 1, 31)}, {}, Turn{1, 1})}));
  // One game, opened by the deck message, with turn 1 active for seat 1: the local player was on
  // the play.
  EXPECT_EQ(parser.pending.at("m-1").on_play, (std::vector<std::optional<bool>>{true}));
  // The list has two copies of card 5, and object 11 in the hand is one of them, so 2 - 1 = 1 is
  // left.
  EXPECT_EQ(parser.deck_tracker.remaining.at(5), 1u);

  // The local player is listed first again, so the record is right only if the opponent is now
  // chosen by id and not by position.
  auto finished = parser.feed_line(completed("m-1", {kMe, kThem}));
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].opponent_name, "Them#2");
  EXPECT_EQ(finished[0].opponent_platform, "Windows");
  EXPECT_EQ(finished[0].my_team_id, 1u);
  EXPECT_EQ(finished[0].result, "win");
}

TEST(LogParserSession, OpponentNamedBeforeTheIdIsKeptWhenItWasSomeoneElse) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  parser.feed_line(playing("m-1", {kThem, kMe}));
  // This time the id comes from the sign-in reply instead of a header line, and it too settles the
  // match already pending.
  parser.feed_line("{ \"authenticateResponse\": { \"clientId\": \"ME1\" } }");
  // The provisional opponent was the other player after all, so learning the id fills in the seat
  // and leaves the name alone.
  EXPECT_EQ(parser.pending.at("m-1").opponent_name, "Them#2");
  EXPECT_EQ(parser.pending.at("m-1").my_seat_id, 1u);
}

TEST(LogParserSession, CompletionAfterResetStillYieldsARecord) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  parser.feed_line("{ \"authenticateResponse\": { \"clientId\": \"ME1\" } }");
  // This course has a deck id and a name but no card list, so it can name the deck of a match but
  // gives no fingerprint.
  parser.feed_line(
      "{ \"Courses\": [ { \"InternalEventName\": \"Ladder\", \"CourseDeckSummary\": { \"DeckId\": \"d-7\", "
      "\"Name\": \" Burn \" } } ] }");
  parser.feed_line(playing());
  parser.feed_line(gre_line({deck_message({5, 5, 6}, {7})}));
  // Cleared by hand, so that the check after the reset sees the change made by the reset and not
  // the one left by the playing state.
  parser.live_dirty = false;

  parser.reset_session();
  EXPECT_TRUE(parser.live_dirty);
  EXPECT_TRUE(parser.pending.empty());
  EXPECT_FALSE(parser.current_match_id.has_value());
  EXPECT_TRUE(parser.deck_tracker.deck_counts.empty());
  EXPECT_TRUE(parser.sideboard.empty());
  // The reset drops what belongs to the match under way. The account and its courses stay, and the
  // completion below needs both: the id to tell the winner's side, the course to name the deck.
  EXPECT_EQ(parser.client_id, "ME1");
  EXPECT_EQ(parser.courses.size(), 1u);

  // The match is no longer pending, so the completion has to supply the players, the event and the
  // results on its own.
  auto finished = parser.feed_line(completed());
  ASSERT_EQ(finished.size(), 1u);
  const TrackedMatch& record = finished[0];
  EXPECT_EQ(record.started_at, 1772396000000u);  // created afresh by the completion
  // The name comes from the course of event Ladder, with its blanks dropped.
  EXPECT_EQ(record.deck_name, "Burn");
  EXPECT_EQ(record.deck_id, "d-7");
  // The card list came from the deck message read before the reset. It is not rebuilt, so the
  // record has a deck name and id without contents.
  EXPECT_FALSE(record.deck_main.has_value());
  EXPECT_FALSE(record.deck_hash.has_value());
  // The game comes from the result list of the completion; with no turn 1 seen for it, play or
  // draw stays unknown.
  ASSERT_EQ(record.games.size(), 1u);
  EXPECT_FALSE(record.games[0].on_play.has_value());
  EXPECT_EQ(record.result, "win");
}

// The game may write a match's first rules-engine payloads (its deck, the opening state) just before
// the room state that starts the match. What came since the last match ended is kept, within a small
// budget, and read in order once the match is current; an end, a reset or too much in between drops
// it, and a deck message drops whatever came before it.
TEST(LogParserSession, RulesEnginePayloadsBeforeThePlayingStateGoToTheMatchItStarts) {
  // Three main deck cards and one sideboard card, so the deck and the sideboard can be checked
  // apart.
  const std::string deck = gre_line({deck_message({5, 5, 6}, {7})});
  // Read after the deck, the library stays known; read before it, loading the deck would forget it.
  const std::string opening = gre_line({game_state({zone(32, "ZoneType_Library", 1, {11, 12, 13})}, {}, {}, Turn{1, 1})});
  // An object on the battlefield that belongs to seat 2. Were it read for the new match, its card
  // would turn up in opponent_seen.
  const std::string opponent_card =
      gre_line({game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {900})}, {card(900, 44, 2, 28)})});
  const std::string later_turn = gre_line({game_state({}, {}, {}, Turn{2, 2})});
  // Not a log line: the loop below calls reset_session when it meets this text, so a reset can
  // stand at a chosen place among the lines.
  const std::string kReset = "(the log is replaced)";
  auto times = [](const std::string& line, int n) { return std::vector<std::string>(n, line); };
  // Joins two lists of lines, keeping their order. The first is taken by value because it is
  // extended and returned.
  auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  struct Case {
    const char* what;
    std::vector<std::string> before;  // lines ahead of the playing state
    bool deck;                        // the match took the held deck message
    bool opening;                     // ... and the opening state after it
  };
  // Deck, opening and seven later turns make nine payloads, which is over the budget. The turn
  // expected then is nullopt and not 2, so everything held goes, and not just the oldest. A single
  // payload padded by 300 KiB has the same effect on the deck held before it. After such a loss a
  // deck message starts the holding afresh, so nine turns followed by deck and opening still give
  // both.
  const Case cases[] = {
      {"room lines only", {}, false, false},
      {"the deck, then the opening state", {deck, opening}, true, true},
      {"the opening state alone", {opening}, false, true},
      {"another match ends in between", {deck, opening, completed("m-0")}, false, false},
      {"the log is replaced in between", {deck, opening, kReset}, false, false},
      {"more payloads than are held", then({deck, opening}, times(later_turn, 7)), false, false},
      {"a payload larger than what is held", {deck, opening + std::string(300 * 1024, ' ')}, false, false},
      {"too much, then the next match's deck", then(times(later_turn, 9), {deck, opening}), true, true},
      {"what came before a deck message", {opponent_card, deck, opening}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(kNow);
    LogParser parser(clock);
    // The local id is known beforehand, so the seat is there when the held payloads are read at
    // the playing state.
    parser.feed_line("[UnityCrossThreadLogger]Match to ME1: AuthenticateResponse");
    for (const std::string& line : c.before) {
      if (line == kReset) {
        parser.reset_session();
      } else {
        parser.feed_line(line);
      }
    }
    EXPECT_TRUE(parser.deck_tracker.deck_counts.empty());  // nothing is read while no match is current
    parser.feed_line(playing());
    const PendingMatch& match = parser.pending.at("m-1");
    EXPECT_EQ(match.deck_hash.has_value(), c.deck);
    EXPECT_EQ(match.deck_side.has_value(), c.deck);
    EXPECT_EQ(parser.sideboard, c.deck ? std::vector<uint32_t>{7} : std::vector<uint32_t>{});
    EXPECT_EQ(parser.deck_tracker.library_size.has_value(), c.opening);
    // The opening state alone sets the turn but no play or draw, since it is the deck message that
    // opens the game its answer belongs to. With the deck read first, turn 1 of seat 1 gives true.
    EXPECT_EQ(match.on_play, c.deck ? std::vector<std::optional<bool>>{true} : std::vector<std::optional<bool>>{});
    EXPECT_EQ(match.turn, c.opening ? std::optional<uint32_t>(1) : std::nullopt);
    // Matters for the last case: the opponent's card was held before the deck message and must
    // have been dropped with it.
    EXPECT_TRUE(match.opponent_seen.empty());
    EXPECT_EQ(parser.parse_errors, 0u);

    // Held payloads are read once: the next match starts with nothing.
    parser.feed_line(completed());
    // Match m-2 gets no payloads of its own, so a deck or a library found here could only be left
    // over from m-1.
    parser.feed_line(playing("m-2"));
    EXPECT_FALSE(parser.pending.at("m-2").deck_hash.has_value());
    EXPECT_FALSE(parser.deck_tracker.library_size.has_value());
  }
}

// A game state the game writes after a match completed is held like any payload that comes between two
// matches; when it names that match, the next match drops it instead of opening its first game from it.
TEST(LogParserSession, AHeldGameStateOfAnotherMatchIsDropped) {
  // A game state that names its match in gameInfo, which the held payloads of the previous test do
  // not. Turn 9 is easy to recognise if it ends up in the wrong match.
  auto late_state = [](std::string_view match_id) {
    return "[UnityCrossThreadLogger]3/1/2026 8:30:00 PM: Match to ME1: GreToClientEvent {\"greToClientEvent\": "
           "{\"greToClientMessages\": [{\"type\": \"GREMessageType_GameStateMessage\", \"gameStateMessage\": "
           "{\"type\": \"GameStateType_Diff\", \"gameInfo\": {\"matchID\": \"" + std::string(match_id) +
           "\", \"gameNumber\": 1, \"stage\": \"GameStage_GameOver\"}, \"turnInfo\": {\"turnNumber\": 9, "
           "\"activePlayer\": 2}}}]}}";
  };
  struct Case {
    const char* what;
    std::string held;
    bool kept;
  };
  // The two payloads differ only in the match id, so that id alone decides whether the held state
  // is kept.
  const Case cases[] = {
      {"it names the match that ended", late_state("m-0"), false},
      {"it names the match that starts", late_state("m-1"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(kNow);
    LogParser parser(clock);
    parser.feed_line("[UnityCrossThreadLogger]Match to ME1: AuthenticateResponse");
    parser.feed_line(playing("m-0"));
    parser.feed_line(completed("m-0"));
    parser.feed_line(c.held);
    parser.feed_line(playing("m-1"));
    const PendingMatch& match = parser.pending.at("m-1");
    // The game information in the kept state, with game number 1, opens the first game even
    // without a deck message. When the state is dropped, no game has been opened yet.
    EXPECT_EQ(match.on_play.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(match.turn, c.kept ? std::optional<uint32_t>(9) : std::nullopt);

    // The match's own deck message, after its playing state: the deck of its first game.
    parser.feed_line(gre_line({deck_message({5, 5, 6}, {})}));
    EXPECT_EQ(match.deck_hash, fingerprint({5, 5, 6}));
    // One game in both cases. After a kept state the deck message joins the game already open;
    // after a dropped one it opens the first. A second entry here would shift play or draw to the
    // wrong game.
    EXPECT_EQ(match.on_play.size(), 1u);
    // The deck message that arrives late must not wipe the turn taken from the kept state.
    EXPECT_EQ(match.turn, c.kept ? std::optional<uint32_t>(9) : std::nullopt);
  }
}

// When another account signs in, the rank, season, courses and deck identities learnt for the last one
// are forgotten: none of them may name the new account's matches. The same account signing in again
// keeps them.
TEST(LogParserSession, AnotherAccountSigningInForgetsTheLastOnesRankAndCourses) {
  // A sign-in as two lines, the header and then the reply. Both name the id, so the parser meets
  // the same id twice in a row and must not take the second for another change.
  auto sign_in = [](std::string_view id) {
    return std::vector<std::string>{
        "[UnityCrossThreadLogger]3/1/2026 8:00:01 PM: Match to " + std::string(id) + ": AuthenticateResponse",
        "{\"transactionId\": \"a\", \"authenticateResponse\": {\"clientId\": \"" + std::string(id) +
            "\", \"screenName\": \"Someone\"}}"};
  };
  FixedClock clock(kNow);
  LogParser parser(clock);
  for (const std::string& line : sign_in("ME1")) parser.feed_line(line);
  // The card list, two of card 5, also files the deck under its fingerprint; the last part of the
  // test depends on that entry.
  parser.feed_line(R"({ "Courses": [ { "InternalEventName": "Ladder", "CourseDeckSummary": { "DeckId": "d1", "Name": "One" },
        "CourseDeck": { "MainDeck": [ { "cardId": 5, "quantity": 2 } ] } } ] })");
  parser.feed_line(R"({"constructedSeasonOrdinal": 88, "constructedClass": "Gold", "constructedLevel": 3})");
  for (const std::string& line : sign_in("ME1")) parser.feed_line(line);
  EXPECT_EQ(parser.current_rank, "Gold 3");
  EXPECT_EQ(parser.courses.size(), 1u);

  // Cleared so that only the change of account can set it again.
  parser.live_dirty = false;
  for (const std::string& line : sign_in("ME2")) parser.feed_line(line);
  EXPECT_EQ(parser.client_id, "ME2");
  EXPECT_FALSE(parser.current_rank.has_value());
  EXPECT_FALSE(parser.season_ordinal.has_value());
  EXPECT_TRUE(parser.courses.empty());
  EXPECT_TRUE(parser.decks_by_hash.empty());
  EXPECT_TRUE(parser.live_dirty);  // the rank shown is gone

  parser.feed_line(playing("m-2", {kThem, Player{"ME2", "Other#3", 1, 1}}));
  // The deck 5, 5 has the same contents as the first account's deck One. If its entry in
  // decks_by_hash had survived the sign-in, this match would be given the name One and the id d1.
  parser.feed_line(gre_line({deck_message({5, 5}, {})}, "ME2"));
  const PendingMatch& match = parser.pending.at("m-2");
  EXPECT_FALSE(match.rank_at_start.has_value());
  EXPECT_FALSE(match.season_ordinal.has_value());
  EXPECT_FALSE(match.deck_name.has_value());
  EXPECT_FALSE(match.deck_id.has_value());
}

// A session may name its account only in the header lines of the match service's messages. When they
// name another account, what was learnt while the last one was named is forgotten: its rank and season,
// its courses and the deck names they gave, its screen name. What the game fetched after the last line
// that named the old account, or since a new log began, is the new account's (a newly signed-in account's
// rank and courses come before any line names it) and stays; a sign-in reply begins afresh.
TEST(LogParserSession, AnotherAccountInTheHeadersForgetsWhatWasLearntForTheLastOne) {
  // A course list with one event and four copies of one card. Different cards give different
  // fingerprints, so two such courses make two entries in decks_by_hash.
  auto courses = [](std::string_view event, std::string_view name, uint32_t card) {
    return "{\"Courses\": [{\"InternalEventName\": \"" + std::string(event) +
           "\", \"CourseDeckSummary\": {\"DeckId\": \"d-" + std::string(name) + "\", \"Name\": \"" +
           std::string(name) + "\"}, \"CourseDeck\": {\"MainDeck\": [{\"cardId\": " + std::to_string(card) +
           ", \"quantity\": 4}]}}]}";
  };
  // The level is fixed at 4, so Platinum is expected back as "Platinum 4".
  auto rank = [](std::string_view rank_class, uint32_t season) {
    return "{\"constructedSeasonOrdinal\": " + std::to_string(season) + ", \"constructedClass\": \"" +
           std::string(rank_class) + "\", \"constructedLevel\": 4}";
  };
  const std::string names_first = "[UnityCrossThreadLogger]3/1/2026 8:00:01 PM: Match to ME1: GreToClientEvent";
  const std::string names_second = "[UnityCrossThreadLogger]3/1/2026 9:00:01 PM: Match to ME2: GreToClientEvent";
  const std::string second_sends = "[UnityCrossThreadLogger]3/1/2026 9:00:01 PM: ME2 to Match: ClientToGremessage";
  const std::string second_signs_in = "{\"authenticateResponse\": {\"clientId\": \"ME2\"}}";
  // Not a log line: the loop below calls begin_next_log for it, which marks the point from which
  // fetched data no longer counts as the last account's.
  const std::string kNextLog = "(the game's next log begins)";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::optional<std::string> rank;       // afterwards
    std::vector<std::string> events;      // the courses left
    std::optional<std::string> local_player;
  };
  const std::string first_match = playing("m-0", {kThem, kMe});
  // A line naming ME1 claims for that account what was learnt up to then. In the fourth case Gold
  // and Play come after the last such line, so they survive the change to ME2 while Platinum and
  // Ladder go. Naming ME1 once more after them claims them too, and nothing is left. A start of a
  // new log draws the same border without a further line of ME1. The sign-in reply ignores the
  // border and clears all of it. The screen name Me#1 comes from the first match, so it goes with
  // ME1.
  const Case cases[] = {
      {"the same account named again",
       {names_first, rank("Platinum", 91), courses("Ladder", "One", 5), first_match, names_first}, "Platinum 4",
       {"Ladder"}, "Me#1"},
      {"another account named",
       {rank("Platinum", 91), courses("Ladder", "One", 5), names_first, first_match, names_second}, std::nullopt, {},
       std::nullopt},
      {"another account sends",
       {rank("Platinum", 91), courses("Ladder", "One", 5), names_first, first_match, second_sends}, std::nullopt, {},
       std::nullopt},
      {"the new account's rank and courses fetched before its first line",
       {names_first, rank("Platinum", 91), courses("Ladder", "One", 5), first_match, names_first, rank("Gold", 91),
        courses("Play", "Two", 6), names_second},
       "Gold 4", {"Play"}, std::nullopt},
      {"... in the game's next log",
       {names_first, rank("Platinum", 91), courses("Ladder", "One", 5), kNextLog, rank("Gold", 91),
        courses("Play", "Two", 6), names_second},
       "Gold 4", {"Play"}, std::nullopt},
      {"... and the old account named once more in between",
       {names_first, rank("Platinum", 91), courses("Ladder", "One", 5), first_match, rank("Gold", 91),
        courses("Play", "Two", 6), names_first, names_second},
       std::nullopt, {}, std::nullopt},
      {"a sign-in reply of the new account after them",
       {names_first, rank("Platinum", 91), courses("Ladder", "One", 5), first_match, rank("Gold", 91),
        courses("Play", "Two", 6), second_signs_in},
       std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedClock clock(kNow);
    LogParser parser(clock);
    for (const std::string& line : c.lines) {
      if (line == kNextLog) {
        parser.begin_next_log();
      } else {
        parser.feed_line(line);
      }
    }
    EXPECT_EQ(parser.current_rank, c.rank);
    // The season arrives in the same payload as the rank and must be kept or forgotten with it.
    EXPECT_EQ(parser.season_ordinal.has_value(), c.rank.has_value());
    std::vector<std::string> events;
    // At most one course is left in these cases, so the comparison does not depend on the order of
    // the container.
    for (const auto& [event, course] : parser.courses) events.push_back(event);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(parser.decks_by_hash.size(), c.events.size());  // one deck each
    EXPECT_EQ(parser.local_player, c.local_player);
  }
}

TEST(LogParserSession, SecondCompletionOfTheSameMatchYieldsAnotherRecord) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  parser.feed_line(playing());
  EXPECT_EQ(parser.feed_line(completed()).size(), 1u);
  // The first completion removed the match from pending, and the parser does not refuse an id it
  // has already finished: the second one creates the match afresh and finishes it again. A caller
  // that stores the records gets the same match id twice.
  EXPECT_EQ(parser.feed_line(completed()).size(), 1u);
  // The entry created for the second completion must be removed as well, or it would stay as a
  // match that is never finished.
  EXPECT_TRUE(parser.pending.empty());
}

TEST(LogParserSession, SmallPayloadsAfterALargeOneStillParse) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // Blanks after the JSON make the payload large without changing its meaning. A large, a small
  // and again a large one show that the size of one payload does not spoil the reading of the
  // next.
  parser.feed_line(playing("m-big") + std::string(3 * 1024 * 1024, ' '));
  parser.feed_line(playing("m-small"));
  parser.feed_line(playing("m-big-again") + std::string(2 * 1024 * 1024, ' '));
  // The three payloads have different match ids, so a payload lost or read from stale text would
  // show in the number of matches.
  EXPECT_EQ(parser.pending.size(), 3u);
  EXPECT_EQ(parser.parse_errors, 0u);
}

TEST(LogParserSession, OversizedCourseDeckIsNotExpanded) {
  FixedClock clock(kNow);
  LogParser parser(clock);
  // The quantity is the largest value of 64 bits. Expanding the deck to one entry per copy, as is
  // done for normal decks, would exhaust the memory.
  parser.feed_line(
      "{ \"Courses\": [ { \"InternalEventName\": \"Ladder\", \"CourseDeckSummary\": { \"DeckId\": \"d\" }, "
      "\"CourseDeck\": { \"MainDeck\": [ { \"cardId\": 1, \"quantity\": 18446744073709551615 } ] } } ] }");
  ASSERT_TRUE(parser.courses.contains("Ladder"));
  // The course stays usable through its deck id, but it has no fingerprint. A hash of a shortened
  // list would be worse than none, since it could match the deck of another match.
  EXPECT_FALSE(parser.courses.at("Ladder").deck_hash.has_value());
  EXPECT_TRUE(parser.decks_by_hash.empty());
}

}  // namespace
}  // namespace tracker
