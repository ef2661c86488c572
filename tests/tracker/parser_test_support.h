/*
 * Builds log text in nested steps for the parser tests and parses JSON for direct checks. Zones,
 * cards and annotations are fragments that a game state joins, and a logger line then wraps game
 * states and whole messages together. Room lines work the same way, taking players as structs and
 * results as ready-made text. In the other direction, the JSON holders own the parsed document, so
 * whatever is read from them is valid only while the holder lives. Only the stopped clock and the
 * holders carry state; the builders depend on their arguments alone.
 */
#pragma once
// Helpers for the parser tests: parsed JSON values that outlive the call, and log lines in the game's
// own shapes (logger lines, bare JSON with blanks after colons and commas).

#include <simdjson.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "tracker/game_state_view.h"
#include "tracker/records.h"

namespace tracker {
// GoogleTest finds this printer by argument-dependent lookup, so it has to be in the namespace of
// the type and not in the testing one. A failed comparison then shows text such as {grp 5, 2/4}.
inline void PrintTo(const LiveCardCount& c, std::ostream* os) {
  *os << "{grp " << c.grp_id << ", " << c.remaining << "/" << c.total << "}";
}
}  // namespace tracker

namespace tracker::testing {

// A parsed JSON document kept alive with its root value.
class Json {
 public:
  // The parser is on the heap because the root element points into the document the parser owns.
  // Moving a Json moves only the pointer, so the root stays valid.
  explicit Json(std::string_view text) : parser_(std::make_unique<simdjson::dom::parser>()) {
    // The last argument lets simdjson copy the text into a padded buffer when needed, so callers
    // can pass plain literals and short-lived strings.
    if (parser_->parse(text.data(), text.size(), true).get(root_) != simdjson::SUCCESS) {
      // GoogleTest turns the exception into a failure of the running test, so a typo in test JSON
      // never leads to reading an unset root.
      throw std::runtime_error("test JSON does not parse: " + std::string(text));
    }
  }
  // The reference belongs to this object. Passing *Json(...) straight into a call works because
  // the temporary lives until the full expression ends; keeping the reference longer needs a named
  // Json.
  const simdjson::dom::element& operator*() const { return root_; }

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;
  simdjson::dom::element root_;
};

// A game-state message parsed and read as the parser reads it (the view points into the document).
class ReadGameState {
 public:
  // The text is parsed in the initializer list, so the document exists before the body fills the
  // view from it.
  explicit ReadGameState(std::string_view text) : json_(text) { read_game_state(*json_, view_); }
  const GameStateView& operator*() const { return view_; }

 private:
  // Declared before the view so that it is destroyed after it.
  Json json_;
  GameStateView view_;
};

// A clock that stands still, for room states without a timestamp.
class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(uint64_t now) : now_(now) {}
  // Supplies the time when a line brings none, so a test can expect an exact value.
  uint64_t now_unix_ms() override { return now_; }
  // Fixed at zero whatever the wall time is, so the difference between two readings is zero too.
  uint64_t monotonic_ms() override { return 0; }
  // Both sleeps return at once, so a test never really waits.
  void sleep_for(std::chrono::nanoseconds) override {}
  bool sleep_for(std::chrono::nanoseconds, platform::Wakeup&) override { return false; }

 private:
  uint64_t now_;
};

// Binary mode keeps carriage returns on every platform. A file that cannot be opened gives an
// empty string, the same as an empty file.
inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The lines of `text` without their line feeds (carriage returns stay, as the tailer hands them on).
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The comparison includes the end position, so text ending in a line feed yields a last empty
  // line: "a\nb\n" gives "a", "b" and "", and empty text gives one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    // The last line has no line feed. Setting the end to the text size makes the next start lie
    // past it, which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The separator goes before each part but the first, so an empty list gives an empty string and no
// stray comma that would break the JSON.
inline std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ", ";
    out += parts[i];
  }
  return out;
}

inline std::string ids(const std::vector<uint32_t>& values) {
  std::vector<std::string> parts;
  for (uint32_t v : values) parts.push_back(std::to_string(v));
  return "[" + join(parts) + "]";
}

