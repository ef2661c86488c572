#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "tracker/deleted_ids.h"
#include "tracker/history_load.h"
#include "tracker/history_rewrite.h"
#include "tracker/history_store.h"
#include "tracker/history_write_errors.h"
#include "tracker/match_end_alert.h"
#include "tracker/record_json.h"

namespace tracker::store_test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string line_of(const TrackedMatch& m) { return *to_json(m) + "\n"; }

std::vector<std::string> ids_of(const std::vector<TrackedMatch>& ms) {
  std::vector<std::string> ids;
  for (const auto& m : ms) ids.push_back(m.match_id);
  return ids;
}

TEST(HistoryLoad, CutsLinesAndKeepsWhatTheReaderRejects) {
  std::string text = line_of(make_match("a"));
  text.insert(text.size() - 1, "\r");  // written on another system
  text += "\n   \n";
  text += "{\"matchId\":\"torn";
  text += "\n" + line_of(make_match("b"));
  text += "not json";  // no line feed at the end
  std::vector<std::string> rejected;
  auto matches = load_matches(text, &rejected);
  EXPECT_THAT(ids_of(matches), ElementsAre("a", "b"));
  EXPECT_THAT(rejected, ElementsAre("{\"matchId\":\"torn", "not json"));
}

TEST(HistoryLoad, DeletedAndRepeatedIdsAreDroppedAndTheRewriteForgetsThem) {
  StoreApp s;
  write_file(s.deleted_file(), R"(["gone"])");
  write_file(s.history_file(), line_of(make_match("a")) + line_of(make_match("gone")) +
                                   line_of(make_match("a", 1'760'000'500'000)) + line_of(make_match("b")));
  s.load();
  auto d = s.copy_data();
  EXPECT_THAT(ids_of(d.matches), ElementsAre("a", "b"));
  EXPECT_EQ(d.matches[0].ended_at, 1'760'000'000'000u);  // the first line wins
  EXPECT_EQ(d.status.matches_recorded, 2u);
  EXPECT_EQ(d.known_ids, (std::set<std::string>{"a", "b", "gone"}));

  ASSERT_TRUE(rewrite_matches(s.history_file(), d.matches).ok());
  EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")) + line_of(make_match("b")));
  EXPECT_FALSE(fs::exists(s.data_dir() / "tracker-matches.rejected.jsonl"));  // valid lines are not kept
  EXPECT_FALSE(fs::exists(s.data_dir() / "tracker-matches.jsonl.tmp"));
}

