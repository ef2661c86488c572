// The one-pass reading of a game-state message against a search by key for every field (what each
// reader did on its own before), and the opponent recount's memo against recounting every time.

#include <gtest/gtest.h>

#include <random>

#include "tracker/game_facts.h"
#include "tracker/game_state_view.h"
#include "tracker/parser_test_support.h"
#include "tracker/payload_json.h"

namespace tracker {
namespace {

using namespace tracker::testing;

// The view as searches by key find it: simdjson's search answers a key's first appearance.
GameStateView searched_view(const payload::element& message) {
  // The view is built with a separate lookup for each field, which is slow but easy to check by
  // eye. It serves as the expected answer for the one-pass reader, so the two must not share their
  // reading code, or a mistake would hide in both.
  GameStateView view;
  if (auto annotations = payload::as_list(payload::member(message, "annotations"))) {
    for (payload::element annotation : *annotations) {
      // The type has to be a list that holds this text, at any position. A bare string with the
      // same words does not count.
      if (!payload::list_holds_text(payload::member(annotation, "type"), "AnnotationType_ObjectIdChanged")) continue;
      auto details = payload::as_list(payload::member(annotation, "details"));
      if (!details) continue;
      // Both ids start empty for each annotation, so halves from two different annotations can
      // never be joined into a pair.
      std::optional<uint32_t> old_id;
      std::optional<uint32_t> new_id;
      for (payload::element detail : *details) {
        auto key = payload::as_text(payload::member(detail, "key"));
        if (!key) continue;
        std::optional<uint32_t> value;
        if (auto values = payload::as_list(payload::member(detail, "valueInt32"))) {
          // Only the first entry of the list counts, so [20, 1] gives 20. An empty list never
          // enters the loop and leaves the value unset.
          for (payload::element first : *values) {
            value = payload::as_u32(first);
            break;
          }
        }
        // A later detail with the same key overwrites the earlier one, even with nothing. After
        // new_id with [3] and then new_id with "x", the new id is empty and the annotation gives
        // no pair. This differs from repeated keys inside one object, where the first one wins.
        if (*key == "orig_id") old_id = value;
        if (*key == "new_id") new_id = value;
      }
      // A change from an id to itself, such as 5 to 5, is left out, so readers of the pairs never
      // see one.
      if (old_id && new_id && *old_id != *new_id) view.replaced_ids.emplace_back(*old_id, *new_id);
    }
  }
  if (auto zones = payload::as_list(payload::member(message, "zones"))) {
    // Set as soon as the list is there, even an empty one, which keeps "no zones in this message"
    // apart from "a list with nothing in it".
    view.has_zones = true;
    for (payload::element item : *zones) {
      auto zone_id = payload::as_u32(payload::member(item, "zoneId"));
      // A zone without a usable number is dropped whole. Its ids are not added either, so the
      // shared list holds no entries that belong to no zone.
      if (!zone_id) continue;
      ZoneView zone;
      zone.zone_id = *zone_id;
      zone.type = payload::as_text(payload::member(item, "type"));
      zone.owner = payload::as_u32(payload::member(item, "ownerSeatId"));
      // The ids of all zones lie in one vector, and each zone remembers only where its part begins
      // and how long it is. The start must be taken before this zone's ids are appended.
      zone.ids_begin = view.ids.size();
      if (auto ids = payload::as_list(payload::member(item, "objectInstanceIds"))) {
        zone.has_ids = true;
        // This counts the entries as written, before unusable ones are dropped. For [1, "2", -3,
        // 4.5, null, 6] it is 6, while only 1 and 6 are stored and ids_count becomes 2.
        zone.listed = static_cast<uint32_t>(ids->size());
        for (payload::element id : *ids) {
          if (auto usable = payload::as_u32(id)) view.ids.push_back(*usable);
        }
      }
      zone.ids_count = view.ids.size() - zone.ids_begin;
      // Starting one past the beginning compares only ids of this zone and never its first id with
      // the last one of the zone before. Equal neighbours break the order too, so 1, 1 is not
      // ascending, while an empty zone or a single id keeps the default.
      for (size_t i = zone.ids_begin + 1; i < view.ids.size(); ++i) {
        if (view.ids[i - 1] >= view.ids[i]) zone.ascending = false;
      }
      view.zones.push_back(zone);
    }
  }
  if (auto objects = payload::as_list(payload::member(message, "gameObjects"))) {
    view.has_objects = true;
    for (payload::element object : *objects) {
      auto type = payload::as_text(payload::member(object, "type"));
      // Objects of another type, or with none, are left out of the cards. With a repeated type key
      // the first one decides, so Card followed by Ability is still a card.
      if (!type || *type != "GameObjectType_Card") continue;
      CardView card;
      card.owner = payload::as_u32(payload::member(object, "ownerSeatId"));
      card.instance = payload::as_u32(payload::member(object, "instanceId"));
      card.grp = payload::as_u32(payload::member(object, "grpId"));
      card.zone_id = payload::as_u32(payload::member(object, "zoneId"));
      card.basic = payload::list_holds_text(payload::member(object, "superTypes"), "SuperType_Basic");
      card.land_card_type = payload::list_holds_text(payload::member(object, "cardTypes"), "CardType_Land");
      // The older list may spell the type with or without its prefix, and both spellings set the
      // same flag. The newer cardTypes list has a flag of its own above.
      auto types = payload::member(object, "types");
      card.land_type = payload::list_holds_text(types, "Land") || payload::list_holds_text(types, "CardType_Land");
      // Not a copy of the text but a handle into the parsed message, so the message must stay
      // alive as long as the view is used.
      card.subtypes = payload::as_list(payload::member(object, "subtypes"));
      view.cards.push_back(card);
    }
  }
  view.turn_number = payload::as_u32(payload::path(message, {"turnInfo", "turnNumber"}));
  view.game_number = payload::as_u32(payload::path(message, {"gameInfo", "gameNumber"}));
  view.stage = payload::as_text(payload::path(message, {"gameInfo", "stage"}));
  auto type = payload::as_text(payload::member(message, "type"));
  // The type must be plain text; a list holding GameStateType_Full does not make the state full.
  view.full = type && *type == "GameStateType_Full";
  return view;
}

// Compares two views field by field and reports each difference. The sizes are checked with ASSERT
// because the loops below index both sides, and a shorter one would be read past its end. ASSERT
// leaves only this function, so the calling test goes on with its next case.
void expect_same_view(const GameStateView& got, const GameStateView& want) {
  EXPECT_EQ(got.replaced_ids, want.replaced_ids);
  EXPECT_EQ(got.has_zones, want.has_zones);
  EXPECT_EQ(got.ids, want.ids);
  ASSERT_EQ(got.zones.size(), want.zones.size());
  for (size_t i = 0; i < got.zones.size(); ++i) {
    SCOPED_TRACE("zone " + std::to_string(i));
    const ZoneView& g = got.zones[i];
    const ZoneView& w = want.zones[i];
    EXPECT_EQ(g.zone_id, w.zone_id);
    EXPECT_EQ(g.type, w.type);
    EXPECT_EQ(g.owner, w.owner);
    EXPECT_EQ(g.has_ids, w.has_ids);
    EXPECT_EQ(g.listed, w.listed);
    // The position in the shared id list is compared as well as the length, since a wrong start
    // would hand a zone its neighbour's ids.
    EXPECT_EQ(g.ids_begin, w.ids_begin);
    EXPECT_EQ(g.ids_count, w.ids_count);
    EXPECT_EQ(g.ascending, w.ascending);
  }
  EXPECT_EQ(got.has_objects, want.has_objects);
  ASSERT_EQ(got.cards.size(), want.cards.size());
  for (size_t i = 0; i < got.cards.size(); ++i) {
    SCOPED_TRACE("card " + std::to_string(i));
    const CardView& g = got.cards[i];
    const CardView& w = want.cards[i];
    EXPECT_EQ(g.owner, w.owner);
    EXPECT_EQ(g.instance, w.instance);
    EXPECT_EQ(g.grp, w.grp);
    EXPECT_EQ(g.zone_id, w.zone_id);
    EXPECT_EQ(g.basic, w.basic);
    EXPECT_EQ(g.land_card_type, w.land_card_type);
    EXPECT_EQ(g.land_type, w.land_type);
    // The subtypes are compared by presence and length only, not by their texts. Presence is
    // asserted first because the next step uses both sides.
    ASSERT_EQ(g.subtypes.has_value(), w.subtypes.has_value());
    if (g.subtypes) {
      EXPECT_EQ(g.subtypes->size(), w.subtypes->size());
    }
  }
  EXPECT_EQ(got.turn_number, want.turn_number);
  EXPECT_EQ(got.game_number, want.game_number);
  EXPECT_EQ(got.stage, want.stage);
  EXPECT_EQ(got.full, want.full);
}

// Each message is read once by read_game_state and once by search, and the two views must agree,
// so a new case needs only a message and no expected view. The cases aim at spots where a single
// pass can easily go astray: keys in another order, a type that arrives after the fields it
// governs, values of the wrong kind, and repeated keys, where a pass that simply stores what it
// meets would end with the last value instead of the first.
TEST(GameStateView, ReadsWhatASearchByKeyFinds) {
  struct Case {
    const char* what;
    std::string message;
  };
  const Case cases[] = {
      {"a plain message", game_state({zone(31, "ZoneType_Hand", 1, {5, 6}), zone(32, "ZoneType_Library", 1, {7, 8})},
                                     {card(5, 70, 1, 31), basic_land(9, 80, 2, 28, "Forest")}, {id_changed(4, 5)},
                                     Turn{3, 1})},
      {"the lists in another order",
       R"({"annotations": [{"details": [{"valueInt32": [2], "key": "new_id"}, {"key": "orig_id", "valueInt32": [1]}],
           "type": ["AnnotationType_ObjectIdChanged"]}],
           "gameObjects": [{"ownerSeatId": 1, "grpId": 7, "instanceId": 2, "type": "GameObjectType_Card"}],
           "turnInfo": {"activePlayer": 2, "turnNumber": 9}, "zones": [{"objectInstanceIds": [2], "zoneId": 3}],
           "gameInfo": {"stage": "GameStage_Start", "gameNumber": 2}})"},
      {"keys that appear twice count by the first",
       R"({"zones": [{"zoneId": 1, "zoneId": 2, "type": "ZoneType_Hand", "type": "ZoneType_Library",
                      "ownerSeatId": 1, "ownerSeatId": 2, "objectInstanceIds": [1], "objectInstanceIds": [2, 3]}],
           "zones": [{"zoneId": 9}],
           "gameObjects": [{"type": "GameObjectType_Card", "type": "GameObjectType_Ability", "grpId": 1, "grpId": 2,
                            "instanceId": 5, "instanceId": 6, "ownerSeatId": 2, "ownerSeatId": 1, "zoneId": 3,
                            "zoneId": 4, "cardTypes": ["CardType_Land"], "cardTypes": [], "types": [],
                            "types": ["Land"], "superTypes": [], "superTypes": ["SuperType_Basic"],
                            "subtypes": ["SubType_Forest"], "subtypes": 3}],
           "annotations": [{"type": ["AnnotationType_ObjectIdChanged"], "type": [],
                            "details": [{"key": "orig_id", "key": "new_id", "valueInt32": [1], "valueInt32": [2]},
                                        {"key": "new_id", "valueInt32": [3]}], "details": []}],
           "turnInfo": {"turnNumber": 4, "turnNumber": 5}, "turnInfo": {"turnNumber": 6},
           "gameInfo": {"gameNumber": 2, "gameNumber": 3, "stage": "GameStage_Play", "stage": "GameStage_Start"},
           "gameInfo": {"gameNumber": 4}, "type": "GameStateType_Full", "type": "GameStateType_Diff"})"},
      {"a card object that says its type late, or twice differently",
       R"({"gameObjects": [{"grpId": 3, "instanceId": 4, "ownerSeatId": 1, "type": "GameObjectType_Ability"},
                           {"grpId": 3, "instanceId": 5, "ownerSeatId": 1, "type": "GameObjectType_Card",
                            "type": "GameObjectType_Ability"}, {"grpId": 3, "instanceId": 6}]})"},
      {"mistyped values are absent",
       R"({"zones": [{"zoneId": "31"}, {"zoneId": -1}, {"zoneId": 1.5}, {"zoneId": 31, "type": 5, "ownerSeatId": "1",
                      "objectInstanceIds": {"a": 1}}, {"zoneId": 32, "objectInstanceIds": [1, "2", -3, 4.5, null, 6]}],
           "gameObjects": [{"type": "GameObjectType_Card", "grpId": "7", "instanceId": -1, "ownerSeatId": true,
                            "zoneId": [], "cardTypes": "CardType_Land", "types": {"Land": 1}, "subtypes": "x"}],
           "turnInfo": {"turnNumber": "3"}, "gameInfo": {"gameNumber": -2, "stage": 1}, "type": ["GameStateType_Full"]})"},
      {"entries that are not objects are passed over",
       R"({"zones": [1, [], null, "zone", {"zoneId": 4}], "gameObjects": [2, [], {"type": "GameObjectType_Card"}],
           "annotations": [3, {"type": ["AnnotationType_ObjectIdChanged"], "details": [4, null,
                           {"key": "orig_id", "valueInt32": [8]}, {"key": "new_id", "valueInt32": [9]}]}],
           "turnInfo": [1]})"},
      {"lists that are not lists",
       R"({"zones": {"zoneId": 1}, "gameObjects": "none", "annotations": 7, "turnInfo": 3, "gameInfo": [2]})"},
      {"id changes that name no usable pair",
       game_state({}, {},
                  {id_changed(5, 5),
                   R"({"type": ["AnnotationType_ObjectIdChanged"], "details": [{"key": "orig_id", "valueInt32": []},
                       {"key": "new_id", "valueInt32": [3]}]})",
                   R"({"type": ["AnnotationType_ObjectIdChanged"], "details": [{"key": "orig_id", "valueInt32": [2]},
                       {"key": "new_id", "valueInt32": [3]}, {"key": "new_id", "valueInt32": "x"}]})",
                   R"({"type": "AnnotationType_ObjectIdChanged", "details": [{"key": "orig_id", "valueInt32": [2]},
                       {"key": "new_id", "valueInt32": [3]}]})",
                   R"({"type": ["AnnotationType_ZoneTransfer", "AnnotationType_ObjectIdChanged"],
                       "details": [{"key": "orig_id", "valueInt32": [20, 1]},
                                   {"key": "new_id", "valueInt32": [21]}]})"})},
      {"ids out of order, repeated, and beyond 32 bits",
       game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {9, 3, 3, 1}), zone(29, "ZoneType_Exile", 2, {1, 1}),
                   R"({"zoneId": 4294967301, "objectInstanceIds": [4294967297, 2]})"})},
      {"an empty message", "{}"},
      {"a message that is a list", "[{\"zones\": []}]"},
      {"a message that is a number", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both views point into this parsed message, so it has to live until they have been compared.
    Json message(c.message);
    GameStateView view;
    view.ids = {99};  // what an earlier message left behind is forgotten
    // The empty message names no game number, so a 9 that was not cleared would show up against
    // the fresh view from the search.
    view.game_number = 9;
    read_game_state(*message, view);
    expect_same_view(view, searched_view(*message));
  }
}

