#pragma once
// A game-state message of the rules engine read once into the few facts the tracker takes from it:
// the instance id replacements, the zones and the card objects. The library recount, the turn number,
// the opponent's cards and the first land all read the same objects; walking the message once and
// handing each of them this view costs one look at every field instead of one search per field and
// reader. Only the parser's own sources include this (it pulls in simdjson).

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tracker {

// One entry of the message's `zones` list with a usable `zoneId` (every reader skips the others).
struct ZoneView {
  uint32_t zone_id = 0;                  // `zoneId`
  std::optional<std::string_view> type;  // `type`, when a text
  std::optional<uint32_t> owner;        // `ownerSeatId`
  bool has_ids = false;                 // `objectInstanceIds` is a list
  uint32_t listed = 0;                  // entries of that list, usable or not
  // The usable ids of that list, in list order: `GameStateView::ids` from `ids_begin`, `ids_count` of them.
  size_t ids_begin = 0;
  size_t ids_count = 0;
  bool ascending = true;  // the usable ids are strictly ascending (as the game lists most zones)
};

// One entry of the message's `gameObjects` list whose `type` is "GameObjectType_Card".
struct CardView {
  std::optional<uint32_t> owner;        // `ownerSeatId`
  std::optional<uint32_t> instance;     // `instanceId`
  std::optional<uint32_t> grp;          // `grpId`
  std::optional<uint32_t> zone_id;      // `zoneId`
  bool basic = false;                   // `superTypes` holds "SuperType_Basic"
  bool land_card_type = false;          // `cardTypes` holds "CardType_Land"
  bool land_type = false;               // `types` holds "Land" or "CardType_Land"
  std::optional<simdjson::dom::array> subtypes;  // `subtypes`, when a list
};

// What one game-state message says, as its readers see it: a key that appears twice counts by its
// first appearance, a missing or mistyped value is absent. Texts and lists point into the parsed
// document and live as long as it does. Reused from message to message, so reading allocates nothing
// once the lists have grown.
struct GameStateView {
  // (replaced id, new id) of each annotation of type "AnnotationType_ObjectIdChanged" naming both,
  // different, in annotation order.
  std::vector<std::pair<uint32_t, uint32_t>> replaced_ids;
  bool has_zones = false;  // `zones` is a list
  std::vector<ZoneView> zones;
  bool has_objects = false;  // `gameObjects` is a list
  std::vector<CardView> cards;
  std::optional<uint32_t> turn_number;  // `turnInfo.turnNumber`
  std::optional<uint32_t> game_number;  // `gameInfo.gameNumber`: 1, 2, 3 in a best of three
  std::optional<std::string_view> stage;  // `gameInfo.stage`, "GameStage_Start" while hands are drawn
  bool full = false;  // `type` is "GameStateType_Full": the whole game as it stands, not a change
  std::vector<uint32_t> ids;            // the zones' usable instance ids, zone after zone
};

// Reads `message` into `view` (emptied first). A message that is not an object gives an empty view.
void read_game_state(const simdjson::dom::element& message, GameStateView& view);

// Whether the message is a full state of a game already under way: the rules engine sends one when the
// client connects again (after a reconnect or a restart of the game) in the middle of a game, and what
// it shows may have happened on any turn before. The full state a game begins with is still at its
// start stage (hands are being drawn) and names no turn.
bool shows_game_in_progress(const GameStateView& view);

// Reads the fields of one game object into `card` (reset first); answers whether its `type` is
// "GameObjectType_Card". Anything but an object answers false and leaves `card` empty.
bool read_card(const simdjson::dom::element& object, CardView& card);

}  // namespace tracker
