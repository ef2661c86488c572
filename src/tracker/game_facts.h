#pragma once
// Per-game facts of the open match taken from the rules engine: turn number, play or draw, mulligans,
// the turn of the first land, and the opponent's cards and basic land types. Each step answers whether
// it changed anything (the live view is refreshed then).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tracker/deck_tracker.h"
#include "tracker/match_assembly.h"

namespace tracker {

struct CardView;
struct GameStateView;

// The steps that read a game-state message take it as `read_game_state` read it: the parser reads each
// message once for all of them.

// Takes the message's turn number into `match.turn`.
bool note_turn_number(PendingMatch& match, const GameStateView& message);

// Registers the opponent's card objects of the message (any zone), the basic land types of those in a
// revealing zone, and recounts the most copies seen at once. With `memo`, the recount is skipped when it
// would read what the last one read: the same match, the same zones, zone types and aliases (the deck's
// layout revision), the same opponent instances.
struct OpponentRecountMemo {
  const PendingMatch* match = nullptr;  // the match of the last recount; none before the first
  uint64_t layout_revision = 0;         // the deck's layout revision then
};
bool note_opponent_cards(const DeckTracker& deck, PendingMatch& match, const GameStateView& message,
                         uint32_t local_seat, OpponentRecountMemo* memo = nullptr);

// Whether an opponent card in a zone of this type is visible to the player.
bool zone_reveals_card(std::string_view zone_type);

// The basic land type names ("Plains", ...) of a basic land card object, in list order; else none.
std::vector<std::string> basic_land_types(const CardView& card);

// Raises `opponent_seen` to the copies of each opponent card now in revealing zones.
bool recount_opponent_seen(const DeckTracker& deck, PendingMatch& match);

// Takes a full state of a game under way (tracker/game_state_view.h) into the current game. Its turn
// is past the start: from turn 2 on, turn 1's play or draw and the mulligans before it can no longer
// come. When it is the first state the log shows of the game (the log begins inside the game), what
// came before it is not known: the game's mulligans are left out, and so is its first land unless it
// is still turn 1. Call after the turn number was taken; answers whether a fact changed.
bool note_game_in_progress(PendingMatch& match, const GameStateView& message);

// Records the current game's first land: the turn when one of the local player's lands is first seen
// on the battlefield (turn 1 while the turn is unknown). A full state of a game under way shows the
// lands played so far, on turns it does not tell: a land there is the first land only on turn 1, and
// otherwise the game's first land stays unknown. Stores the message's zone types in `zone_types`.
bool note_first_land(std::unordered_map<uint32_t, std::string>& zone_types, PendingMatch& match,
                     const GameStateView& message, uint32_t local_seat);

// Scans the raw payload text for a turn-info object of turn 1 and answers its active seat.
std::optional<uint32_t> find_turn1_active_player(std::string_view text);

// Applies turn 1's active seat to the current game once: play or draw, and the end of mulligans (a
// game whose mulligans were counted from its start then has a count, 0 when none was seen). Answers
// whether it applied.
bool apply_play_or_draw(PendingMatch& match, uint32_t active_seat);

// Counts one mulligan when the local library went back to its full size while mulligans are counted
// (a hand sent back); a kept hand putting cards on the bottom grows the library too but not back to
// full. Call once per payload with the library size before and after its game states.
bool apply_mulligan_rule(PendingMatch& match, std::optional<uint32_t> before,
                         std::optional<uint32_t> after);

// grpId -> copies of a list with one entry per copy.
std::map<uint32_t, uint32_t> count_grp_ids(const std::vector<uint32_t>& grp_ids);

// The grpIds ascending, each repeated as often as its count and at least once.
std::vector<uint32_t> expanded_grp_ids(const std::map<uint32_t, uint32_t>& counts);

}  // namespace tracker
