/*
 * Reads per-game facts out of game states and payload text and records them in PendingMatch. The
 * entries at the back of on_play, mulligans and first_land_turn belong to the current game, and
 * the steps write there. note_turn_number has to run first for a message, since the in-progress
 * and first-land steps judge by match.turn. mulligan_phase and awaiting_play_draw are shared: the
 * mulligan rule counts while the first is set, and turn 1's active seat or a full state past turn
 * 1 clears both.
 */
#include "tracker/game_facts.h"

#include "tracker/game_state_view.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "tracker/id_table.h"
#include "tracker/log_parser.h"
#include "tracker/payload_json.h"

namespace tracker {

namespace {

constexpr std::array<std::string_view, 5> kBasicLandTypes = {"Swamp", "Mountain", "Plains", "Island",
                                                             "Forest"};

}  // namespace

// A message without a turn, or with the stored one, changes nothing. A different number replaces
// the stored turn even when it is lower.
bool note_turn_number(PendingMatch& match, const GameStateView& message) {
  auto turn = message.turn_number;
  if (!turn || match.turn == turn) return false;
  match.turn = turn;
  return true;
}

bool zone_reveals_card(std::string_view zone_type) {
  return payload::is(zone_type, "ZoneType_Hand") || payload::is(zone_type, "ZoneType_Exile") ||
         payload::is(zone_type, "ZoneType_Stack") || payload::is(zone_type, "ZoneType_FaceUp") ||
         payload::is(zone_type, "ZoneType_Command") ||
         payload::is(zone_type, "ZoneType_Revealed") || payload::is(zone_type, "ZoneType_Graveyard") ||
         payload::is(zone_type, "ZoneType_Transient") || payload::is(zone_type, "ZoneType_Battlefield");
}

// SubType_Island yields Island; entries that are not text, lack the prefix or name another subtype
// are passed over.
std::vector<std::string> basic_land_types(const CardView& card) {
  std::vector<std::string> names;
  if (!card.basic || !card.land_card_type || !card.subtypes) return names;
  constexpr std::string_view kPrefix = "SubType_";
  for (payload::element item : *card.subtypes) {
    auto text = payload::as_text(item);
    if (!text || !text->starts_with(kPrefix)) continue;
    std::string_view name = text->substr(kPrefix.size());
    if (std::find(kBasicLandTypes.begin(), kBasicLandTypes.end(), name) != kBasicLandTypes.end()) {
      names.emplace_back(name);
    }
  }
  return names;
}

bool note_opponent_cards(const DeckTracker& deck, PendingMatch& match, const GameStateView& message,
                         uint32_t local_seat, OpponentRecountMemo* memo) {
  bool changed = false;
  bool instances_changed = false;
  for (const CardView& card : message.cards) {
    if (!card.owner || *card.owner == local_seat) continue;

    // Stays empty for a card without a zone, or in a zone whose type the deck tracker does not
    // know; such a card adds no basic land type.
    std::string_view zone_type;
    if (card.zone_id) {
      auto stored = deck.zone_types.find(*card.zone_id);
      if (stored != deck.zone_types.end()) zone_type = stored->second;
    }
    if (zone_reveals_card(zone_type)) {
      for (std::string& name : basic_land_types(card)) {
        changed |= match.opponent_basics.insert(std::move(name)).second;
      }
    }

    // Registered whatever the zone, so the card can be counted once it turns up in a revealing
    // one.
    if (!card.grp || *card.grp == 0 || !card.instance) continue;
    auto [slot, added] = match.game_instances.try_emplace(*card.instance, *card.grp);
    // A differing grp replaces the stored one and forces a recount, but is not itself reported as
    // a change.
    if (!added && slot->second != *card.grp) {
      slot->second = *card.grp;
      instances_changed = true;
    }
    changed |= added;
    instances_changed |= added;
    // The root id is registered too, so the recount finds the card under another id with the same
    // root. A grp already stored for the root is kept.
    uint32_t r = deck.root(*card.instance);
    if (r != *card.instance) instances_changed |= match.game_instances.try_emplace(r, *card.grp).second;
  }
  if (memo != nullptr) {
    if (!instances_changed && memo->match == &match && memo->layout_revision == deck.layout_revision()) {
      return changed;
    }
    memo->match = &match;
    memo->layout_revision = deck.layout_revision();
  }
  changed |= recount_opponent_seen(deck, match);
  return changed;
}

// Walks the revealing zones and counts each root once, so two ids of one card make one copy. Ids
// absent from game_instances, such as the local player's cards, add nothing.
bool recount_opponent_seen(const DeckTracker& deck, PendingMatch& match) {
  if (match.game_instances.empty()) return false;
  // Recounted at every game state on the tracker thread: the tables keep their memory between states.
  thread_local IdTable<bool> counted;
  thread_local IdTable<uint32_t> counts;
  counted.clear();
  counts.clear();
  for (const auto& [zone_id, ids] : deck.zone_instances) {
    auto type = deck.zone_types.find(zone_id);
    if (type == deck.zone_types.end() || !zone_reveals_card(type->second)) continue;
    for (uint32_t id : ids) {
      uint32_t r = deck.root(id);
      if (!counted.insert(r)) continue;
      auto grp = match.game_instances.find(r);
      if (grp == match.game_instances.end()) grp = match.game_instances.find(id);
      if (grp != match.game_instances.end()) ++counts.at(grp->second);
    }
  }
  bool changed = false;
  // Keeps the peak: after three copies were visible at once, a later state with one leaves 3 in
  // place.
  counts.for_each([&](uint32_t grp, uint32_t count) {
    uint32_t& most = match.opponent_seen[grp];
    if (most < count) {
      most = count;
      changed = true;
    }
  });
  return changed;
}

// An unknown turn is treated like one past the start. The result is true just when a stored
// mulligan count was dropped; flag changes are not reported. The guard tests on_play alone, so
// mulligans and first_land_turn must have an entry whenever it does.
bool note_game_in_progress(PendingMatch& match, const GameStateView& message) {
  if (match.on_play.empty() || !shows_game_in_progress(message)) return false;
  const bool turn_one = match.turn == 1u;
  bool changed = false;
  if (!match.game_state_seen) {
    match.mulligan_phase = false;
    if (match.mulligans.back()) {
      match.mulligans.back().reset();
      changed = true;
    }
    if (!turn_one && !match.first_land_turn.back()) match.first_land_unknown = true;
  }
  if (!turn_one) {
    match.awaiting_play_draw = false;
    match.mulligan_phase = false;
  }
  return changed;
}

bool note_first_land(std::unordered_map<uint32_t, std::string>& zone_types, PendingMatch& match,
                     const GameStateView& message, uint32_t local_seat) {
  // Once the first land is settled, found or unknowable, the message's zone types are no longer
  // stored here either.
  if (!match.first_land_turn.empty() && (match.first_land_turn.back() || match.first_land_unknown)) return false;
  for (const ZoneView& zone : message.zones) {
    if (zone.type) zone_types[zone.zone_id].assign(*zone.type);
  }
  if (!message.has_objects || match.first_land_turn.empty()) return false;
  for (const CardView& card : message.cards) {
    if (card.owner != local_seat) continue;
    if (!card.land_card_type && !card.land_type) continue;
    if (!card.zone_id) continue;
    auto type = zone_types.find(*card.zone_id);
    if (type == zone_types.end() || !payload::is(type->second, "ZoneType_Battlefield")) continue;
    // The land may have been played on an earlier turn, so the game is marked unknown instead of
    // taking the current turn.
    if (match.turn != 1u && shows_game_in_progress(message)) {
      match.first_land_unknown = true;
      return false;
    }
    match.first_land_turn.back() = match.turn.value_or(1);
    return true;
  }
  return false;
}

// Tries one turn-info object after another, each cut from its opening brace to the next closing
// one. An object of turn 2, or one without an active player, is passed over and the scan resumes
// behind it.
std::optional<uint32_t> find_turn1_active_player(std::string_view text) {
  constexpr Needle kTurnInfo{"\"turnInfo\""};
  // Every rules-engine payload is scanned: the buffer keeps its memory between them.
  thread_local std::string compact;
  size_t from = 0;
  while (true) {
    size_t at = payload::find_text(text, kTurnInfo, from);
    if (at == std::string_view::npos) return std::nullopt;
    size_t open = text.find('{', at + kTurnInfo.size());
    if (open == std::string_view::npos) return std::nullopt;
    size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // Spaces are dropped so that "turnNumber": 1 and "turnNumber":1 both match the search text
    // below.
    compact.clear();
    for (char c : text.substr(open, close - open + 1)) {
      if (c != ' ') compact.push_back(c);
    }
    auto turn = extract_u32_after(compact, "\"turnNumber\":");
    auto active = extract_u32_after(compact, "\"activePlayer\":");
    if (turn == 1u && active) return active;
    from = close + 1;
  }
}

bool apply_play_or_draw(PendingMatch& match, uint32_t active_seat) {
  if (!match.awaiting_play_draw) return false;
  // Saved before the flag is cleared: a game whose mulligans were not counted from the start keeps
  // an unset count instead of a false 0.
  const bool counted = match.mulligan_phase;
  match.awaiting_play_draw = false;
  match.mulligan_phase = false;
  if (match.my_seat_id && !match.on_play.empty()) match.on_play.back() = active_seat == *match.my_seat_id;
  if (counted && !match.mulligans.empty() && !match.mulligans.back()) match.mulligans.back() = 0;
  return true;
}

// With 60 cards the peak is 60 and the first hand leaves 53. Going from 53 back to 60 counts one
// mulligan; going from 53 to 54 does not reach the peak.
bool apply_mulligan_rule(PendingMatch& match, std::optional<uint32_t> before, std::optional<uint32_t> after) {
  bool counted = false;
  if (match.mulligan_phase && before && after && *after > *before && !match.mulligans.empty() &&
      match.library_peak && *after >= *match.library_peak) {
    match.mulligans.back() = match.mulligans.back().value_or(0) + 1;
    counted = true;
  }
  // Raised after the comparison, so the first size seen cannot count as a return to full.
  if (after && (!match.library_peak || *after > *match.library_peak)) match.library_peak = after;
  return counted;
}

std::map<uint32_t, uint32_t> count_grp_ids(const std::vector<uint32_t>& grp_ids) {
  std::map<uint32_t, uint32_t> counts;
  for (uint32_t grp : grp_ids) ++counts[grp];
  return counts;
}

// The list comes out ascending because the map is ordered: 5 with count 2 and 9 with count 0 give
// 5, 5, 9.
std::vector<uint32_t> expanded_grp_ids(const std::map<uint32_t, uint32_t>& counts) {
  std::vector<uint32_t> ids;
  for (const auto& [grp, count] : counts) ids.insert(ids.end(), std::max<uint32_t>(count, 1), grp);
  return ids;
}

}  // namespace tracker