TEST(RecordMatches, RecordsAnnouncesAndNeverRecordsTwice) {
  StoreApp s;
  s.load();
  record_matches(s.app(), {}, std::nullopt);
  EXPECT_THAT(s.backend().emitted(), IsEmpty());  // an empty chunk sends nothing at all

  TrackedMatch m = make_match("m1");
  m.deck_side = std::vector<uint32_t>{8, 3, 8};
  m.games = {TrackedGame{}, TrackedGame{1, std::nullopt, false, 2, std::nullopt}};
  record_matches(s.app(), {m}, "Gold 1");
  EXPECT_EQ(read_file(s.history_file()), line_of(m));
  EXPECT_THAT(s.payloads("tracker:match"), ElementsAre(*to_json(m)));
  EXPECT_THAT(s.payloads("tracker:live"),
              ElementsAre(R"({"matchId":"m1","phase":"ended","startedAt":1759999400000,"eventId":"Ladder",)"
                          R"("bestOf":1,"rankNow":"Gold 1","result":"win",)"
                          R"("sideboard":[{"grpId":8,"remaining":2,"total":2},{"grpId":3,"remaining":1,"total":1}],)"
                          R"("sideboardTotal":3,"onPlay":false,"mulligans":2})"));
  auto status = s.payloads("tracker:status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_THAT(status[0], HasSubstr(R"("matchesRecorded":1)"));

  // The same match read again from the log: nothing new, but the status is still sent.
  s.backend().clear_emitted();
  record_matches(s.app(), {m}, "Gold 1");
  EXPECT_EQ(read_file(s.history_file()), line_of(m));
  EXPECT_THAT(s.payloads("tracker:match"), IsEmpty());
  EXPECT_THAT(s.payloads("tracker:live"), IsEmpty());
  EXPECT_EQ(s.payloads("tracker:status").size(), 1u);
  EXPECT_EQ(WRITE_ERRORS.load(), 0u);
}

TEST(RecordMatches, AKnownMatchOnlyRaisesOpponentCardCounts) {
  StoreApp s;
  s.load();
  TrackedMatch first = make_match("m1");
  first.opponent_seen = std::vector<uint32_t>{5, 7, 7};
  TrackedMatch again = first;
  again.opponent_seen = std::vector<uint32_t>{7, 7, 7, 9};
  again.result = "loss";  // nothing but the opponent cards is taken from a known match
  // The same id twice in one call: the second only merges.
  record_matches(s.app(), {first, again}, std::nullopt);
  auto d = s.copy_data();
  ASSERT_EQ(d.matches.size(), 1u);
  EXPECT_EQ(d.matches[0].result, "win");
  EXPECT_EQ(d.matches[0].opponent_seen, (std::vector<uint32_t>{5, 7, 7, 7, 9}));
  EXPECT_EQ(read_file(s.history_file()), line_of(d.matches[0]));
  EXPECT_EQ(s.payloads("tracker:match").size(), 1u);

  // Fewer copies than stored: nothing changes and the file is not rewritten.
  ino_t before = inode_of(s.history_file());
  TrackedMatch fewer = first;
  fewer.opponent_seen = std::vector<uint32_t>{7};
  record_matches(s.app(), {fewer}, std::nullopt);
  EXPECT_EQ(inode_of(s.history_file()), before);
  EXPECT_EQ(s.copy_data().matches[0].opponent_seen, (std::vector<uint32_t>{5, 7, 7, 7, 9}));
}

TEST(RecordMatches, ADeletedIdIsNeverRecordedAgain) {
  StoreApp s;
  write_file(s.deleted_file(), R"(["m1"])");
  s.load();
  record_matches(s.app(), {make_match("m1")}, std::nullopt);
  EXPECT_TRUE(s.copy_data().matches.empty());
  EXPECT_FALSE(fs::exists(s.history_file()));
  EXPECT_THAT(s.payloads("tracker:match"), IsEmpty());
  EXPECT_THAT(s.payloads("tracker:live"), IsEmpty());
}

TEST(RecordMatches, WithoutADataFolderMatchesStayInMemoryAndEachReconcileBooksIt) {
  StoreApp s;
  s.load(/*with_data_dir=*/false);
  record_matches(s.app(), {make_match("m1"), make_match("m2")}, std::nullopt);
  EXPECT_EQ(s.copy_data().status.matches_recorded, 2u);
  EXPECT_EQ(s.payloads("tracker:match").size(), 2u);
  EXPECT_EQ(WRITE_ERRORS.load(), 1u);  // the reconcile of the call
  EXPECT_EQ(last_write_error(), "no data file: app_data_dir did not resolve");
  reconcile_persistence(s.app());
  EXPECT_EQ(WRITE_ERRORS.load(), 2u);
  EXPECT_THAT(s.backend().diagnostics(),
              Contains(std::string("[tracker] MATCH NOT SAVED — no data file: app_data_dir did not resolve")));
}

TEST(RecordMatches, AFailedAppendIsBookedAndRepairedByTheSameCall) {
  StoreApp s;
  s.load();
  // A history folder that cannot be created: a plain file sits where it should be.
  fs::path blocked = s.data_dir() / "blocked";
  write_file(blocked, "x");
  {
    std::lock_guard<std::mutex> lock(s.shared().lock);
    s.shared().data.matches_path = blocked / "tracker-matches.jsonl";
  }
  record_matches(s.app(), {make_match("m1")}, std::nullopt);
  EXPECT_EQ(s.copy_data().matches.size(), 1u);
  EXPECT_EQ(s.payloads("tracker:match").size(), 1u);  // announced anyway
  EXPECT_EQ(WRITE_ERRORS.load(), 2u);                   // the append, then the repair
  EXPECT_THAT(last_write_error().value_or(""), HasSubstr("repair rewrite: "));
  EXPECT_THAT(s.backend().diagnostics(), Contains(HasSubstr("MATCH NOT SAVED — create_dir_all: ")));

  // Once the folder can be made, the next reconcile writes the match.
  fs::remove(blocked);
  reconcile_persistence(s.app());
  EXPECT_EQ(read_file(blocked / "tracker-matches.jsonl"), line_of(make_match("m1")));
  EXPECT_EQ(PERSIST_REPAIRS.load(), 1u);
}

TEST(RecordMatches, AnAppendCutShortLeavesTheFileWholeAndTheMatchIsWrittenOnceThereIsRoom) {
  StoreApp s;
  write_file(s.history_file(), line_of(make_match("a")));
  s.load();
  const auto size_before = fs::file_size(s.history_file());

  // A full disk in the middle of the append: the file may grow by a few bytes only.
  constexpr rlim_t kRoomLeft = 10;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = size_before + kRoomLeft;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  record_matches(s.app(), {make_match("b")}, std::nullopt);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  // Not a byte of the cut-off line stays behind: a copy or a restart now sees a whole history.
  ASSERT_EQ(read_file(s.history_file()), line_of(make_match("a")));
  EXPECT_THAT(s.backend().diagnostics(), Contains(HasSubstr("MATCH NOT SAVED — write: ")));
  EXPECT_EQ(s.copy_data().matches.size(), 2u);
  EXPECT_EQ(s.payloads("tracker:match").size(), 1u);

  // With room again the next reconcile writes the match that waited in memory.
  reconcile_persistence(s.app());
  EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")) + line_of(make_match("b")));
  EXPECT_FALSE(fs::exists(s.data_dir() / "tracker-matches.rejected.jsonl"));
  const uint64_t repairs = PERSIST_REPAIRS.load();
  reconcile_persistence(s.app());
  EXPECT_EQ(PERSIST_REPAIRS.load(), repairs);
}

TEST(Reconcile, RewritesOnlyWhenTheFileHoldsFewerLinesThanMemory) {
  StoreApp s;
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += line_of(make_match("m" + std::to_string(i)));
  write_file(s.history_file(), seven);
  s.load();
  reconcile_persistence(s.app());
  EXPECT_EQ(PERSIST_REPAIRS.load(), 0u);

  // Two appends lost: five non-blank lines (and blank ones, which do not count) for seven matches.
  std::string five;
  for (int i = 0; i < 5; ++i) five += line_of(make_match("m" + std::to_string(i))) + " \n";
  write_file(s.history_file(), five);
  reconcile_persistence(s.app());
  EXPECT_EQ(PERSIST_REPAIRS.load(), 1u);
  EXPECT_EQ(read_file(s.history_file()), seven);
  EXPECT_THAT(s.backend().diagnostics(), Contains(std::string("[tracker] rewrote match history — 7 matches")));
  reconcile_persistence(s.app());
  EXPECT_EQ(PERSIST_REPAIRS.load(), 1u);
}

TEST(HistoryFile, ATornLastLineIsMendedBeforeTheNextAppend) {
  StoreApp s;
  write_file(s.history_file(), line_of(make_match("a")) + R"({"matchId":"cut off)");
  s.load();
  record_matches(s.app(), {make_match("b")}, std::nullopt);
  // The append goes on a line of its own, and the reconcile of the same call drops the torn piece
  // (kept aside with the lines the reader rejects).
  EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")) + line_of(make_match("b")));
  EXPECT_EQ(read_file(s.data_dir() / "tracker-matches.rejected.jsonl"), std::string(R"({"matchId":"cut off)") + "\n");
  EXPECT_THAT(ids_of(load_matches(read_file(s.history_file()))), ElementsAre("a", "b"));
}

TEST(HistoryFile, ARewriteKeepsRejectedLinesAside) {
  StoreApp s;
  const std::string odd = R"({"matchId":"x","startedAt":"soon"})";
  write_file(s.history_file(), line_of(make_match("a")) + odd + "\n" + line_of(make_match("b")));
  s.load();
  auto d = s.copy_data();
  ASSERT_TRUE(rewrite_matches(s.history_file(), d.matches).ok());
  EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")) + line_of(make_match("b")));
  EXPECT_EQ(read_file(s.data_dir() / "tracker-matches.rejected.jsonl"), odd + "\n");
  // A second rewrite has nothing more to keep.
  ASSERT_TRUE(rewrite_matches(s.history_file(), d.matches).ok());
  EXPECT_EQ(read_file(s.data_dir() / "tracker-matches.rejected.jsonl"), odd + "\n");
}

TEST(HistoryFile, AnUnreadableHistoryIsMovedAsideNotReplaced) {
  StoreApp s;
  // A folder where the file should be cannot be read as text.
  fs::create_directories(s.history_file() / "keep-me");
  s.load();
  record_matches(s.app(), {make_match("a")}, std::nullopt);
  EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")));  // repaired by the reconcile
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(s.data_dir())) {
    if (e.path().filename().string().rfind("tracker-matches.jsonl.unreadable-", 0) == 0) aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(fs::is_directory(aside[0] / "keep-me"));
}

TEST(HistoryFile, AHistoryThatCouldNotBeReadAtStartUpIsNeverReplacedLater) {
  StoreApp s;
  const std::string history = line_of(make_match("a")) + line_of(make_match("b"));
  write_file(s.history_file(), history);

  // No file descriptor left at start-up: the history cannot be opened, though nothing is wrong with it.
  const int lowest_free = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none_left = saved;
  none_left.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none_left), 0);
  s.load();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(s.copy_data().matches.empty());

  // Later the same session records a match and rewrites the history from memory (a card merge).
  TrackedMatch c = make_match("c");
  record_matches(s.app(), {c}, std::nullopt);
  c.opponent_seen = std::vector<uint32_t>{4};
  record_matches(s.app(), {c}, std::nullopt);
  EXPECT_EQ(read_file(s.history_file()), line_of(c));

  // The two matches memory never held are still on disk, kept aside whole.
  std::vector<std::string> aside;
  for (const auto& e : fs::directory_iterator(s.data_dir())) {
    if (e.path().filename().string().rfind("tracker-matches.jsonl.unreadable-", 0) == 0) {
      aside.push_back(read_file(e.path()));
    }
  }
  EXPECT_THAT(aside, ElementsAre(history));
}