// Only adds the quotes and escapes nothing, so the text must not contain quotes, backslashes or
// control characters.
inline std::string json_text(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace tracker::testing

namespace tracker::testing {

// Pieces of rules-engine payloads, written as the game writes them.
inline std::string zone(uint32_t zone_id, std::string_view type, std::optional<uint32_t> owner,
                        const std::vector<uint32_t>& instances) {
  std::string out = "{\"zoneId\": " + std::to_string(zone_id) + ", \"type\": " + json_text(type);
  // Without an owner the key is left out altogether, not written as null.
  if (owner) out += ", \"ownerSeatId\": " + std::to_string(*owner);
  out += ", \"objectInstanceIds\": " + ids(instances) + "}";
  return out;
}

inline std::string card(uint32_t instance, uint32_t grp, uint32_t owner, uint32_t zone_id,
                        std::string_view extra = "") {
  std::string out = "{\"instanceId\": " + std::to_string(instance) + ", \"grpId\": " + std::to_string(grp) +
                    ", \"type\": \"GameObjectType_Card\", \"zoneId\": " + std::to_string(zone_id) +
                    ", \"ownerSeatId\": " + std::to_string(owner);
  // The extra text is one or more complete "key": value pairs without a leading comma, which is
  // added here.
  if (!extra.empty()) out += ", " + std::string(extra);
  return out + "}";
}

inline std::string basic_land(uint32_t instance, uint32_t grp, uint32_t owner, uint32_t zone_id,
                              std::string_view subtype) {
  return card(instance, grp, owner, zone_id,
              "\"cardTypes\": [\"CardType_Land\"], \"superTypes\": [\"SuperType_Basic\"], \"subtypes\": [\"SubType_" +
                  std::string(subtype) + "\"]");
}

inline std::string id_changed(uint32_t orig, uint32_t fresh) {
  // The two ids are separate key and value entries, each value a list of one number. The
  // annotation id is fixed at 1, so several annotations in one state share it.
  return "{\"id\": 1, \"type\": [\"AnnotationType_ObjectIdChanged\"], \"details\": [{\"key\": \"orig_id\", "
         "\"valueInt32\": [" + std::to_string(orig) + "]}, {\"key\": \"new_id\", \"valueInt32\": [" +
         std::to_string(fresh) + "]}]}";
}

// Keeps both numbers together so that a game state has either the whole turn or none: {3, 1} is
// turn 3 with player 1 active.
struct Turn {
  uint32_t number;
  uint32_t active;
};

inline std::string game_state(const std::vector<std::string>& zones, const std::vector<std::string>& objects = {},
                              const std::vector<std::string>& annotations = {}, std::optional<Turn> turn = {},
                              std::optional<uint32_t> game_number = {}) {
  // The message is always a diff with the same state id, so states built here cannot be told apart
  // by that id.
  std::string out = "{\"type\": \"GameStateType_Diff\", \"gameStateId\": 7";
  if (game_number) {
    out += ", \"gameInfo\": {\"gameNumber\": " + std::to_string(*game_number) +
           ", \"stage\": \"GameStage_Start\", \"type\": \"GameType_Duel\"}";
  }
  if (turn) {
    out += ", \"turnInfo\": {\"phase\": \"Phase_Main1\", \"turnNumber\": " + std::to_string(turn->number) +
           ", \"activePlayer\": " + std::to_string(turn->active) + "}";
  }
  // Empty lists leave their key out, so a state built here can lack zones but cannot carry an
  // empty zone list.
  if (!zones.empty()) out += ", \"zones\": [" + join(zones) + "]";
  if (!objects.empty()) out += ", \"gameObjects\": [" + join(objects) + "]";
  if (!annotations.empty()) out += ", \"annotations\": [" + join(annotations) + "]";
  return out + "}";
}

inline std::string deck_message(const std::vector<uint32_t>& deck, const std::vector<uint32_t>& side) {
  return "{\"type\": \"GREMessageType_ConnectResp\", \"systemSeatIds\": [1], \"connectResp\": {\"deckMessage\": "
         "{\"deckCards\": " + ids(deck) + ", \"sideboardCards\": " + ids(side) + "}}}";
}

// The rules engine asking for the deck of the next game (after sideboarding).
inline std::string submit_deck(const std::vector<uint32_t>& deck, const std::vector<uint32_t>& side) {
  // The cards are under "deck" and not under "deckMessage". That difference is what keeps the
  // search for deck messages from picking up this request.
  return "{\"type\": \"GREMessageType_SubmitDeckReq\", \"systemSeatIds\": [1], \"submitDeckReq\": {\"deck\": "
         "{\"deckCards\": " + ids(deck) + ", \"sideboardCards\": " + ids(side) + "}}}";
}

// The client's reply with the deck it submits for the next game, as the client writes it: a header
// line, then the message as pretty-printed JSON, one card per line.
inline std::vector<std::string> client_submit_deck_lines(const std::vector<uint32_t>& deck,
                                                         const std::vector<uint32_t>& side) {
  auto list = [](std::vector<std::string>& out, const std::vector<uint32_t>& ids, bool last) {
    for (size_t i = 0; i < ids.size(); ++i) {
      // Each card but the last takes a comma. For cards 4 and 9 the lines end in "4," and "9",
      // followed by the closing bracket; an empty list gives only the bracket.
      out.push_back("          " + std::to_string(ids[i]) + (i + 1 < ids.size() ? "," : ""));
    }
    out.push_back(std::string("        ]") + (last ? "" : ","));
  };
  std::vector<std::string> out = {
      "[UnityCrossThreadLogger]2026-03-01 20:00:46: ME1 to Match: ClientToGremessage",
      "{",
      "  \"requestId\": 12,",
      "  \"clientToMatchServiceMessageType\": \"ClientToMatchServiceMessageType_ClientToGREMessage\",",
      "  \"payload\": {",
      "    \"type\": \"ClientMessageType_SubmitDeckResp\",",
      "    \"gameStateId\": 4,",
      "    \"respId\": 7,",
      "    \"submitDeckResp\": {",
      "      \"deck\": {",
      "        \"deckCards\": ["};
  list(out, deck, false);
  out.push_back("        \"sideboardCards\": [");
  list(out, side, true);
  // Closes, innermost first, the four objects opened in the initial lines.
  for (const char* end : {"      }", "    }", "  }", "}"}) out.push_back(end);
  return out;
}

// The client's call that sets the deck `event` is played with, its request written as JSON text.
inline std::string set_deck_line(std::string_view event, std::string_view deck_id, std::string_view name,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& main) {
  std::string cards;
  for (const auto& [card_id, quantity] : main) {
    if (!cards.empty()) cards += ",";
    // The request is a JSON string inside JSON, so its quotes reach the line with a backslash
    // before them. The pair {7, 2} is one entry with quantity 2, not two entries.
    cards += "{\\\"cardId\\\":" + std::to_string(card_id) + ",\\\"quantity\\\":" + std::to_string(quantity) + "}";
  }
  return "[UnityCrossThreadLogger]==> EventSetDeckV3 {\"id\":\"5d2c\",\"request\":\"{\\\"EventName\\\":\\\"" +
         std::string(event) + "\\\",\\\"Summary\\\":{\\\"DeckId\\\":\\\"" + std::string(deck_id) +
         "\\\",\\\"Name\\\":\\\"" + std::string(name) + "\\\"},\\\"Deck\\\":{\\\"MainDeck\\\":[" + cards +
         "],\\\"Sideboard\\\":[]}}\"}";
}

// A logger line to the local account `account` carrying rules-engine messages: each element is either a
// game state (wrapped here) or a whole message (starting with {"type": "GREMessageType_).
inline std::string gre_line(const std::vector<std::string>& messages, std::string_view account = "ME1") {
  std::vector<std::string> wrapped;
  for (const std::string& m : messages) {
    // Compares the exact text, blank after the colon included. A game state starts with
    // "GameStateType_" and so falls to the wrapping branch.
    if (m.starts_with("{\"type\": \"GREMessageType_")) {
      wrapped.push_back(m);
    } else {
      wrapped.push_back("{\"type\": \"GREMessageType_GameStateMessage\", \"systemSeatIds\": [1], \"gameStateMessage\": " + m + "}");
    }
  }
  return "[UnityCrossThreadLogger]3/1/2026 8:00:00 PM: Match to " + std::string(account) +
         ": GreToClientEvent {\"transactionId\": \"t\", \"greToClientEvent\": {\"greToClientMessages\": [" +
         join(wrapped) + "]}}";
}

struct Player {
  std::string user;
  std::string name;
  uint32_t seat;
  uint32_t team;
};

// A room state line of `match_id` with the players in the order given.
inline std::string room_line(std::string_view match_id, std::string_view state, const std::vector<Player>& players,
                             std::string_view event_id = "Ladder", std::string_view timestamp = "\"1772395200000\"",
                             std::string_view results = "") {
  std::vector<std::string> reserved;
  for (const Player& p : players) {
    // Every player gets the same event and platform; only the user, name, seat and team differ.
    reserved.push_back("{\"userId\": " + json_text(p.user) + ", \"playerName\": " + json_text(p.name) +
                       ", \"systemSeatId\": " + std::to_string(p.seat) + ", \"teamId\": " + std::to_string(p.team) +
                       ", \"platformId\": \"Windows\", \"eventId\": " + json_text(event_id) + "}");
  }
  // The timestamp goes in as raw JSON, which is why the default brings its own quotes. A caller
  // can thus pass a bare number or another type.
  std::string out = "{\"transactionId\": \"r\", \"timestamp\": " + std::string(timestamp) +
                    ", \"matchGameRoomStateChangedEvent\": {\"gameRoomInfo\": {\"gameRoomConfig\": {\"reservedPlayers\": [" +
                    join(reserved) + "], \"matchId\": " + json_text(match_id) + "}, \"stateType\": " + json_text(state);
  // Several results must already be joined with commas. With none, the final result key is absent,
  // as in a room state of a match still running.
  if (!results.empty()) out += ", \"finalMatchResult\": {\"resultList\": [" + std::string(results) + "]}";
  return out + "}}}";
}

// The winner is a team id, not a seat. Each such entry stands for one game, so a match won 2-1 by
// team 1 has winners 1, 2, 1 here, followed by one match result for team 1.
inline std::string game_result(uint32_t winner) {
  return "{\"scope\": \"MatchScope_Game\", \"result\": \"ResultType_WinLoss\", \"winningTeamId\": " +
         std::to_string(winner) + ", \"reason\": \"ResultReason_Game\"}";
}

// Differs from a game result only in its scope, which is what decides whether an entry counts as a
// game or settles the match.
inline std::string match_result(uint32_t winner) {
  return "{\"scope\": \"MatchScope_Match\", \"result\": \"ResultType_WinLoss\", \"winningTeamId\": " +
         std::to_string(winner) + ", \"reason\": \"ResultReason_Game\"}";
}

}  // namespace tracker::testing
