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

#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

using namespace tracker::testing;
using ojson = nlohmann::ordered_json;

constexpr uint32_t kBattlefield = 28;
constexpr uint32_t kMyHand = 31;
constexpr uint32_t kMyLibrary = 32;
constexpr uint32_t kTheirLibrary = 36;
constexpr uint32_t kLand = 80001;
constexpr uint32_t kForest = 80010;
constexpr uint32_t kCreature = 80020;

const std::string kMeId = "K7Q2M9X4";
const Player kMe{kMeId, "Wanderer#54321", 1, 1};
const Player kThem{"P3R8T1V6", "Rival#12345", 2, 2};
const std::string kEvent = "Traditional_Ladder";

const std::vector<uint32_t> kDeck = {kLand, 70001, 70002, kLand, 70001, 70002, kLand, 70001, 70002, kLand};
const std::vector<uint32_t> kSide = {70010, 70010};
const std::vector<uint32_t> kBoarded = {kLand, 70001, 70010, kLand, 70001, 70002, kLand, 70001, 70002, kLand};
const std::vector<uint32_t> kBoardedSide = {70002, 70010};

std::string header(std::string_view what, std::string_view id = kMeId) {
  return "[UnityCrossThreadLogger]3/3/2026 6:00:00 PM: Match to " + std::string(id) + ": " + std::string(what);
}

// A logger line with its payload on the next line, as the client writes room states and rules-engine
// messages.
std::vector<std::string> logged(std::string_view what, const ojson& payload) {
  return {header(what), payload.dump()};
}

std::vector<std::string> then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> room(std::string_view match_id, std::string_view state, uint64_t ts,
                              std::string_view results = "") {
  return {header("MatchGameRoomStateChangedEvent"),
          room_line(match_id, state, {kThem, kMe}, kEvent, "\"" + std::to_string(ts) + "\"", results)};
}

std::vector<std::string> account_lines() {
  return {"[UnityCrossThreadLogger]<== EventGetCoursesV2(c-1)",
          R"({"Courses": [{"InternalEventName": "Traditional_Ladder", "CourseDeckSummary": {"DeckId": "d-red", "Name": "Small Red"}, )"
          R"("CourseDeck": {"MainDeck": [{"cardId": 80001, "quantity": 4}, {"cardId": 70001, "quantity": 3}, {"cardId": 70002, "quantity": 3}]}}]})",
          "[UnityCrossThreadLogger]<== RankGetCombinedRankInfo(r-1)",
          R"({"constructedSeasonOrdinal": 91, "constructedClass": "Platinum", "constructedLevel": 4})"};
}

ojson gre_event(std::vector<ojson> messages) {
  return {{"transactionId", "g"}, {"greToClientEvent", {{"greToClientMessages", std::move(messages)}}}};
}

ojson connect_resp(const std::vector<uint32_t>& deck, const std::vector<uint32_t>& side) {
  return {{"type", "GREMessageType_ConnectResp"},
          {"systemSeatIds", {1}},
          {"connectResp", {{"status", "ConnectionStatus_Success"}, {"deckMessage", {{"deckCards", deck}, {"sideboardCards", side}}}}}};
}

ojson state_message(ojson state) {
  return {{"type", "GREMessageType_GameStateMessage"}, {"systemSeatIds", {1}}, {"gameStateMessage", std::move(state)}};
}

ojson zone_json(uint32_t id, std::string_view type, std::optional<uint32_t> owner, const std::vector<uint32_t>& ids) {
  ojson zone = {{"zoneId", id}, {"type", type}};
  if (owner) zone["ownerSeatId"] = *owner;
  zone["objectInstanceIds"] = ids;
  return zone;
}

// One card of the table: its instance, card, owner and where it is.
struct Card {
  uint32_t instance;
  uint32_t grp;
  uint32_t owner;
};

