#pragma once
// A best of three written line by line as the game client logs it, for the tests of a client restarted
// during a match: the moment after every step of the match is kept, so that the new log of a client
// started again at that moment (the room's playing state, the deck sent again, the game in play as a
// full state) can be written, in each order the client may log it. Also the smaller pieces the tests of
// a game joined in progress build their lines from.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tracker/log_parser.h"
#include "tracker/parser_test_support.h"
#include "tracker/record_json.h"

namespace tracker::testing {

using ojson = nlohmann::ordered_json;

inline constexpr uint32_t kBattlefield = 28;
inline constexpr uint32_t kMyHand = 31;
inline constexpr uint32_t kMyLibrary = 32;
inline constexpr uint32_t kTheirLibrary = 36;
inline constexpr uint32_t kLand = 80001;
inline constexpr uint32_t kForest = 80010;
inline constexpr uint32_t kCreature = 80020;

inline const std::string kMeId = "K7Q2M9X4";
inline const Player kMe{kMeId, "Wanderer#54321", 1, 1};
inline const Player kThem{"P3R8T1V6", "Rival#12345", 2, 2};
inline const std::string kEvent = "Traditional_Ladder";

// An account as its log shows it: the id in the header lines, the player as the room lists it, and
// whether the log has the rank and courses the game fetches for it.
struct Account {
  std::string id;
  Player me;
  bool fetches_rank = true;
};

// The account of the scripted matches; its log has its rank (Platinum 4, season 91) and its course.
inline const Account kMyAccount{kMeId, kMe, true};
// Another account whose log names it only in the header lines: no rank, course or sign-in reply.
inline const Account kHeadersOnlyAccount{"Z5W8N3B1", Player{"Z5W8N3B1", "Drifter#24680", 1, 1}, false};

inline const std::vector<uint32_t> kDeck = {kLand, 70001, 70002, kLand, 70001, 70002, kLand, 70001, 70002, kLand};
inline const std::vector<uint32_t> kSide = {70010, 70010};
inline const std::vector<uint32_t> kBoarded = {kLand, 70001, 70010, kLand, 70001, 70002, kLand, 70001, 70002, kLand};
inline const std::vector<uint32_t> kBoardedSide = {70002, 70010};

inline std::string header(std::string_view what, std::string_view id = kMeId) {
  return "[UnityCrossThreadLogger]3/3/2026 6:00:00 PM: Match to " + std::string(id) + ": " + std::string(what);
}

// A logger line with its payload on the next line, as the client writes room states and rules-engine
// messages.
inline std::vector<std::string> logged(std::string_view what, const ojson& payload, std::string_view id = kMeId) {
  return {header(what, id), payload.dump()};
}

inline std::vector<std::string> then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<std::string> room(std::string_view match_id, std::string_view state, uint64_t ts,
                                     std::string_view results = "", const Account& account = kMyAccount) {
  return {header("MatchGameRoomStateChangedEvent", account.id),
          room_line(match_id, state, {kThem, account.me}, kEvent, "\"" + std::to_string(ts) + "\"", results)};
}

inline std::vector<std::string> account_lines() {
  return {"[UnityCrossThreadLogger]<== EventGetCoursesV2(c-1)",
          R"({"Courses": [{"InternalEventName": "Traditional_Ladder", "CourseDeckSummary": {"DeckId": "d-red", "Name": "Small Red"}, )"
          R"("CourseDeck": {"MainDeck": [{"cardId": 80001, "quantity": 4}, {"cardId": 70001, "quantity": 3}, {"cardId": 70002, "quantity": 3}]}}]})",
          "[UnityCrossThreadLogger]<== RankGetCombinedRankInfo(r-1)",
          R"({"constructedSeasonOrdinal": 91, "constructedClass": "Platinum", "constructedLevel": 4})"};
}

inline ojson gre_event(std::vector<ojson> messages) {
  return {{"transactionId", "g"}, {"greToClientEvent", {{"greToClientMessages", std::move(messages)}}}};
}

inline ojson connect_resp(const std::vector<uint32_t>& deck, const std::vector<uint32_t>& side) {
  return {{"type", "GREMessageType_ConnectResp"},
          {"systemSeatIds", {1}},
          {"connectResp", {{"status", "ConnectionStatus_Success"}, {"deckMessage", {{"deckCards", deck}, {"sideboardCards", side}}}}}};
}

inline ojson state_message(ojson state) {
  return {{"type", "GREMessageType_GameStateMessage"}, {"systemSeatIds", {1}}, {"gameStateMessage", std::move(state)}};
}

inline ojson zone_json(uint32_t id, std::string_view type, std::optional<uint32_t> owner, const std::vector<uint32_t>& ids) {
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

inline ojson card_json(const Card& c, uint32_t zone) {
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

inline ojson id_changed_json(uint32_t from, uint32_t to) {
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

  explicit Bo3Script(std::string match_id, Account account = kMyAccount)
      : match_id_(std::move(match_id)), account_(std::move(account)) {
    add(account_lines_of_log());
    now_.in_match = true;
    add(room(match_id_, "MatchGameRoomStateType_Playing", 1772560810000, "", account_));
    play_game(1, kDeck, kSide, /*on_play=*/true, /*mulligans=*/1, /*land_turn=*/1, /*winner=*/1);
    between_games(/*boarded=*/true);
    play_game(2, kBoarded, kBoardedSide, false, 0, 2, 2);
    between_games(false);
    play_game(3, kDeck, kSide, true, 0, 3, 1);
    now_ = Moment{};
    add(room(match_id_, "MatchGameRoomStateType_MatchCompleted", 1772561500000,
             game_result(1) + ", " + game_result(2) + ", " + game_result(1) + ", " + match_result(1), account_));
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
    std::vector<std::string> lines = then({"DETAILED LOGS: ENABLED"}, account_lines_of_log());
    const std::vector<std::string> playing = room(match_id_, "MatchGameRoomStateType_Playing", 1772561000000, "", account_);
    std::vector<ojson> messages;
    if (moment.deck_sent) messages.push_back(connect_resp(moment.deck, moment.sideboard));
    if (moment.game_started) messages.push_back(state_message(full_state(moment)));
    std::vector<std::string> engine;
    if (order == Resume::kApart) {
      for (const ojson& message : messages) {
        engine = then(engine, logged("GreToClientEvent", gre_event({message}), account_.id));
      }
    } else if (!messages.empty()) {
      engine = logged("GreToClientEvent", gre_event(messages), account_.id);
    }
    return order == Resume::kBeforeTheRoom ? then(then(lines, engine), playing) : then(then(lines, playing), engine);
  }

 private:
  void add(std::vector<std::string> lines) { steps_.push_back({std::move(lines), now_}); }

  void send(std::vector<ojson> messages) {
    add(logged("GreToClientEvent", gre_event(std::move(messages)), account_.id));
  }

  // The rank and courses the game fetches at its start, when the account's log has them.
  std::vector<std::string> account_lines_of_log() const {
    return account_.fetches_rank ? account_lines() : std::vector<std::string>{};
  }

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
    lines[0] = "[UnityCrossThreadLogger]3/3/2026 6:01:00 PM: " + account_.id + " to Match: ClientToGremessage";
    add(lines);
  }

  std::string match_id_;
  Account account_;
  Moment now_;
  std::vector<Step> steps_;
  uint32_t next_id_ = 0;
  std::map<uint32_t, uint32_t> library_grp_;  // library instance -> its card
};

// The JSON lines of the matches `lines` finish, fed to `parser` in order.
inline std::vector<std::string> feed(LogParser& parser, const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    for (const TrackedMatch& match : parser.feed_line(line)) out.push_back(to_json(match).value());
  }
  return out;
}

inline std::vector<std::string> lines_of(const std::vector<Bo3Script::Step>& steps, size_t from, size_t to) {
  std::vector<std::string> lines;
  for (size_t i = from; i < to; ++i) lines.insert(lines.end(), steps[i].lines.begin(), steps[i].lines.end());
  return lines;
}

}  // namespace tracker::testing
