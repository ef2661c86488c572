/*
 * Turns one parsed game-state message into a flat GameStateView in a single walk. read_game_state
 * empties the view, goes through the top-level fields and passes lists and nested objects to the
 * readers above it, which fill the same view. A value of the wrong type ends in an empty optional
 * or an early return, so a malformed part costs only itself. The zones share one id vector, and
 * each ZoneView marks its stretch of it by offset and count. shows_game_in_progress afterwards
 * judges a filled view without going back to the message.
 */
#include "tracker/game_state_view.h"

#include "tracker/payload_json.h"

namespace tracker {

namespace {

using simdjson::dom::array;
using simdjson::dom::key_value_pair;
using simdjson::dom::object;

// Each reader below visits every field of an object once and keeps the first appearance of each key it
// wants, as a search by key would find it; `Seen` marks which keys already appeared.
class Seen {
 public:
  // Whether `bit` is new, marking it.
  bool first(unsigned bit) {
    // Each reader numbers its keys itself, and a number must stay below 32, the width of `bits_`.
    // With `bits_` at 0b001, first(2) tests 0b100, leaves 0b101 and answers true; a second
    // first(2) answers false.
    const uint32_t mask = 1u << bit;
    if ((bits_ & mask) != 0) return false;
    bits_ |= mask;
    return true;
  }