ojson card_json(const Card& c, uint32_t zone) {
  ojson card = {{"instanceId", c.instance}, {"grpId", c.grp}, {"type", "GameObjectType_Card"},
                {"zoneId", zone},           {"ownerSeatId", c.owner}, {"controllerSeatId", c.owner}};
  if (c.grp == kLand || c.grp == kForest) {
    card["cardTypes"] = {"CardType_Land"};
    card["superTypes"] = {"SuperType_Basic"};
    card["subtypes"] = {c.grp == kLand ? "SubType_Mountain" : "SubType_Forest"};
  } else {
    card["cardTypes"] = {c.grp == kCreature ? "CardType_Creature" : "CardType_Instant"};
  }
  return card;
}

ojson id_changed_json(uint32_t from, uint32_t to) {
  return {{"type", {"AnnotationType_ObjectIdChanged"}},
          {"details", {{{"key", "orig_id"}, {"valueInt32", {from}}}, {{"key", "new_id"}, {"valueInt32", {to}}}}}};
}

// A best of three played out step by step as the client logs it, keeping the table as it stands so
// that the full state the rules engine sends a client connecting again can be written at any moment.
// Game 1: on the play, one mulligan, first land on turn 1. Game 2: boarded (the client submits the
// boarded list), on the draw, first land on turn 2. Game 3: on the play, no land before turn 3.
class Bo3Script {
 public:
  // What the client knows at a moment of the match.
  struct Moment {
    bool in_match = false;            // the match plays, its end not yet logged
    bool deck_sent = false;           // the rules engine sent the deck of the game in play
    uint32_t game = 0;                // the game in play or last played
    bool game_started = false;        // that game's full state was sent and it is not over
    uint32_t turn = 0;                // 0 while hands are drawn
    uint32_t active = 0;              // the seat whose turn it is
    std::vector<uint32_t> deck;       // the deck the game in play is played with
    std::vector<uint32_t> sideboard;
    std::vector<uint32_t> library;    // my library, top first
    std::vector<Card> hand;           // my hand
    std::vector<Card> battlefield;    // both players' permanents
    std::vector<uint32_t> their_library;
  };
  struct Step {
    std::vector<std::string> lines;
    Moment after;
  };

  explicit Bo3Script(std::string match_id) : match_id_(std::move(match_id)) {
    add(account_lines());
    now_.in_match = true;
    add(room(match_id_, "MatchGameRoomStateType_Playing", 1772560810000));
    play_game(1, kDeck, kSide, /*on_play=*/true, /*mulligans=*/1, /*land_turn=*/1, /*winner=*/1);
    between_games(/*boarded=*/true);
    play_game(2, kBoarded, kBoardedSide, false, 0, 2, 2);
    between_games(false);
    play_game(3, kDeck, kSide, true, 0, 3, 1);
    now_ = Moment{};
    add(room(match_id_, "MatchGameRoomStateType_MatchCompleted", 1772561500000,
             game_result(1) + ", " + game_result(2) + ", " + game_result(1) + ", " + match_result(1)));
  }

  const std::vector<Step>& steps() const { return steps_; }

  // The orders in which a client connecting again may log the match coming back.
  enum class Resume {
    kTogether,      // the room's playing state, then the deck and the game in play in one payload
    kApart,         // the playing state, the deck, then the game in play in a payload of its own
    kBeforeTheRoom, // the deck and the game in play, then the room's playing state
  };

  // What the new log of a client restarted at `moment` begins with, before the match goes on: the room's
  // playing state, the deck sent again when one was, and the game in play as it stands.
  std::vector<std::string> resumed(const Moment& moment, Resume order) const {
    std::vector<std::string> lines = then({"DETAILED LOGS: ENABLED"}, account_lines());
    const std::vector<std::string> playing = room(match_id_, "MatchGameRoomStateType_Playing", 1772561000000);
    std::vector<ojson> messages;
    if (moment.deck_sent) messages.push_back(connect_resp(moment.deck, moment.sideboard));
    if (moment.game_started) messages.push_back(state_message(full_state(moment)));
    std::vector<std::string> engine;
    if (order == Resume::kApart) {
      for (const ojson& message : messages) engine = then(engine, logged("GreToClientEvent", gre_event({message})));
    } else if (!messages.empty()) {
      engine = logged("GreToClientEvent", gre_event(messages));
    }
    return order == Resume::kBeforeTheRoom ? then(then(lines, engine), playing) : then(then(lines, playing), engine);
  }