TEST(DeletedIds, UnionIsWrittenSortedAndABadFileIsNeverReplaced) {
  StoreApp s;
  EXPECT_TRUE(load_deleted(s.deleted_file()).empty());
  ASSERT_TRUE(add_deleted_ids(s.deleted_file(), {"b", "a"}).ok());
  ASSERT_TRUE(add_deleted_ids(s.deleted_file(), {"c", "a", "B"}).ok());
  EXPECT_EQ(read_file(s.deleted_file()), R"(["B","a","b","c"])");
  EXPECT_EQ(load_deleted(s.deleted_file()), (std::set<std::string>{"B", "a", "b", "c"}));

  const std::string bad_files[] = {R"(["a",1])", R"({"a":1})", "[\"a\"", R"(["a"] x)", ""};
  for (const auto& bad : bad_files) {
    write_file(s.deleted_file(), bad);
    EXPECT_TRUE(load_deleted(s.deleted_file()).empty()) << bad;
    EXPECT_FALSE(add_deleted_ids(s.deleted_file(), {"z"}).ok()) << bad;
    EXPECT_EQ(read_file(s.deleted_file()), bad);
  }
}

// The alert of a recorded match looks only at its month through an index; whatever happened to memory
// before (appends, deletions, matches replaced), it says what a look at the whole history says.
TEST(AlertBody, TheMonthIndexAgreesWithTheWholeHistory) {
  const uint64_t oct = 1'760'000'000'000;
  const uint64_t nov = 1'762'700'000'000;
  TrackerData d;
  auto next = [&, n = 0](uint64_t month, const char* result, const char* deck) mutable {
    ++n;
    TrackedMatch m = make_match("x" + std::to_string(n), month + static_cast<uint64_t>(n) * 1000, result);
    m.deck_id = deck;
    return m;
  };
  auto append_and_compare = [&](TrackedMatch m) {
    d.matches.push_back(std::move(m));
    EXPECT_EQ(alert_body_by_month(d, d.matches.back()), match_end_alert_body(d.matches.back(), d.matches));
  };
  for (int i = 0; i < 30; ++i) {
    append_and_compare(next(i % 3 == 0 ? nov : oct, i % 4 == 0 ? "loss" : "win", i % 2 ? "A" : "B"));
  }
  // Matches removed from the middle (a deletion), then memory replaced by fewer matches.
  d.matches.erase(d.matches.begin() + 3, d.matches.begin() + 12);
  ++d.history_revision;
  append_and_compare(next(oct, "win", "A"));
  d.matches.resize(5);
  ++d.history_revision;
  append_and_compare(next(nov, "loss", "B"));
  append_and_compare(next(oct, "win", "B"));
}