 private:
  uint32_t bits_ = 0;
};

std::optional<object> as_object(const payload::element& value) {
  object found;
  if (value.get_object().get(found) != simdjson::SUCCESS) return std::nullopt;
  return found;
}

std::optional<array> as_array(const payload::element& value) {
  array found;
  if (value.get_array().get(found) != simdjson::SUCCESS) return std::nullopt;
  return found;
}

// The first entry of `valueInt32` as an id, when the detail has such a list.
std::optional<uint32_t> first_int32(const payload::element& values) {
  auto list = as_array(values);
  if (!list) return std::nullopt;
  // Returns on its first pass, so a usable second entry never makes up for an unusable first one.
  // An empty list falls through to none.
  for (payload::element first : *list) return payload::as_u32(first);
  return std::nullopt;
}

// One annotation: its replaced and new id when it is an id change naming both.
void read_annotation(const payload::element& annotation, GameStateView& view) {
  auto fields = as_object(annotation);
  if (!fields) return;
  Seen seen;
  bool id_changed = false;
  // Held until the loop ends, because "details" may come before "type", and only then is it known
  // whether the annotation counts.
  std::optional<payload::element> details;
  for (key_value_pair field : *fields) {
    if (payload::is(field.key, "type")) {
      if (seen.first(0)) id_changed = payload::list_holds_text(field.value, "AnnotationType_ObjectIdChanged");
    } else if (payload::is(field.key, "details")) {
      if (seen.first(1)) details = field.value;
    }
  }
  if (!id_changed || !details) return;
  auto list = as_array(*details);
  if (!list) return;
  std::optional<uint32_t> old_id;
  std::optional<uint32_t> new_id;
  for (payload::element detail : *list) {
    auto detail_fields = as_object(detail);
    if (!detail_fields) continue;
    Seen detail_seen;
    std::optional<std::string_view> key;
    std::optional<payload::element> values;
    for (key_value_pair field : *detail_fields) {
      if (payload::is(field.key, "key")) {
        if (detail_seen.first(0)) key = payload::as_text(field.value);
      } else if (payload::is(field.key, "valueInt32")) {
        if (detail_seen.first(1)) values = field.value;
      }
    }
    if (!key) continue;
    // Unlike repeated keys within an object, repeated details count by the last one: a later
    // "orig_id" entry overwrites the earlier id, even with none when it has no usable value.
    std::optional<uint32_t> value = values ? first_int32(*values) : std::nullopt;
    if (payload::is(*key, "orig_id")) old_id = value;
    if (payload::is(*key, "new_id")) new_id = value;
  }
  // 210 replaced by 345 is recorded; 210 replaced by 210 is no change and is left out.
  if (old_id && new_id && *old_id != *new_id) view.replaced_ids.emplace_back(*old_id, *new_id);
}

// The ids are copied only after the whole object is read and its `zoneId` proved usable, so a
// skipped zone leaves no stray ids in `view.ids`.
void read_zone(const payload::element& zone, GameStateView& view) {
  auto fields = as_object(zone);
  if (!fields) return;
  Seen seen;
  std::optional<uint32_t> zone_id;
  ZoneView out;
  std::optional<payload::element> ids;
  for (key_value_pair field : *fields) {
    if (payload::is(field.key, "zoneId")) {
      if (seen.first(0)) zone_id = payload::as_u32(field.value);
    } else if (payload::is(field.key, "type")) {
      if (seen.first(1)) out.type = payload::as_text(field.value);
    } else if (payload::is(field.key, "ownerSeatId")) {
      if (seen.first(2)) out.owner = payload::as_u32(field.value);
    } else if (payload::is(field.key, "objectInstanceIds")) {
      if (seen.first(3)) ids = field.value;
    }
  }
  if (!zone_id) return;
  out.zone_id = *zone_id;
  // An offset rather than a pointer, since `view.ids` may reallocate while this zone or a later
  // one appends.
  out.ids_begin = view.ids.size();
  if (auto list = ids ? as_array(*ids) : std::nullopt) {
    out.has_ids = true;
    for (payload::element id : *list) {
      // Counted before the entry is checked: three entries with one unusable give `listed` 3 but
      // `ids_count` 2.
      ++out.listed;
      auto usable = payload::as_u32(id);
      if (!usable) continue;
      // The size test keeps this zone's first id from being compared with the last id of the zone
      // before. Equal neighbours clear the flag too: 5, 9, 12 is ascending, 5, 9, 9 is not.
      if (view.ids.size() > out.ids_begin && view.ids.back() >= *usable) out.ascending = false;
      view.ids.push_back(*usable);
    }
  }
  out.ids_count = view.ids.size() - out.ids_begin;
  view.zones.push_back(out);
}

// Whether `value` is a list holding "Land" or "CardType_Land".
bool holds_land_type(const payload::element& value) {
  auto list = as_array(value);
  if (!list) return false;
  for (payload::element item : *list) {
    auto text = payload::as_text(item);
    if (text && (payload::is(*text, "Land") || payload::is(*text, "CardType_Land"))) return true;
  }
  return false;
}

// The value of the first `key` of an object, as an id; none when it is missing or unusable.
template <size_t N>
std::optional<uint32_t> first_u32_member(const payload::element& value, const char (&key)[N]) {
  auto fields = as_object(value);
  if (!fields) return std::nullopt;
  for (key_value_pair field : *fields) {
    if (payload::is(field.key, key)) return payload::as_u32(field.value);
  }
  return std::nullopt;
}

// The game number and the stage of a game state's `gameInfo`, by their first appearance.
void read_game_info(const payload::element& value, GameStateView& view) {
  auto fields = as_object(value);
  if (!fields) return;
  Seen seen;
  for (key_value_pair field : *fields) {
    if (payload::is(field.key, "gameNumber")) {
      if (seen.first(0)) view.game_number = payload::as_u32(field.value);
    } else if (payload::is(field.key, "stage")) {
      if (seen.first(1)) view.stage = payload::as_text(field.value);
    }
  }
}

}  // namespace

// Fields are stored before the type is known, as "type" may come last. A false answer can
// therefore leave a partly filled card, and callers must check the answer before using it.
bool read_card(const simdjson::dom::element& item, CardView& card) {
  // read_game_state passes the same card for every object; without this reset a missing field
  // would keep the previous object's value.
  card = CardView{};
  auto fields = as_object(item);
  if (!fields) return false;
  Seen seen;
  bool is_card = false;
  // Sorted by key length first: most fields of a game object are none of these, and their length
  // alone tells.
  for (key_value_pair field : *fields) {
    const std::string_view key = field.key;
    // Each label must equal the length of the keys tested under it: "grpId" and "types" have 5
    // characters, "instanceId" and "superTypes" 10. A key put under another length would never
    // match.
    switch (key.size()) {
      case 4:
        // The key is compared before the bit is marked, so another key of four characters does not
        // use up bit 0. The bit numbers in this function only have to differ; their order means
        // nothing.
        if (payload::is(key, "type") && seen.first(0)) {
          auto type = payload::as_text(field.value);
          is_card = type && payload::is(*type, "GameObjectType_Card");
        }
        break;
      case 5:
        if (payload::is(key, "grpId")) {
          if (seen.first(3)) card.grp = payload::as_u32(field.value);
        } else if (payload::is(key, "types")) {
          if (seen.first(7)) card.land_type = holds_land_type(field.value);
        }
        break;
      case 6:
        if (payload::is(key, "zoneId") && seen.first(4)) card.zone_id = payload::as_u32(field.value);
        break;
      case 8:
        if (payload::is(key, "subtypes") && seen.first(8)) card.subtypes = as_array(field.value);
        break;
      case 9:
        if (payload::is(key, "cardTypes") && seen.first(6)) {
          card.land_card_type = payload::list_holds_text(field.value, "CardType_Land");
        }
        break;
      case 10:
        if (payload::is(key, "instanceId")) {
          if (seen.first(2)) card.instance = payload::as_u32(field.value);
        } else if (payload::is(key, "superTypes")) {
          if (seen.first(5)) card.basic = payload::list_holds_text(field.value, "SuperType_Basic");
        }
        break;
      case 11:
        if (payload::is(key, "ownerSeatId") && seen.first(1)) card.owner = payload::as_u32(field.value);
        break;
      default:
        break;
    }
  }
  return is_card;
}

void read_game_state(const simdjson::dom::element& message, GameStateView& view) {
  // The view is reused, so every member needs its reset here. One left out would carry the last
  // message's value into a message that lacks the key.
  view.replaced_ids.clear();
  view.has_zones = false;
  view.zones.clear();
  view.has_objects = false;
  view.cards.clear();
  view.turn_number.reset();
  view.game_number.reset();
  view.stage.reset();
  view.full = false;
  view.ids.clear();

  auto fields = as_object(message);
  if (!fields) return;
  Seen seen;
  for (key_value_pair field : *fields) {
    std::string_view key = field.key;
    if (payload::is(key, "annotations")) {
      if (!seen.first(0)) continue;
      if (auto annotations = as_array(field.value)) {
        for (payload::element annotation : *annotations) read_annotation(annotation, view);
      }
    } else if (payload::is(key, "zones")) {
      if (!seen.first(1)) continue;
      if (auto zones = as_array(field.value)) {
        // Set even when the list is empty or all its entries are skipped, so that readers can tell
        // an empty `zones` from one that was not sent.
        view.has_zones = true;
        for (payload::element zone : *zones) read_zone(zone, view);
      }
    } else if (payload::is(key, "gameObjects")) {
      if (!seen.first(2)) continue;
      if (auto objects = as_array(field.value)) {
        view.has_objects = true;
        CardView card;
        for (payload::element object : *objects) {
          // Objects of other types are read into the same card but not copied to the view, so
          // `cards` may be empty while `has_objects` is true.
          if (read_card(object, card)) view.cards.push_back(card);
        }
      }
    } else if (payload::is(key, "turnInfo")) {
      if (seen.first(3)) view.turn_number = first_u32_member(field.value, "turnNumber");
    } else if (payload::is(key, "gameInfo")) {
      if (seen.first(4)) read_game_info(field.value, view);
    } else if (payload::is(key, "type")) {
      if (!seen.first(5)) continue;
      auto type = payload::as_text(field.value);
      view.full = type && payload::is(*type, "GameStateType_Full");
    }
  }
}

bool shows_game_in_progress(const GameStateView& view) {
  if (!view.full) return false;
  // A turn past the first tells, whatever the stage says.
  if (view.turn_number.value_or(0) > 1) return true;
  // Only turn 1, turn 0 or no turn gets this far, and a stage then outweighs the turn: turn 1 at
  // "GameStage_Start" answers false, at any other stage true.
  if (view.stage) return !payload::is(*view.stage, "GameStage_Start");
  // Without a stage, naming a turn at all is enough: turn 1 answers true, no turn false.
  return view.turn_number.has_value();
}

}  // namespace tracker