 private:
  void add(std::vector<std::string> lines) { steps_.push_back({std::move(lines), now_}); }

  void send(std::vector<ojson> messages) { add(logged("GreToClientEvent", gre_event(std::move(messages)))); }

  ojson game_info(std::string_view stage) const {
    return {{"matchID", match_id_}, {"gameNumber", now_.game}, {"stage", stage}, {"type", "GameType_Duel"}};
  }

  ojson turn_info(uint32_t turn, uint32_t active) const {
    return {{"phase", "Phase_Main1"}, {"turnNumber", turn}, {"activePlayer", active}, {"priorityPlayer", active}};
  }

  std::vector<uint32_t> ids_of(const std::vector<Card>& cards) const {
    std::vector<uint32_t> ids;
    for (const Card& c : cards) ids.push_back(c.instance);
    return ids;
  }

  ojson full_state(const Moment& m) const {
    ojson objects = ojson::array();
    for (const Card& c : m.hand) objects.push_back(card_json(c, kMyHand));
    for (const Card& c : m.battlefield) objects.push_back(card_json(c, kBattlefield));
    ojson state = {{"type", "GameStateType_Full"},
                   {"gameInfo", {{"matchID", match_id_}, {"gameNumber", m.game},
                                 {"stage", m.turn == 0 ? "GameStage_Start" : "GameStage_Play"}, {"type", "GameType_Duel"}}}};
    if (m.turn > 0) state["turnInfo"] = turn_info(m.turn, m.active);
    state["zones"] = {zone_json(kBattlefield, "ZoneType_Battlefield", std::nullopt, ids_of(m.battlefield)),
                      zone_json(kMyHand, "ZoneType_Hand", 1, ids_of(m.hand)),
                      zone_json(kMyLibrary, "ZoneType_Library", 1, m.library),
                      zone_json(kTheirLibrary, "ZoneType_Library", 2, m.their_library)};
    state["gameObjects"] = objects;
    return state;
  }

  // Draws `count` cards: each gets a new instance id as it reaches the hand.
  void draw(uint32_t count, ojson& objects, ojson& annotations) {
    for (uint32_t i = 0; i < count && !now_.library.empty(); ++i) {
      uint32_t from = now_.library.front();
      now_.library.erase(now_.library.begin());
      Card card{next_id_++, library_grp_[from], 1};
      now_.hand.push_back(card);
      objects.push_back(card_json(card, kMyHand));
      annotations.push_back(id_changed_json(from, card.instance));
    }
  }

  ojson my_zones() const {
    return {zone_json(kMyHand, "ZoneType_Hand", 1, ids_of(now_.hand)), zone_json(kMyLibrary, "ZoneType_Library", 1, now_.library)};
  }

