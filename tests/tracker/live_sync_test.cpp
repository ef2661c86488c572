// Building the playing live match from the parser and carrying a late rank into the ended live match.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/headless/headless_backend.h"
#include "tracker/live_sync.h"
#include "tracker/log_parser.h"
#include "tracker/tracker_shared.h"

namespace tracker {
namespace {

using ::testing::ElementsAre;

// Handed to the builder as the current time. It is later than the start set in with_match, so a
// test can tell a kept start from the fallback.
constexpr uint64_t kNow = 1'780'000'000'000;

// Fills the caller's parser in place and returns that same object, so the call can stand inside
// another call or alone as a statement.
LogParser& with_match(LogParser& parser) {
  PendingMatch m;
  m.event_id = "Traditional_Ladder";
  m.opponent_name = "Rival#2";
  m.my_name = "Me#1";
  // Differs from the parser's current rank below, so swapping the rank at the start with the rank
  // now would fail the test.
  m.rank_at_start = "Gold 2";
  m.deck_name = "Mono Red";
  m.started_at = 1'772'395'200'000;
  // One entry per game, the latest last. The latest entry here is empty, so a builder that fell
  // back to the first game would report true instead of no value.
  m.on_play = {true, std::nullopt};
  m.mulligans = {0, 2};
  m.first_land_turn = {1, std::nullopt};
  // Pairs of card id and count, higher id first. The live match is expected to list them by id
  // with repeats written out: 90001, 90001, 90002.
  m.opponent_seen = {{90002, 1}, {90001, 2}};
  m.opponent_basics = {"Island", "Forest"};
  m.turn = 4;
  parser.pending["m-1"] = m;
  parser.current_match_id = "m-1";
  parser.current_rank = "Gold 1";
  parser.sideboard = {70011, 70010, 70011};
  parser.deck_tracker.load_deck({70001, 70001, 70002});
  return parser;
}

TEST(LiveSync, PlayingLiveMatchCopiesTheCurrentMatch) {
  LogParser parser;
  std::optional<LiveMatch> live = build_playing_live(with_match(parser), kNow);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->match_id, "m-1");
  EXPECT_EQ(live->phase, "playing");
  EXPECT_EQ(live->started_at, 1'772'395'200'000u);
  EXPECT_EQ(live->event_id, "Traditional_Ladder");
  EXPECT_EQ(live->best_of, 3);
  EXPECT_EQ(live->opponent_name, std::optional<std::string>("Rival#2"));
  EXPECT_EQ(live->my_player_name, std::optional<std::string>("Me#1"));
  EXPECT_EQ(live->my_rank, std::optional<std::string>("Gold 2"));
  EXPECT_EQ(live->rank_now, std::optional<std::string>("Gold 1"));
  EXPECT_THAT(live->library, ElementsAre(LiveCardCount{70001, 2, 2}, LiveCardCount{70002, 1, 1}));
  EXPECT_EQ(live->library_total, std::optional<uint32_t>(3));
  // The two copies of 70011 fold into one entry although 70010 stands between them. The result is
  // not sorted by id, and the total of 3 counts cards, not entries.
  EXPECT_THAT(live->sideboard, ElementsAre(LiveCardCount{70011, 2, 2}, LiveCardCount{70010, 1, 1}));
  EXPECT_EQ(live->sideboard_total, std::optional<uint32_t>(3));
  EXPECT_THAT(live->opponent_seen, ElementsAre(90001, 90001, 90002));
  EXPECT_THAT(live->opponent_basics, ElementsAre("Forest", "Island"));
  EXPECT_EQ(live->turn, std::optional<uint32_t>(4));
  EXPECT_EQ(live->on_play, std::nullopt);  // the latest game's value, absent there
  EXPECT_EQ(live->mulligans, std::optional<uint32_t>(2));
  EXPECT_EQ(live->result, std::nullopt);
}

TEST(LiveSync, MissingValuesFallBackAndNoCurrentMatchGivesNone) {
  LogParser parser;
  with_match(parser);
  PendingMatch& m = parser.pending["m-1"];
  m.event_id.clear();
  // Zero counts as no start time, so the live match takes the time passed in.
  m.started_at = 0;
  m.on_play.clear();
  m.mulligans.clear();
  std::optional<LiveMatch> live = build_playing_live(parser, kNow);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->event_id, "Unknown");
  EXPECT_EQ(live->best_of, 1);
  EXPECT_EQ(live->started_at, kNow);
  EXPECT_EQ(live->on_play, std::nullopt);
  EXPECT_EQ(live->mulligans, std::nullopt);

  parser.current_match_id = "other";  // no pending entry for it
  EXPECT_FALSE(build_playing_live(parser, kNow));
  parser.current_match_id.reset();
  EXPECT_FALSE(build_playing_live(parser, kNow));
}

TEST(LiveSync, RankReportedAfterTheMatchReachesTheEndedLiveMatchOnce) {
  platform::headless::HeadlessBackend backend;
  auto shared = std::make_shared<TrackerShared>();
  platform::Builder builder;
  builder.manage(shared);
  // The loop runs on its own while the test body goes on. Its lambda captures backend and builder
  // by reference, so both are declared before it and outlive it.
  platform::headless::LoopThread loop(backend, [&] { (void)backend.run(std::move(builder), platform::Context{}); });
  ASSERT_TRUE(backend.wait_until_ready());
  platform::App& app = backend.app();

  LiveMatch ended;
  ended.match_id = "m-1";
  ended.phase = "ended";
  ended.rank_now = "Gold 2";
  {
    // The inner block releases the lock before sync_live runs, as a std::mutex must not be locked
    // again by the thread that holds it.
    std::lock_guard<std::mutex> lock(shared->lock);
    shared->data.live = ended;
  }
  LogParser parser;
  parser.current_rank = "Gold 1";
  sync_live(app, parser);
  sync_live(app, parser);  // the same rank again: nothing new to send
  auto sent = backend.emitted_payloads("tracker:live");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(R"("rankNow":"Gold 1")"), std::string::npos);

  // A playing live match is never touched by the rank step.
  {
    std::lock_guard<std::mutex> lock(shared->lock);
    shared->data.live->phase = "playing";
  }
  // A rank not sent before: with "Gold 1" again, the unchanged count would prove nothing about the
  // phase.
  parser.current_rank = "Gold 3";
  sync_live(app, parser);
  EXPECT_EQ(backend.emitted_payloads("tracker:live").size(), 1u);

  // The first status sync always sends (the first poll is done); an unchanged one sends nothing.
  sync_status(app, parser, true);
  sync_status(app, parser, true);
  EXPECT_EQ(backend.emitted_payloads("tracker:status").size(), 1u);
  // Changing one reported value is enough for another send. The payload count is cumulative, so it
  // goes from 1 to 2.
  parser.parse_errors = 1;
  sync_status(app, parser, true);
  EXPECT_EQ(backend.emitted_payloads("tracker:status").size(), 2u);
}

}  // namespace
}  // namespace tracker
