#include "tracker/deck_tracker.h"

#include <algorithm>
#include <unordered_set>

#include "tracker/payload_json.h"

namespace tracker {

namespace {

constexpr int kMaxAliasSteps = 64;

bool is_library_zone(std::string_view type) {
  return type == "ZoneType_Library" || type == "ZoneType_Top";
}

// Zones where a card of the local player has left the library.
bool is_seen_zone(std::string_view type) {
  return type == "ZoneType_Hand" || type == "ZoneType_Exile" || type == "ZoneType_Stack" ||
         type == "ZoneType_Command" || type == "ZoneType_Revealed" || type == "ZoneType_Graveyard" ||
         type == "ZoneType_Sideboard" || type == "ZoneType_Battlefield";
}

std::vector<LiveCardCount> sorted_rows(std::vector<LiveCardCount> rows) {
  std::sort(rows.begin(), rows.end(), [](const LiveCardCount& a, const LiveCardCount& b) {
    if (a.remaining != b.remaining) return a.remaining > b.remaining;
    return a.grp_id < b.grp_id;
  });
  return rows;
}

// Answers whether an alias was added or changed.
bool read_aliases(const payload::element& message, std::unordered_map<uint32_t, uint32_t>& aliases) {
  bool changed = false;
  auto annotations = payload::as_list(payload::member(message, "annotations"));
  if (!annotations) return false;
  for (payload::element annotation : *annotations) {
    if (!payload::list_holds_text(payload::member(annotation, "type"), "AnnotationType_ObjectIdChanged")) {
      continue;
    }
    auto details = payload::as_list(payload::member(annotation, "details"));
    if (!details) continue;
    std::optional<uint32_t> old_id;
    std::optional<uint32_t> new_id;
    for (payload::element detail : *details) {
      auto key = payload::as_text(payload::member(detail, "key"));
      if (!key) continue;
      std::optional<uint32_t> value;
      if (auto values = payload::as_list(payload::member(detail, "valueInt32"))) {
        for (payload::element first : *values) {
          value = payload::as_u32(first);
          break;
        }
      }
      if (*key == "orig_id") old_id = value;
      if (*key == "new_id") new_id = value;
    }
    if (old_id && new_id && *old_id != *new_id) {
      auto [alias, added] = aliases.try_emplace(*new_id, *old_id);
      if (!added && alias->second != *old_id) {
        alias->second = *old_id;
        added = true;
      }
      changed |= added;
    }
  }
  return changed;
}

}  // namespace

void DeckTracker::clear() {
  counts_stale_ = true;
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

bool DeckTracker::apply_game_state(const simdjson::dom::element& message, uint32_t local_seat) {
  // The recount below is a function of the aliases, zones and card objects alone, and most game states
  // repeat what the last one said about them: it runs only when one of them changed.
  if (read_aliases(message, aliases)) counts_stale_ = true;

  if (auto zones = payload::as_list(payload::member(message, "zones"))) {
    std::optional<uint32_t> noted;
    for (payload::element zone : *zones) {
      auto zone_id = payload::as_u32(payload::member(zone, "zoneId"));
      if (!zone_id) continue;
      auto type = payload::as_text(payload::member(zone, "type"));
      if (type) {
        std::string& stored_type = zone_types[*zone_id];
        if (stored_type != *type) {
          stored_type.assign(*type);
          counts_stale_ = true;
        }
      }
      auto ids = payload::as_list(payload::member(zone, "objectInstanceIds"));
      if (ids) {
        scratch_ids_.clear();
        for (payload::element id : *ids) {
          if (auto usable = payload::as_u32(id)) scratch_ids_.push_back(*usable);
        }
        // The game lists most zones in order already.
        if (!std::is_sorted(scratch_ids_.begin(), scratch_ids_.end())) {
          std::sort(scratch_ids_.begin(), scratch_ids_.end());
        }
        scratch_ids_.erase(std::unique(scratch_ids_.begin(), scratch_ids_.end()), scratch_ids_.end());
        auto [stored, added] = zone_instances.try_emplace(*zone_id);
        if (added || stored->second != scratch_ids_) {
          stored->second.assign(scratch_ids_.begin(), scratch_ids_.end());
          counts_stale_ = true;
        }
      }
      if (type && *type == "ZoneType_Library" &&
          payload::as_u32(payload::member(zone, "ownerSeatId")) == local_seat) {
        noted = ids ? static_cast<uint32_t>(ids->size()) : 0;
      }
    }
    if (noted) library_size = noted;
  }

  if (auto objects = payload::as_list(payload::member(message, "gameObjects"))) {
    for (payload::element object : *objects) {
      auto type = payload::as_text(payload::member(object, "type"));
      if (!type || *type != "GameObjectType_Card") continue;
      if (payload::as_u32(payload::member(object, "ownerSeatId")) != local_seat) continue;
      auto instance = payload::as_u32(payload::member(object, "instanceId"));
      auto grp = payload::as_u32(payload::member(object, "grpId"));
      if (!instance || !grp) continue;
      if (instance_grp.try_emplace(root(*instance), *grp).second) counts_stale_ = true;
      if (instance_grp.try_emplace(*instance, *grp).second) counts_stale_ = true;
    }
  }

  if (deck_counts.empty() || !counts_stale_) return false;
  return recompute();
}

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
      if (grp == instance_grp.end()) grp = instance_grp.find(id);
      if (grp != instance_grp.end()) ++scratch_seen_.at(grp->second);
    }
  }

  bool changed = false;
  for (const auto& [grp, count] : deck_counts) {
    const uint32_t* seen = scratch_seen_.find(grp);
    uint32_t copies_seen = seen == nullptr ? 0 : *seen;
    uint32_t fresh = copies_seen >= count ? 0 : count - copies_seen;
    auto [left, added] = remaining.try_emplace(grp, fresh);
    if (added || left->second != fresh) {
      left->second = fresh;
      changed = true;
    }
  }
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
  return {sorted_rows(std::move(rows)), static_cast<uint32_t>(list.size())};
}

}  // namespace tracker