  void play_game(uint32_t game, const std::vector<uint32_t>& deck, const std::vector<uint32_t>& side, bool on_play,
                 uint32_t mulligans, uint32_t land_turn, uint32_t winner) {
    now_.game = game;
    now_.deck = deck;
    now_.sideboard = side;
    now_.turn = 0;
    now_.hand.clear();
    now_.battlefield.clear();
    now_.library.clear();
    now_.their_library.clear();
    next_id_ = game * 1000;
    for (uint32_t grp : deck) {
      library_grp_[next_id_] = grp;
      now_.library.push_back(next_id_++);
    }
    for (uint32_t i = 0; i < 7; ++i) now_.their_library.push_back(game * 1000 + 500 + i);
    if (game == 1) {
      now_.deck_sent = true;
      send({connect_resp(deck, side)});
    }
    now_.game_started = true;
    send({state_message(full_state(now_))});

    for (uint32_t round = 0; round <= mulligans; ++round) {
      if (round > 0) {
        // The hand goes back and the library is shuffled: every card is a new instance.
        for (const Card& c : now_.hand) {
          library_grp_[next_id_] = c.grp;
          now_.library.push_back(next_id_++);
        }
        now_.hand.clear();
        send({state_message({{"type", "GameStateType_Diff"}, {"zones", my_zones()}})});
      }
      ojson objects = ojson::array();
      ojson annotations = ojson::array();
      draw(3, objects, annotations);
      send({state_message({{"type", "GameStateType_Diff"}, {"zones", my_zones()}, {"gameObjects", objects},
                           {"annotations", annotations}})});
    }

    for (uint32_t turn = 1; turn <= 4; ++turn) {
      const uint32_t active = (turn % 2 == 1) == on_play ? 1 : 2;
      now_.turn = turn;
      now_.active = active;
      ojson objects = ojson::array();
      ojson annotations = ojson::array();
      if (active == 1) {
        if (turn > 1) draw(1, objects, annotations);
        auto land = std::find_if(now_.hand.begin(), now_.hand.end(), [](const Card& c) { return c.grp == kLand; });
        if (turn >= land_turn && land != now_.hand.end()) {
          Card played = *land;
          now_.hand.erase(land);
          now_.battlefield.push_back(played);
          objects.push_back(card_json(played, kBattlefield));
        }
      } else {
        Card played{game * 1000 + 600 + turn, turn == 3 ? kCreature : kForest, 2};
        now_.battlefield.push_back(played);
        objects.push_back(card_json(played, kBattlefield));
      }
      ojson state = {{"type", "GameStateType_Diff"}, {"gameInfo", game_info("GameStage_Play")},
                     {"turnInfo", turn_info(turn, active)}};
      state["zones"] = my_zones();
      state["zones"].push_back(zone_json(kBattlefield, "ZoneType_Battlefield", std::nullopt, ids_of(now_.battlefield)));
      state["gameObjects"] = objects;
      if (!annotations.empty()) state["annotations"] = annotations;
      send({state_message(state)});
    }

    now_.game_started = false;
    ojson over = {{"type", "GameStateType_Diff"}, {"gameInfo", game_info("GameStage_GameOver")}};
    over["gameInfo"]["results"] = {{{"scope", "MatchScope_Game"}, {"result", "ResultType_WinLoss"}, {"winningTeamId", winner}}};
    send({state_message(over)});
  }

  // The rules engine asks for the next game's deck; with `boarded` the client submits the boarded list
  // (its own message, written over many lines).
  void between_games(bool boarded) {
    send({{{"type", "GREMessageType_SubmitDeckReq"}, {"systemSeatIds", {1}},
           {"submitDeckReq", {{"deck", {{"deckCards", kDeck}, {"sideboardCards", kSide}}}}}}});
    if (!boarded) return;
    std::vector<std::string> lines = client_submit_deck_lines(kBoarded, kBoardedSide);
    lines[0] = "[UnityCrossThreadLogger]3/3/2026 6:01:00 PM: " + kMeId + " to Match: ClientToGremessage";
    add(lines);
  }

  std::string match_id_;
  Moment now_;
  std::vector<Step> steps_;
  uint32_t next_id_ = 0;
  std::map<uint32_t, uint32_t> library_grp_;  // library instance -> its card
};

// The JSON lines of the matches `lines` finish, fed to `parser` in order.
std::vector<std::string> feed(LogParser& parser, const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    for (const TrackedMatch& match : parser.feed_line(line)) out.push_back(to_json(match).value());
  }
  return out;
}

std::vector<std::string> lines_of(const std::vector<Bo3Script::Step>& steps, size_t from, size_t to) {
  std::vector<std::string> lines;
  for (size_t i = from; i < to; ++i) lines.insert(lines.end(), steps[i].lines.begin(), steps[i].lines.end());
  return lines;
}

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
