#pragma once
// The local player's library in the game in play: which deck cards are still in the library, learnt from
// the deck list of the game's deck message and every game state of the rules engine.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tracker/id_table.h"
#include "tracker/records.h"

namespace tracker {

struct GameStateView;

class DeckTracker {
 public:
  // Empties every map and forgets the library size (a match completed, the session was reset).
  void clear();

  // Clears the tracker, then takes `deck` (grpIds, one entry per copy) as the deck list of a new game:
  // every copy counts in the deck and in the library.
  void load_deck(const std::vector<uint32_t>& deck);

  // Starts a new game with the deck list loaded last (none: like clear): instance ids, zones and
  // aliases belong to one game, so they are forgotten, and every copy is back in the library.
  void restart_with_same_deck();

  // Takes one game-state message, as `read_game_state` read it, for the player sitting in `local_seat`:
  // instance aliases, zones, the player's own card objects, then the library recount. Answers whether
  // `remaining` changed. Missing or mistyped values were left out by the reading.
  bool apply_game_state(const GameStateView& message, uint32_t local_seat);

  // The first instance id of the chain of replacements that leads to `instance_id`; at most 64 steps,
  // which also ends a cycle of aliases.
  uint32_t root(uint32_t instance_id) const;

  // Recounts the library from the stored zones; answers whether `remaining` changed. `apply_game_state`
  // calls it when what it counts from changed; after changing the maps below directly, call it.
  bool recompute();

  // Moves whenever this class changes the stored zones, zone types or aliases (a game state, a new
  // deck list, a clear); a reader that counts from those alone may skip its recount while it stands
  // still. Changes made to the maps directly do not move it.
  uint64_t layout_revision() const { return layout_revision_; }

  // The library for display: cards with copies left, by copies left descending then grpId ascending,
  // and the copies left in total. Empty and no total before a deck list was loaded.
  std::pair<std::vector<LiveCardCount>, std::optional<uint32_t>> snapshot() const;

  // Instances listed in the local library zone by the last game state that described it.
  std::optional<uint32_t> library_size;
  std::unordered_map<uint32_t, uint32_t> remaining;    // grpId -> copies still in the library
  std::unordered_map<uint32_t, uint32_t> deck_counts;  // grpId -> copies in the deck list
  std::unordered_map<uint32_t, std::string> zone_types;  // zone id -> type text ("ZoneType_Library")
  // zone id -> instance ids in the zone, ascending and without repeats
  std::unordered_map<uint32_t, std::vector<uint32_t>> zone_instances;
  std::unordered_map<uint32_t, uint32_t> aliases;       // new instance id -> the id it replaced
  std::unordered_map<uint32_t, uint32_t> instance_grp;  // local card instance (and its root) -> grpId

 private:
  // Whether the zones, card objects or aliases changed since the last recount (or the tracker was
  // cleared): a recount without such a change would find what the last one found.
  bool counts_stale_ = true;
  uint64_t layout_revision_ = 0;
  std::vector<uint32_t> scratch_ids_;  // one zone's instance ids as a game state lists them
  // Reused by every recount.
  IdTable<bool> scratch_library_roots_;
  IdTable<bool> scratch_counted_;
  IdTable<uint32_t> scratch_seen_;  // grpId -> copies seen outside the library
};

// The sideboard for display: one row per distinct grpId of `list` with both counts its copies, by copies
// descending then grpId ascending, and the number of entries as total (none for an empty list).
std::pair<std::vector<LiveCardCount>, std::optional<uint32_t>> sideboard_snapshot(
    const std::vector<uint32_t>& list);

}  // namespace tracker