// Random game states over a few ids and zones: moves between revealing and hidden zones, id changes,
// cards that change grpId in place, the same state twice, a new game in between. Whatever is skipped
// with the memo must be what a recount would have found anyway.
// A full state shows a game under way once the game is past its start stage or names a turn past the
// first; the full state a game begins with, and any change, does not.
TEST(GameStateView, AFullStateOfAGameUnderWay) {
  struct Case {
    const char* message;
    // Both the stage and the turn count. At GameStage_Start, turn 1 is not under way but turn 3
    // is. With no stage given, turn 1 is already enough, while a full state with neither says
    // nothing and gives false. The last row would qualify by stage and turn, and fails only
    // because it is a Diff.
    bool under_way;
  };
  const Case cases[] = {
      {R"({"type": "GameStateType_Full", "gameInfo": {"stage": "GameStage_Start"}})", false},
      {R"({"type": "GameStateType_Full"})", false},
      {R"({"type": "GameStateType_Full", "gameInfo": {"stage": "GameStage_Play"}, "turnInfo": {"turnNumber": 1}})", true},
      {R"({"type": "GameStateType_Full", "gameInfo": {"stage": "GameStage_GameOver"}})", true},
      {R"({"type": "GameStateType_Full", "turnInfo": {"turnNumber": 1}})", true},
      {R"({"type": "GameStateType_Full", "gameInfo": {"stage": "GameStage_Start"}, "turnInfo": {"turnNumber": 1}})", false},
      {R"({"type": "GameStateType_Full", "gameInfo": {"stage": "GameStage_Start"}, "turnInfo": {"turnNumber": 3}})", true},
      {R"({"type": "GameStateType_Diff", "gameInfo": {"stage": "GameStage_Play"}, "turnInfo": {"turnNumber": 5}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Json message(c.message);  // the view points into it
    GameStateView view;
    read_game_state(*message, view);
    EXPECT_EQ(shows_game_in_progress(view), c.under_way);
  }
}

// Runs two trackers side by side on the same messages, one counting each time and one with the
// memo, and compares them after every step. A step that the memo skips wrongly shows as a
// difference at that step, and the trace names its round.
TEST(OpponentCards, TheRecountMemoNeverChangesTheAnswer) {
  const char* const zone_types[] = {"ZoneType_Hand", "ZoneType_Library", "ZoneType_Battlefield", "ZoneType_Graveyard",
                                    "ZoneType_Limbo"};
  // The fixed seed makes the same build repeat the same messages, so a failing round and step can
  // be run again. The code takes remainders instead of library distributions, whose results may
  // differ between standard libraries.
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    // Each side has its own deck tracker and match. Sharing either one would let the plain recount
    // repair or hide what the memo side got wrong.
    DeckTracker plain_deck;
    DeckTracker memo_deck;
    PendingMatch plain;
    PendingMatch memoized;
    open_new_game(plain, {1, 2, 3}, {}, {});
    open_new_game(memoized, {1, 2, 3}, {}, {});
    // One memo serves the whole round and is deliberately not reset when a new game is opened
    // below, so it has to notice the new game by itself.
    OpponentRecountMemo memo;
    std::string message = game_state({});
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
      // About one step in fifteen starts a new game on both sides, in the same order: first the
      // deck, then the match.
      if (random() % 15 == 0) {
        for (DeckTracker* deck : {&plain_deck, &memo_deck}) deck->load_deck({1, 2, 3});
        open_new_game(plain, {1, 2, 3}, {}, {});
        open_new_game(memoized, {1, 2, 3}, {}, {});
      }
      // Roughly one step in five sends the earlier message once more, the case where a memo should
      // find nothing new. After a new game the same message is no longer a repetition and must be
      // counted again.
      if (random() % 5 != 0) {  // else the same state again
        std::vector<std::string> zones;
        for (uint32_t zone_id = 30; zone_id < 33; ++zone_id) {
          // Leaving a zone out is different from sending it empty: the trackers then have to go on
          // with what they knew about it.
          if (random() % 3 == 0) continue;
          std::vector<uint32_t> ids;
          for (uint32_t id = 1; id <= 6; ++id) {
            // Each id is drawn for each zone on its own, so one id can appear in two zones at once
            // or in none. The loop runs upwards, which means these lists are always ascending.
            if (random() % 3 == 0) ids.push_back(id);
          }
          // The type is drawn anew each time, so a zone that showed its cards in one message may
          // be a hidden one in the next while keeping its number.
          zones.push_back(zone(zone_id, zone_types[random() % std::size(zone_types)], 2, ids));
        }
        std::vector<std::string> objects;
        for (uint32_t id = 1; id <= 6; ++id) {
          // The grpId is one of three and the owner either seat, so an instance often changes its
          // card or its side in place. The zone named here need not be the one that lists the id.
          if (random() % 3 == 0) objects.push_back(card(id, 50 + random() % 3, 1 + random() % 2, 30 + random() % 3));
        }
        std::vector<std::string> annotations;
        // Both ids come from 1 to 6, so a change may name the same id twice, or ids that no zone
        // lists.
        if (random() % 4 == 0) annotations.push_back(id_changed(1 + random() % 6, 1 + random() % 6));
        message = game_state(zones, objects, annotations);
      }
      Json value(message);
      GameStateView view;
      read_game_state(*value, view);
      plain_deck.apply_game_state(view, 1);
      // The deck trackers are brought up to date before the cards are noted, as in the other
      // tests, and both read the very same view.
      memo_deck.apply_game_state(view, 1);
      const bool plain_changed = note_opponent_cards(plain_deck, plain, view, 1);
      // The memo is the only difference between the two calls, so any disagreement below comes
      // from it.
      const bool memo_changed = note_opponent_cards(memo_deck, memoized, view, 1, &memo);
      // The reported change is compared too, not only the counts: a skipped recount must answer
      // exactly as a real one would. ASSERT ends the test at the first difference, because later
      // steps would only repeat its effects.
      ASSERT_EQ(memo_changed, plain_changed);
      ASSERT_EQ(memoized.opponent_seen, plain.opponent_seen);
      // The instances carried through the game are compared as well. An error there might leave
      // the counts right for now and change them only many steps later.
      ASSERT_EQ(memoized.game_instances, plain.game_instances);
    }
  }
}

}  // namespace
}  // namespace tracker