TEST(AlertBody, HeadSeasonRateAndRank) {
  const uint64_t oct = 1'760'000'000'000;   // 2025-10-09
  const uint64_t nov = 1'762'700'000'000;   // 2025-11-09
  auto with_deck = [](TrackedMatch m, std::optional<std::string> id, std::optional<std::string> hash) {
    m.deck_id = std::move(id);
    m.deck_hash = std::move(hash);
    return m;
  };
  struct Case {
    const char* name;
    TrackedMatch match;
    std::vector<TrackedMatch> earlier;
    std::string want;
  };
  TrackedMatch spaces = make_match("n", oct, "win");
  spaces.opponent_name = " \t\u3000 ";
  TrackedMatch named = make_match("n", oct, "unknown");
  named.opponent_name = "  Ana\u00A0";
  named.my_rank = "   ";
  TrackedMatch ranked = with_deck(make_match("n", oct, "loss"), "d1", std::nullopt);
  ranked.my_rank = " Gold 2 ";
  ranked.opponent_name = "Bo";
  const Case cases[] = {
      {"no name, no deck, no rank", spaces, {}, "Win vs opponent"},
      {"unknown result, blank rank", named, {}, "Match ended vs Ana"},
      {"draw", make_match("n", oct, "draw"), {}, "Draw vs opponent"},
      {"two wins one loss in the month",
       with_deck(make_match("n", oct, "win"), "d1", std::nullopt),
       {with_deck(make_match("a", oct, "win"), "d1", std::nullopt),
        with_deck(make_match("b", oct, "loss"), "d1", std::nullopt),
        with_deck(make_match("c", nov, "loss"), "d1", std::nullopt),      // another month
        with_deck(make_match("d", oct, "loss"), "d2", std::nullopt)},     // another deck
       "Win vs opponent · 66% this season"},
      {"only draws", with_deck(make_match("n", oct, "draw"), "d1", std::nullopt),
       {with_deck(make_match("a", oct, "draw"), "d1", std::nullopt)}, "Draw vs opponent"},
      {"same hash under another key", with_deck(make_match("n", oct, "loss"), "d1", "h"),
       {with_deck(make_match("a", oct, "win"), std::nullopt, "h")}, "Loss vs opponent · 50% this season"},
      {"the new match counts itself", ranked, {}, "Loss vs Bo · 0% this season · Gold 2"},
  };
  for (const auto& c : cases) {
    std::vector<TrackedMatch> all = c.earlier;
    all.push_back(c.match);
    EXPECT_EQ(match_end_alert_body(c.match, all), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tracker::store_test
