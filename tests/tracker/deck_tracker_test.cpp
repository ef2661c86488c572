// The local library: deck list, zones, aliases and the recount.

#include <gtest/gtest.h>

#include "tracker/deck_tracker.h"
#include "tracker/parser_test_support.h"

namespace tracker {
namespace {

using namespace tracker::testing;

// The seat whose library is followed. Cards and zones built with 1 belong to it, cards with 2 to
// the opponent.
constexpr uint32_t kSeat = 1;

// Fifty-six copies of card 100 as filler plus four of `grp` make sixty. The tests use 7, so its
// count starts at 4 and every drop can be traced to one instance.
std::vector<uint32_t> sixty_with_four_of(uint32_t grp) {
  std::vector<uint32_t> deck(56, 100);
  deck.insert(deck.end(), 4, grp);
  return deck;
}

// The ReadGameState is a named local so that the parsed message outlives the call that uses it.
// The result tells whether the library changed.
bool apply_to(DeckTracker& tracker, const std::string& message) {
  ReadGameState read(message);
  return tracker.apply_game_state(*read, kSeat);
}

TEST(DeckTracker, CopiesLeavingAndReturningToTheLibrary) {
  DeckTracker tracker;
  tracker.load_deck(sixty_with_four_of(7));
  EXPECT_TRUE(apply_to(tracker, game_state({zone(31, "ZoneType_Hand", 1, {1}), zone(28, "ZoneType_Battlefield", std::nullopt, {2}),
                                         zone(32, "ZoneType_Library", 1, {3, 4})},
                                        {card(1, 7, 1, 31), card(2, 7, 1, 28)})));
  // Four copies less instance 1 in hand and instance 2 on the battlefield leave two. The library
  // size comes from the two ids in the library zone, not from the sixty-card list.
  EXPECT_EQ(tracker.remaining.at(7), 2u);
  EXPECT_EQ(tracker.library_size, 2u);

  // The battlefield copy goes back into the library.
  EXPECT_TRUE(apply_to(tracker, game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {}),
                                         zone(32, "ZoneType_Library", 1, {2, 3, 4})})));
  // Instance 2 is back among the library ids, so only the hand copy is missing: 4 - 1 = 3. This
  // message carries no card objects, so the grpId must be remembered from the first one.
  EXPECT_EQ(tracker.remaining.at(7), 3u);
  EXPECT_EQ(tracker.library_size, 3u);
  EXPECT_FALSE(apply_to(tracker, game_state({zone(32, "ZoneType_Library", 1, {2, 3, 4})})));
}

TEST(DeckTracker, RecountCases) {
  struct Case {
    const char* what;
    std::vector<std::string> messages;
    uint32_t remaining_of_7;
  };
  // Copies are counted by root id: in the first two cases 11 leads back to 10, so both count as
  // one copy and 4 - 1 = 3 remain. Six sightings of a four-of stop at 0 where an unsigned
  // subtraction would wrap. In the library-top case the same id is also listed in the hand, and
  // the library-top zone wins.
  const Case cases[] = {
      {"a drawn card renamed and sent to the graveyard counts once",
       {game_state({zone(31, "ZoneType_Hand", 1, {10})}, {card(10, 7, 1, 31)}),
        game_state({zone(31, "ZoneType_Hand", 1, {}), zone(33, "ZoneType_Graveyard", 1, {11})}, {},
                   {id_changed(10, 11)})},
       3},
      {"two ids of one root in different zones count as one copy",
       {game_state({zone(31, "ZoneType_Hand", 1, {10}), zone(29, "ZoneType_Exile", std::nullopt, {11})},
                   {card(10, 7, 1, 31)}, {id_changed(10, 11)})},
       3},
      {"more copies seen than the deck holds stop at zero",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1, 2, 3, 4, 5, 6})},
                   {card(1, 7, 1, 28), card(2, 7, 1, 28), card(3, 7, 1, 28), card(4, 7, 1, 28), card(5, 7, 1, 28),
                    card(6, 7, 1, 28)})},
       0},
      {"the opponent's objects are not registered as ours",
       {game_state({zone(28, "ZoneType_Battlefield", std::nullopt, {1})}, {card(1, 7, 2, 28)})}, 4},
      {"an instance keeps the grpId it was first seen with",
       {game_state({zone(31, "ZoneType_Hand", 1, {1})}, {card(1, 100, 1, 31)}),
        game_state({zone(31, "ZoneType_Hand", 1, {1})}, {card(1, 7, 1, 31)})},
       4},
      {"a card in a library-top zone is still in the library",
       {game_state({zone(31, "ZoneType_Hand", 1, {1}), zone(40, "ZoneType_Top", 1, {1})}, {card(1, 7, 1, 31)})}, 4},
      {"zones with no recognised type are ignored",
       {game_state({zone(30, "ZoneType_Limbo", std::nullopt, {1})}, {card(1, 7, 1, 30)})}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckTracker tracker;
    tracker.load_deck(sixty_with_four_of(7));
    // The result is ignored on purpose, as some of these messages change nothing; only the final
    // count matters.
    for (const std::string& m : c.messages) apply_to(tracker, m);
    EXPECT_EQ(tracker.remaining.at(7), c.remaining_of_7);
  }
}

