/*
 * Works out how many copies of each deck card are left in the library by subtracting the copies
 * seen in other zones from the deck list. `apply_game_state` merges a message into the stored
 * aliases, zones and card objects and marks the counts stale when these change; `recompute` then
 * derives `remaining`, which `snapshot` turns into rows. Instance ids are compared by their
 * `root`, so a card that gets a new id on moving still counts once. Load the deck before applying
 * the game's states: loading clears whatever they stored.
 */
#include "tracker/deck_tracker.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "tracker/game_state_view.h"
#include "tracker/payload_json.h"

namespace tracker {

namespace {

constexpr int kMaxAliasSteps = 64;

// A type that is neither here nor in `is_seen_zone` takes no part in the count, so cards listed
// only there still count as in the library.
bool is_library_zone(std::string_view type) {
  return payload::is(type, "ZoneType_Library") || payload::is(type, "ZoneType_Top");
}

// Zones where a card of the local player has left the library.
bool is_seen_zone(std::string_view type) {
  return payload::is(type, "ZoneType_Hand") || payload::is(type, "ZoneType_Exile") ||
         payload::is(type, "ZoneType_Stack") || payload::is(type, "ZoneType_Command") ||
         payload::is(type, "ZoneType_Revealed") || payload::is(type, "ZoneType_Graveyard") ||
         payload::is(type, "ZoneType_Sideboard") || payload::is(type, "ZoneType_Battlefield");
}

// The rows come out of hash maps in no fixed order; the grpId tie-break makes the result the same
// each time. Copies 2, 4, 2 for grpIds 7, 3, 5 come out as 3, 5, 7.
std::vector<LiveCardCount> sorted_rows(std::vector<LiveCardCount> rows) {
  std::sort(rows.begin(), rows.end(), [](const LiveCardCount& a, const LiveCardCount& b) {
    if (a.remaining != b.remaining) return a.remaining > b.remaining;
    return a.grp_id < b.grp_id;
  });
  return rows;
}

}  // namespace

void DeckTracker::clear() {
  counts_stale_ = true;
  // Counted up rather than reset, so a reader that remembers an earlier revision notices the
  // clear.
  ++layout_revision_;
  library_size.reset();
  remaining.clear();
  deck_counts.clear();
  zone_types.clear();
  zone_instances.clear();
  aliases.clear();
  instance_grp.clear();
}

void DeckTracker::load_deck(const std::vector<uint32_t>& deck) {
  clear();
  for (uint32_t grp : deck) {
    ++deck_counts[grp];
    ++remaining[grp];
  }
}

void DeckTracker::restart_with_same_deck() {
  // Taken out first because `clear` empties `deck_counts`.
  std::unordered_map<uint32_t, uint32_t> deck = std::move(deck_counts);
  clear();
  deck_counts = std::move(deck);
  remaining = deck_counts;
}

bool DeckTracker::apply_game_state(const GameStateView& message, uint32_t local_seat) {
  // The recount below is a function of the aliases, zones and card objects alone, and most game states
  // repeat what the last one said about them: it runs only when one of them changed.
  bool layout_changed = false;
  for (const auto& [old_id, new_id] : message.replaced_ids) {
    // `added` comes to mean "new or changed": a repeated pair leaves it false, and a different old
    // id for the same new id overwrites the alias and sets it.
    auto [alias, added] = aliases.try_emplace(new_id, old_id);
    if (!added && alias->second != old_id) {
      alias->second = old_id;
      added = true;
    }
    if (added) layout_changed = true;
  }

  if (message.has_zones) {
    // Stays empty when the message describes no library of the local seat, and `library_size` then
    // keeps its last value. A library given without ids counts as 0.
    std::optional<uint32_t> noted;
    for (const ZoneView& zone : message.zones) {
      if (zone.type) {
        std::string& stored_type = zone_types[zone.zone_id];
        if (!payload::same_text(stored_type, *zone.type)) {
          stored_type.assign(*zone.type);
          layout_changed = true;
        }
      }
      if (zone.has_ids) {
        // Kept ascending and without repeats; the game lists most zones that way already.
        const uint32_t* listed = message.ids.data() + zone.ids_begin;
        // Points into the message or into `scratch_ids_`, which the next unsorted zone overwrites,
        // so the ids must be copied before the loop goes on.
        std::span<const uint32_t> ids(listed, zone.ids_count);
        if (!zone.ascending) {
          scratch_ids_.assign(listed, listed + zone.ids_count);
          std::sort(scratch_ids_.begin(), scratch_ids_.end());
          scratch_ids_.erase(std::unique(scratch_ids_.begin(), scratch_ids_.end()), scratch_ids_.end());
          ids = scratch_ids_;
        }
        auto [stored, added] = zone_instances.try_emplace(zone.zone_id);
        if (added || !std::equal(stored->second.begin(), stored->second.end(), ids.begin(), ids.end())) {
          stored->second.assign(ids.begin(), ids.end());
          layout_changed = true;
        }
      }
      if (zone.type && payload::is(*zone.type, "ZoneType_Library") && zone.owner == local_seat) {
        noted = zone.has_ids ? zone.listed : 0;
      }
    }
    if (noted) library_size = noted;
  }
  if (layout_changed) {
    counts_stale_ = true;
    ++layout_revision_;
  }

  for (const CardView& card : message.cards) {
    // Only the local player's cards get a grpId, which is what keeps the opponent's cards in
    // shared zones out of the recount.
    if (card.owner != local_seat || !card.instance || !card.grp) continue;
    // The first grpId learnt for an id stays, even if a later object shows another. The aliases of
    // this message must already be stored, or `root` would stop at the new id.
    if (instance_grp.try_emplace(root(*card.instance), *card.grp).second) counts_stale_ = true;
    if (instance_grp.try_emplace(*card.instance, *card.grp).second) counts_stale_ = true;
  }

  // Without a deck list the stale mark stays set, so the change is not lost to a later recount.
  if (deck_counts.empty() || !counts_stale_) return false;
  return recompute();
}

// With aliases 30 to 20 and 20 to 10, the root of 30 is 10. An id without an alias is its own
// root.
uint32_t DeckTracker::root(uint32_t instance_id) const {
  if (aliases.empty()) return instance_id;  // most of a game: no id has been replaced yet
  uint32_t current = instance_id;
  for (int step = 0; step < kMaxAliasSteps; ++step) {
    auto it = aliases.find(current);
    if (it == aliases.end() || it->second == current) break;
    current = it->second;
  }
  return current;
}

bool DeckTracker::recompute() {
  counts_stale_ = false;
  // The scratch tables keep their slots between game states, so a recount allocates nothing once they
  // have seen the largest table.
  scratch_library_roots_.clear();
  // Library roots are gathered before any seen zone is read, because a card listed in both, under
  // whichever id, must count as still in the library.
  for (const auto& [zone_id, ids] : zone_instances) {
    auto type = zone_types.find(zone_id);
    if (type == zone_types.end() || !is_library_zone(type->second)) continue;
    for (uint32_t id : ids) scratch_library_roots_.insert(root(id));
  }

  scratch_counted_.clear();
  scratch_seen_.clear();
  for (const auto& [zone_id, ids] : zone_instances) {
    auto type = zone_types.find(zone_id);
    if (type == zone_types.end() || !is_seen_zone(type->second)) continue;
    for (uint32_t id : ids) {
      uint32_t r = root(id);
      if (scratch_library_roots_.contains(r) || !scratch_counted_.insert(r)) continue;
      auto grp = instance_grp.find(r);
      // The root has no entry when the alias arrived after the card object: object 20 is stored
      // under 20, then 20 is found to replace 10, and only the lookup by 20 succeeds. Cards with
      // neither entry are skipped.
      if (grp == instance_grp.end()) grp = instance_grp.find(id);
      if (grp != instance_grp.end()) ++scratch_seen_.at(grp->second);
    }
  }

  bool changed = false;
  for (const auto& [grp, count] : deck_counts) {
    const uint32_t* seen = scratch_seen_.find(grp);
    uint32_t copies_seen = seen == nullptr ? 0 : *seen;
    // Guards the unsigned subtraction: 4 copies with 1 seen leave 3, and 5 seen leave 0 instead of
    // wrapping round.
    uint32_t fresh = copies_seen >= count ? 0 : count - copies_seen;
    auto [left, added] = remaining.try_emplace(grp, fresh);
    if (added || left->second != fresh) {
      left->second = fresh;
      changed = true;
    }
  }
  // The loop above gave each deck card an entry, so a differing size can only mean extra ones.
  if (remaining.size() != deck_counts.size()) {  // only cards of the deck list are counted
    std::erase_if(remaining, [&](const auto& entry) { return !deck_counts.contains(entry.first); });
    changed = true;
  }
  return changed;
}

std::pair<std::vector<LiveCardCount>, std::optional<uint32_t>> DeckTracker::snapshot() const {
  if (deck_counts.empty()) return {{}, std::nullopt};
  std::vector<LiveCardCount> rows;
  uint32_t total = 0;
  for (const auto& [grp, count] : deck_counts) {
    auto left = remaining.find(grp);
    // Cards with no copies left get no row, so a used-up deck yields no rows and a total of 0,
    // unlike the missing total when no deck is loaded.
    if (left == remaining.end()) continue;
    total += left->second;
    if (left->second > 0) rows.push_back({grp, left->second, count});
  }
  return {sorted_rows(std::move(rows)), total};
}

std::pair<std::vector<LiveCardCount>, std::optional<uint32_t>> sideboard_snapshot(
    const std::vector<uint32_t>& list) {
  if (list.empty()) return {{}, std::nullopt};
  std::unordered_map<uint32_t, uint32_t> copies;
  for (uint32_t grp : list) ++copies[grp];
  std::vector<LiveCardCount> rows;
  rows.reserve(copies.size());
  for (const auto& [grp, count] : copies) rows.push_back({grp, count, count});
  // The total counts entries, not rows: 8, 8, 9 gives two rows and a total of 3.
  return {sorted_rows(std::move(rows)), static_cast<uint32_t>(list.size())};
}

}  // namespace tracker
