#pragma once
// A match while it is open (one PendingMatch per match id, fed by room states, deck messages and game
// states) and its assembly into the finished TrackedMatch when the room reports it completed.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tracker/rank_and_courses.h"
#include "tracker/records.h"

namespace simdjson::dom {
class element;
}

namespace tracker {

// One entry of a room's reserved players; absent values as the room left them out or mistyped them.
struct ReservedPlayer {
  std::string user_id;  // empty when absent
  std::optional<std::string> player_name;
  std::optional<uint32_t> team_id;
  std::optional<uint32_t> seat_id;
  std::optional<std::string> platform_id;
  std::optional<std::string> event_id;
  bool operator==(const ReservedPlayer&) const = default;
};

// One entry of a room's final result list.
struct ResultEntry {
  std::string scope;  // empty when absent
  std::optional<uint32_t> winning_team_id;
  std::optional<std::string> reason;
  std::optional<std::string> result;
  bool operator==(const ResultEntry&) const = default;
};

struct PendingMatch {
  std::string event_id;  // empty until a reserved player names the event
  // One entry per game opened so far; the three lists always have the same length.
  std::vector<std::optional<bool>> on_play;
  std::vector<std::optional<uint32_t>> mulligans;
  std::vector<std::optional<uint32_t>> first_land_turn;
  std::optional<std::string> opponent_name;
  std::optional<std::string> opponent_platform;
  std::optional<std::string> my_name;
  std::optional<std::string> deck_name;
  std::optional<std::string> deck_id;
  std::optional<std::string> deck_hash;              // fingerprint of the first game's deck list
  std::optional<std::vector<uint32_t>> deck_main;    // first game's deck list
  std::optional<std::vector<uint32_t>> deck_side;    // first game's sideboard
  std::optional<std::string> rank_at_start;
  std::optional<uint32_t> my_team_id;
  std::optional<uint32_t> my_seat_id;  // the seat whose zones and cards are the local player's
  std::optional<uint32_t> season_ordinal;
  std::optional<uint32_t> turn;                            // latest turn of the current game
  std::unordered_map<uint32_t, uint32_t> game_instances;  // opponent instance -> grpId, current game
  std::map<uint32_t, uint32_t> opponent_seen;              // grpId -> most copies seen at once
  std::set<std::string> opponent_basics;                   // basic land types the opponent showed
  uint64_t started_at = 0;
  bool awaiting_play_draw = false;  // turn 1's active player not yet applied in the current game
  bool mulligan_phase = false;      // mulligans still counted in the current game

  // The latest reserved players the room listed, so the local player and the opponent can be settled
  // when the local client id is learnt after the match started.
  std::vector<ReservedPlayer> reserved_players;
  // User id of the player taken as the opponent (empty when that player had none).
  std::optional<std::string> opponent_user_id;
  // Largest local library seen in the current game: the library is back at this size after a hand
  // went back for a mulligan, and short of it after a kept hand put cards on the bottom.
  std::optional<uint32_t> library_peak;
  // The deck of the game that opens next, when that game brings no deck message of its own: the list
  // the player submitted between two games (after sideboarding), else the one the rules engine asked
  // for before the player boarded.
  std::optional<DeckMessage> submitted_deck;
  bool submitted_by_client = false;  // `submitted_deck` is the player's own submission
  // The log numbers this match's games (`gameInfo.gameNumber`): the numbers, not deck messages, then
  // say when a game begins.
  bool numbered_games = false;
  // The deck name and id were taken from the event's course before the deck in play was known; the
  // course's fingerprint (none when it listed no deck) decides whether they stay.
  bool identity_from_course = false;
  std::optional<std::string> course_deck_hash;
  // The current game has had a game state read. A game that a deck message opened and that no state
  // has numbered yet may turn out to be a later game (the client connected again inside it).
  bool game_state_seen = false;
  // The current game's first land was played on a turn the log did not show: no later land is its first.
  bool first_land_unknown = false;
  // How the deck was named before the first deck message settled it as game 1's, for the case that the
  // message turns out to be a later game's.
  struct NamedBefore {
    std::optional<std::string> deck_name;
    std::optional<std::string> deck_id;
    bool identity_from_course = false;
    std::optional<std::string> course_deck_hash;
  };
  std::optional<NamedBefore> named_before_deck;
};

// Reads a room's reserved player list; a value that is not a list gives none, mistyped keys are absent.
std::vector<ReservedPlayer> read_reserved_players(const simdjson::dom::element& list);

// Reads a room's final result list the same way.
std::vector<ResultEntry> read_result_list(const simdjson::dom::element& list);

// deck fingerprint -> (deck id, deck name)
using DecksByHash = std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>>;

// Takes the deck name and id of the event's course, when the match has none yet and `course` is that
// course. A course that lists a deck names the match only when that deck is the one played: while the
// deck in play is not known yet the name is taken until the first deck message says otherwise.
void take_course_identity(PendingMatch& match, const CourseInfo& course);

// Opens the next game of `match` from its deck message. The match's first game also settles the deck
// identity (settle_deck_identity). Later games keep it: the match is played with the deck registered
// for it, whatever sideboarding changes.
void open_new_game(PendingMatch& match, const std::vector<uint32_t>& deck, const std::vector<uint32_t>& sideboard,
                   const DecksByHash& decks_by_hash);

// While the match's first game is current and its deck is not known yet: the fingerprint of `deck` and
// both lists become the match's. A name and id taken from a course that listed another deck are
// dropped; then `decks_by_hash` names the deck when it knows the fingerprint. Does nothing otherwise.
void settle_deck_identity(PendingMatch& match, const std::vector<uint32_t>& deck,
                          const std::vector<uint32_t>& sideboard, const DecksByHash& decks_by_hash);

// Opens the game that a game state numbers `game_number` when it lies past the games opened so far:
// games 2 and 3 of a best of three, for which the rules engine sends no deck message, or a game whose
// deck message the log never had. Games passed over get entries without facts, so every game's facts
// stay at its place in the result list; a number beyond what any match plays is ignored. The deck
// identity stays as it is, and so does `submitted_deck`: the caller takes it as the new game's deck.
// Answers whether a game opened.
//
// When the game in play was opened by a deck message and this is its first state, that message was
// the deck the rules engine sends again to a client connecting inside the numbered game: no game
// opens, the game in play moves to its number behind games without facts, and when it had been taken
// for game 1, the deck identity it settled is undone (game 1's deck is not known).
bool open_numbered_game(PendingMatch& match, uint32_t game_number);

// The finished record of `match_id` from its pending match, the completion time `ts` (Unix ms) and the
// room's final results.
TrackedMatch finalize_match(const std::string& match_id, const PendingMatch& match, uint64_t ts,
                            const std::vector<ResultEntry>& results);

// 3 for events played best of three (by the event id's wording), else 1.
uint8_t best_of_for_event(std::string_view event_id);

}  // namespace tracker