// The recount runs only when a game state changed what it counts from; each kind of change still
// reaches the library.
TEST(DeckTracker, EveryChangeOfWhatIsCountedReachesTheLibrary) {
  struct Case {
    const char* what;
    std::string next;         // the game state after the first one
    bool changed;
    uint32_t remaining_of_7;
  };
  // The common starting point: one copy of 7 in hand and two unknown ids in the library, so 3 of 4
  // remain.
  const std::string first = game_state({zone(31, "ZoneType_Hand", 1, {1}), zone(32, "ZoneType_Library", 1, {2, 3})},
                                       {card(1, 7, 1, 31)});
  // Each case changes one input of the count. Turning zone 31 into a library puts its card back,
  // giving 4. The id change makes 1 an alias of 2, which lies in the library, so that copy returns
  // as well. A second 7 seen in the hand or graveyard gives 2.
  const Case cases[] = {
      {"the same state again", first, false, 3},
      {"the same zones in another order",
       game_state({zone(32, "ZoneType_Library", 1, {3, 2}), zone(31, "ZoneType_Hand", 1, {1})}), false, 3},
      {"a card drawn", game_state({zone(31, "ZoneType_Hand", 1, {1, 2}), zone(32, "ZoneType_Library", 1, {3})},
                                  {card(2, 7, 1, 31)}), true, 2},
      {"a card object seen for an id already in the hand",
       game_state({zone(31, "ZoneType_Hand", 1, {1, 5})}, {card(5, 7, 1, 31)}), true, 2},
      {"a zone that changes its type", game_state({zone(31, "ZoneType_Library", 1, {1})}), true, 4},
      {"the hand card's id replaced by a library id",
       game_state({}, {}, {id_changed(2, 1)}), true, 4},
      {"a new zone", game_state({zone(33, "ZoneType_Graveyard", 1, {6})}, {card(6, 7, 1, 33)}), true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckTracker tracker;
    tracker.load_deck(sixty_with_four_of(7));
    EXPECT_TRUE(apply_to(tracker, first));
    EXPECT_EQ(tracker.remaining.at(7), 3u);
    // The return value is checked along with the count, since a change that is made but not
    // reported is a failure too.
    EXPECT_EQ(apply_to(tracker, c.next), c.changed);
    EXPECT_EQ(tracker.remaining.at(7), c.remaining_of_7);
    // Whatever was skipped, a full recount finds the same.
    EXPECT_FALSE(tracker.recompute());
  }
}

TEST(DeckTracker, BeforeADeckListOnlyZonesAndCardsAreKept) {
  DeckTracker tracker;
  // Without a deck list there is nothing to subtract from, so the result is false although zones,
  // cards and aliases are all taken in.
  EXPECT_FALSE(apply_to(tracker, game_state({zone(31, "ZoneType_Hand", 1, {1}), zone(32, "ZoneType_Library", 1, {2, 3})},
                                         {card(1, 7, 1, 31)}, {id_changed(9, 1)})));
  EXPECT_TRUE(tracker.remaining.empty());
  EXPECT_EQ(tracker.zone_types.at(31), "ZoneType_Hand");
  EXPECT_EQ(tracker.instance_grp.at(1), 7u);
  // An alias maps the new id to the one it replaced: the change from 9 to 1 is stored under 1.
  EXPECT_EQ(tracker.aliases.at(1), 9u);
  EXPECT_EQ(tracker.library_size, 2u);
  // The snapshot gives no total at all, even with a known library size of 2.
  EXPECT_EQ(tracker.snapshot(), (std::pair<std::vector<LiveCardCount>, std::optional<uint32_t>>{{}, std::nullopt}));
}

// A new game with the same deck list: what was on the last game's table is gone, every copy is back.
TEST(DeckTracker, RestartWithTheSameDeckForgetsTheLastGame) {
  DeckTracker tracker;
  tracker.load_deck({7, 7, 8});
  apply_to(tracker, game_state({zone(31, "ZoneType_Hand", 1, {1}), zone(32, "ZoneType_Library", 1, {2, 3})},
                               {card(1, 7, 1, 31)}, {id_changed(9, 1)}));
  // Confirms the first game left a trace, one of two copies drawn; otherwise the restart would
  // have nothing to undo.
  ASSERT_EQ(tracker.remaining.at(7), 1u);

  tracker.restart_with_same_deck();
  EXPECT_EQ(tracker.deck_counts, (std::unordered_map<uint32_t, uint32_t>{{7, 2}, {8, 1}}));
  EXPECT_EQ(tracker.remaining, tracker.deck_counts);
  EXPECT_TRUE(tracker.zone_types.empty());
  EXPECT_TRUE(tracker.zone_instances.empty());
  EXPECT_TRUE(tracker.aliases.empty());
  EXPECT_TRUE(tracker.instance_grp.empty());
  EXPECT_FALSE(tracker.library_size.has_value());
  // The last game's instance ids mean nothing now: one listed in hand again counts no copy.
  apply_to(tracker, game_state({zone(31, "ZoneType_Hand", 1, {1})}));
  // Instance 1 was card 7 in the last game. With that link forgotten and no card object sent, it
  // cannot be matched to a card, so both copies stay.
  EXPECT_EQ(tracker.remaining.at(7), 2u);

  DeckTracker empty;
  // Restarting with no deck loaded must not invent one; the snapshot still has no total.
  empty.restart_with_same_deck();
  EXPECT_TRUE(empty.deck_counts.empty());
  EXPECT_EQ(empty.snapshot().second, std::nullopt);
}

TEST(DeckTracker, AliasChainsStopAfterSixtyFourSteps) {
  DeckTracker tracker;
  for (uint32_t id = 1; id <= 100; ++id) tracker.aliases[id + 1] = id;  // 101 -> 100 -> ... -> 1
  // The walk gives up after 64 links and returns the id it has reached, 101 - 64 = 37, although
  // the chain goes on to 1.
  EXPECT_EQ(tracker.root(101), 101u - 64u);
  // Nine links lead from 10 to 1, well under the limit. Id 1 has no alias yet, so the walk ends
  // there by itself.
  EXPECT_EQ(tracker.root(10), 1u);
  tracker.aliases[1] = 3;  // a cycle 3 -> 2 -> 1 -> 3
  tracker.aliases.erase(4);
  // The cycle has three links and 64 = 21 * 3 + 1, so the walk ends one link past 3, at 2. Without
  // the limit it would never return.
  EXPECT_EQ(tracker.root(3), 2u);  // 64 steps around the cycle end one short of where they began
  tracker.aliases[50] = 50;
  EXPECT_EQ(tracker.root(50), 50u);
}

TEST(DeckTracker, SnapshotLeavesOutEmptyCards) {
  DeckTracker tracker;
  tracker.load_deck({5, 5, 6, 7, 7, 7});
  apply_to(tracker, game_state({zone(31, "ZoneType_Hand", 1, {1, 2})}, {card(1, 6, 1, 31), card(2, 5, 1, 31)}));
  auto [rows, total] = tracker.snapshot();
  // Each row holds the card, the copies left and the copies in the deck. The only 6 was drawn, so
  // its row is dropped, and 7 with three left comes before 5 with one. The total is 3 + 1 = 4.
  EXPECT_EQ(rows, (std::vector<LiveCardCount>{{7, 3, 3}, {5, 1, 2}}));
  EXPECT_EQ(total, 4u);
}

TEST(SideboardSnapshot, CountsCopies) {
  auto [rows, total] = sideboard_snapshot({9, 3, 9, 4, 3, 9});
  // Nothing is drawn from a sideboard, so both counts in a row are equal. The rows go from most to
  // fewest copies, and the total is 3 + 2 + 1 = 6.
  EXPECT_EQ(rows, (std::vector<LiveCardCount>{{9, 3, 3}, {3, 2, 2}, {4, 1, 1}}));
  EXPECT_EQ(total, 6u);
  // An empty sideboard gives no total instead of zero, like the snapshot of a tracker without a
  // deck.
  EXPECT_EQ(sideboard_snapshot({}), (std::pair<std::vector<LiveCardCount>, std::optional<uint32_t>>{{}, std::nullopt}));
}

}  // namespace
}  // namespace tracker
