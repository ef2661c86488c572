// The tracker's commands as pages call them: readers, deleting and clearing the history (disk first,
// memory after), and the match-end alert switch.

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tracker/commands_fixture.h"
#include "tracker/history_load.h"
#include "tracker/history_store.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::make_match;
using testing::read_file;
using testing::TrackerApp;
using testing::write_file;

// Builds the bytes the history file should hold: one JSON record per line, each ended by a
// newline. TrackerApp::load writes the same format, so the tests can compare whole files byte for
// byte and notice a reordered or reformatted record.
std::string history_text(const std::vector<TrackedMatch>& matches) {
  std::string text;
  for (const TrackedMatch& m : matches) text += *to_json(m) + "\n";
  return text;
}

// ElementsAre checks order as well as content, so adding, renaming or moving a command in the
// table must be matched here.
TEST(TrackerCommands, TableHoldsTheTwelveCommandsInOrder) {
  std::vector<std::string> names;
  for (const platform::CommandEntry& e : command_entries()) names.push_back(e.name);
  EXPECT_THAT(names, ElementsAre("notify_set_match_end", "tracker_status", "tracker_live", "tracker_matches",
                                 "tracker_history_revision", "tracker_history_changes", "tracker_deleted_ids", "tracker_clear", "tracker_delete_matches",
                                 "tracker_export_csv", "tracker_export_decklists", "tracker_export_diagnostic"));
}

TEST(TrackerCommands, ReadersAnswerCopiesInTheirOrder) {
  TrackerApp t;
  // These first answers come from an app whose state was never loaded. A successful call holds
  // JSON text, so no live match reads as the word null and not as an empty string.
  EXPECT_EQ(*t.call("tracker_live"), "null");
  EXPECT_EQ(*t.call("tracker_matches"), "[]");
  EXPECT_EQ(*t.call("tracker_deleted_ids"), "[]");
  // Comparing the raw text pins the key order and the explicit nulls too, which a comparison of
  // parsed values would let through.
  EXPECT_EQ(*t.call("tracker_status"),
            "{\"logPath\":\"\",\"logFound\":false,\"detailedLogs\":null,\"lastEventAt\":null,"
            "\"matchesRecorded\":0,\"parseErrors\":0,\"localPlayer\":null,\"backfillDone\":false}");

  // Newest first; equal start times keep history order.
  t.load({make_match("old", 100), make_match("tie-a", 500), make_match("new", 900), make_match("tie-b", 500)});
  LiveMatch live;
  live.match_id = "new";
  live.phase = "playing";
  live.started_at = 900;
  live.event_id = "Ladder";
  {
    // The lock lasts only for this block. It is a plain std::mutex, which the same thread cannot
    // take twice, so it must be free again before fixture helpers or commands need it.
    std::lock_guard<std::mutex> lock(t.shared->lock);
    t.shared->data.live = live;
  }
  const nlohmann::json matches = nlohmann::json::parse(*t.call("tracker_matches"));
  std::vector<std::string> order;
  for (const auto& m : matches) order.push_back(m["matchId"]);
  // The start times in history order are 100, 500, 900, 500. Sorting newest first gives 900, then
  // the two 500s with tie-a ahead of tie-b as they were stored, then 100; an unstable sort could
  // swap the ties.
  EXPECT_THAT(order, ElementsAre("new", "tie-a", "tie-b", "old"));
  EXPECT_EQ(*t.call("tracker_live"), *to_json(live));
  EXPECT_EQ(nlohmann::json::parse(*t.call("tracker_status"))["matchesRecorded"], 4);
  // A log path from a home folder whose name is not UTF-8 still gives a JSON answer.
  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    t.shared->data.status.log_path = "/home/\xff\xfe/Player.log";
  }
  // The bytes ff and fe can never occur in UTF-8, and each becomes one replacement character,
  // hence two of them. Left raw, they would make the JSON parser throw here.
  EXPECT_EQ(nlohmann::json::parse(*t.call("tracker_status"))["logPath"], "/home/\ufffd\ufffd/Player.log");

  // The deleted ids come from the file, sorted by bytes; a damaged file reads as none.
  write_file(t.deleted_file(), "[\"b\",\"Z\",\"a\"]");
  // Byte order puts capital Z (0x5A) before small a (0x61), so a case-insensitive sort would fail
  // this check.
  EXPECT_EQ(*t.call("tracker_deleted_ids"), "[\"Z\",\"a\",\"b\"]");
  write_file(t.deleted_file(), "[\"b\", 3]");
  // One number among the strings discards the whole list; the valid "b" is not salvaged.
  EXPECT_EQ(*t.call("tracker_deleted_ids"), "[]");
}

// The revision mark moves with every change of the history and with nothing else, so a page may keep
// the list it read while the mark stays.
TEST(TrackerCommands, TheHistoryRevisionMovesWithTheHistoryOnly) {
  TrackerApp t;
  t.load({make_match("m-1", 100), make_match("m-2", 200)});
  std::vector<std::string> marks = {*t.call("tracker_history_revision")};
  // Reads the current mark, appends it and compares it with the one before. Each call also sets
  // the baseline for the next, so it has to be called exactly once per step, or a change would be
  // hidden or blamed on the wrong step.
  auto moved = [&] {
    marks.push_back(*t.call("tracker_history_revision"));
    return marks[marks.size() - 2] != marks.back();
  };
  ASSERT_TRUE(nlohmann::json::parse(marks[0]).is_string());

  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    t.shared->data.status.last_event_at = 123;
    t.shared->data.status.parse_errors = 4;
  }
  EXPECT_FALSE(moved()) << "a status change alone";

  record_matches(t.app(), {make_match("m-3", 300)}, std::nullopt);
  EXPECT_TRUE(moved()) << "a match appended";
  // A match whose id is already stored and which brings nothing new must leave the mark alone, or
  // pages would reread the list for no reason.
  record_matches(t.app(), {make_match("m-3", 300)}, std::nullopt);
  EXPECT_FALSE(moved()) << "the same match again";

  // Same id and start time as the stored m-1, but with opponent cards. The number of matches stays
  // the same while the content changes, so a mark built from the count alone would miss it.
  TrackedMatch more = make_match("m-1", 100);
  more.opponent_seen = std::vector<uint32_t>{7, 7};
  record_matches(t.app(), {more}, std::nullopt);
  EXPECT_TRUE(moved()) << "opponent cards merged into a stored match";

  ASSERT_EQ(*t.call("tracker_delete_matches", "{\"matchIds\":[\"m-2\"]}"), "1");
  EXPECT_TRUE(moved()) << "a match deleted";
  // One deleted and one recorded: the count is back where it was, the mark is not.
  record_matches(t.app(), {make_match("m-4", 400)}, std::nullopt);
  EXPECT_TRUE(moved());
  // Seven marks exist by now, so size - 3 is index 4, the mark taken before m-2 was deleted. The
  // history held three matches then and holds three again, yet the marks must differ.
  EXPECT_NE(marks.back(), marks[marks.size() - 3]);

  ASSERT_TRUE(t.call("tracker_clear"));
  EXPECT_TRUE(moved()) << "the history cleared";
}

// Covers a missing key, a wrong type, a wrong element inside a list, an entry lacking a field and
// an object in place of a list. The checks on state come after the loop, so a side effect of any
// one case would still show.
TEST(TrackerCommands, ArgumentsAreCheckedBeforeAnythingRuns) {
  TrackerApp t;
  t.load({make_match("m-1", 100)});
  struct Case {
    std::string command;
    std::string args;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"tracker_delete_matches", "{}", "matchIds"},
      {"tracker_delete_matches", "{\"matchIds\":\"m-1\"}", "matchIds"},
      {"tracker_delete_matches", "{\"matchIds\":[\"m-1\",2]}", "matchIds"},
      {"notify_set_match_end", "{\"enabled\":\"false\"}", "enabled"},
      {"notify_set_match_end", "{}", "enabled"},
      {"tracker_export_decklists", "{}", "decks"},
      {"tracker_export_decklists", "{\"decks\":[{\"name\":\"a\",\"format\":\"\"}]}", "decks"},
      {"tracker_export_decklists", "{\"decks\":{\"name\":\"a\",\"format\":\"\",\"text\":\"x\"}}", "decks"},
  };
  for (const Case& c : cases) {
    auto answer = t.call(c.command, c.args);
    ASSERT_FALSE(answer.ok()) << c.command << " " << c.args;
    // The message names the top-level argument even when the fault lies deeper, as with the deck
    // entry that has no text.
    EXPECT_THAT(answer.error(), HasSubstr("invalid args `" + c.key + "` for command `" + c.command + "`"));
  }
  // The refused lists included the stored id m-1, once as a bare string and once beside a number,
  // so a lenient reading would have deleted it.
  EXPECT_THAT(t.memory_ids(), ElementsAre("m-1"));
  // The fixture starts with the switch on, so a string "false" taken for a boolean would show up
  // here.
  EXPECT_TRUE(NOTIFY_MATCH_END.load());
  EXPECT_FALSE(fs::exists(t.downloads()));  // the refused export chose and created nothing
  EXPECT_TRUE(t.statuses().empty());
}

// An empty list and a list of unknown ids both count as success with zero removed, not as errors.
TEST(DeleteMatches, NothingMatchedTouchesNothing) {
  TrackerApp t;
  const std::vector<TrackedMatch> history = {make_match("m-1", 100), make_match("m-2", 200)};
  t.load(history);
  for (const std::string args : {"{\"matchIds\":[]}", "{\"matchIds\":[\"nope\",\"other\"]}"}) {
    EXPECT_EQ(*t.call("tracker_delete_matches", args), "0") << args;
  }
  // Unknown ids are remembered only when the same request also removes a stored match; here none
  // matched, so no file appears.
  EXPECT_FALSE(fs::exists(t.deleted_file()));
  EXPECT_EQ(read_file(t.history_file()), history_text(history));
  EXPECT_TRUE(t.statuses().empty());
}

TEST(DeleteMatches, RemovesFromDiskAndMemoryAndRemembersEveryRequestedId) {
  TrackerApp t;
  const std::vector<TrackedMatch> history = {make_match("m-1", 100), make_match("m-2", 200),
                                             make_match("m-3", 300)};
  t.load(history);
  write_file(t.deleted_file(), "[\"earlier\"]");

  // The answer counts the matches removed, not the ids asked for: two ids were sent and one was
  // stored.
  EXPECT_EQ(*t.call("tracker_delete_matches", "{\"matchIds\":[\"m-2\",\"never-stored\"]}"), "1");
  // The new ids are merged with the one already in the file, and the id that was never stored is
  // kept as well. The text is compared exactly, so the sorted order matters.
  EXPECT_EQ(read_file(t.deleted_file()), "[\"earlier\",\"m-2\",\"never-stored\"]");
  EXPECT_EQ(read_file(t.history_file()), history_text({history[0], history[2]}));
  EXPECT_THAT(t.memory_ids(), ElementsAre("m-1", "m-3"));
  EXPECT_EQ(t.matches_recorded(), 2u);
  // One deletion sends exactly one status, and it must already carry the new count.
  ASSERT_EQ(t.statuses().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(t.statuses()[0])["matchesRecorded"], 2);

  // The file is a union across deletions.
  EXPECT_EQ(*t.call("tracker_delete_matches", "{\"matchIds\":[\"m-3\"]}"), "1");
  // The first deletion's ids, including never-stored, survive the second one.
  EXPECT_EQ(*t.call("tracker_deleted_ids"), "[\"earlier\",\"m-2\",\"m-3\",\"never-stored\"]");
}

// Every failure leaves the history as it was, in memory and on disk, and sends no status.
TEST(DeleteMatches, AFailedWriteIsAnErrorAndLosesNothing) {
  // Each case breaks one write after the normal history and deleted ids are in place, and names
  // what the deleted-ids file must hold afterwards.
  struct Case {
    std::string name;
    std::function<void(TrackerApp&)> break_it;
    std::optional<std::string> deleted_after;  // the deleted-ids file once the call failed
  };
  const std::vector<Case> cases = {
      {"history cannot be rewritten",
       [](TrackerApp& t) {
         // A regular file is put where the path needs a folder, so nothing can be created beneath
         // it. This does not depend on file permissions, which a privileged user could bypass.
         write_file(t.data_dir() / "blocker", "a file where a folder should be");
         std::lock_guard<std::mutex> lock(t.shared->lock);
         t.shared->data.matches_path = t.data_dir() / "blocker" / "tracker-matches.jsonl";
       },
       "[\"earlier\"]"},
      {"history cannot be rewritten, no deleted ids before",
       [](TrackerApp& t) {
         // With no file beforehand, the failed call must not leave a new one behind. read_file
         // gives nullopt for a missing file, which is what this case expects.
         fs::remove(t.deleted_file());
         write_file(t.data_dir() / "blocker", "x");
         std::lock_guard<std::mutex> lock(t.shared->lock);
         t.shared->data.matches_path = t.data_dir() / "blocker" / "tracker-matches.jsonl";
       },
       std::nullopt},
      {"deleted ids cannot be written",
       [](TrackerApp& t) {
         // Here the history itself is writable, so the check that it is unchanged shows that
         // failing to store the deleted ids also keeps the matches from being removed.
         write_file(t.data_dir() / "blocker", "x");
         std::lock_guard<std::mutex> lock(t.shared->lock);
         t.shared->data.deleted_path = t.data_dir() / "blocker" / "tracker-deleted.json";
       },
       "[\"earlier\"]"},
      {"deleted ids file is damaged",
       [](TrackerApp& t) { write_file(t.deleted_file(), "[\"earlier\","); },
       "[\"earlier\","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app per case, because break_it redirects paths and damages files that the next case
    // needs intact.
    TrackerApp t;
    const std::vector<TrackedMatch> history = {make_match("m-1", 100), make_match("m-2", 200)};
    t.load(history);
    write_file(t.deleted_file(), "[\"earlier\"]");
    c.break_it(t);

    auto answer = t.call("tracker_delete_matches", "{\"matchIds\":[\"m-1\"]}");
    ASSERT_FALSE(answer.ok());
    EXPECT_FALSE(answer.error().empty());
    EXPECT_THAT(t.memory_ids(), ElementsAre("m-1", "m-2"));
    EXPECT_EQ(t.matches_recorded(), 2u);
    // history_file() still names the original file, even in the cases that point matches_path
    // elsewhere.
    EXPECT_EQ(read_file(t.history_file()), history_text(history));
    // For the damaged file this means the broken bytes stay as they were. Reading treats such a
    // file as an empty list, but deleting must not, since writing a new list over it would drop
    // ids.
    EXPECT_EQ(read_file(t.deleted_file()), c.deleted_after);
    EXPECT_TRUE(t.statuses().empty());
  }
}

TEST(ClearHistory, RemovesBothFilesAndEmptiesMemory) {
  // Without a history file the clear must still succeed: a file that is already absent is not a
  // failure.
  for (const bool on_disk : {true, false}) {
    SCOPED_TRACE(on_disk ? "history on disk" : "no history file");
    TrackerApp t;
    t.load({make_match("m-1", 100), make_match("m-2", 200)}, on_disk);
    write_file(t.deleted_file(), "[\"x\"]");
    LiveMatch live;
    live.match_id = "m-2";
    live.phase = "ended";
    {
      std::lock_guard<std::mutex> lock(t.shared->lock);
      t.shared->data.live = live;
      t.shared->data.status.parse_errors = 5;
    }

    EXPECT_EQ(*t.call("tracker_clear"), "null");
    EXPECT_FALSE(fs::exists(t.history_file()));
    EXPECT_FALSE(fs::exists(t.deleted_file()));
    EXPECT_TRUE(t.memory_ids().empty());
    {
      std::lock_guard<std::mutex> lock(t.shared->lock);
      // Loading fills known_ids from the same matches, so the two have to be emptied together.
      EXPECT_TRUE(t.shared->data.known_ids.empty());
      EXPECT_EQ(t.shared->data.live, live);  // the live match and other values stay
      EXPECT_EQ(t.shared->data.status.parse_errors, 5u);
    }
    ASSERT_EQ(t.statuses().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(t.statuses()[0])["matchesRecorded"], 0);
    EXPECT_EQ(*t.call("tracker_deleted_ids"), "[]");
  }
}

TEST(ClearHistory, AHistoryFileThatCannotBeRemovedKeepsEverything) {
  TrackerApp t;
  // Loads into memory only, which leaves the history path free for the folder created next.
  t.load({make_match("m-1", 100)}, false);
  // A non-empty folder where the history file should be cannot be removed as a file.
  write_file(t.history_file() / "inside", "x");
  write_file(t.deleted_file(), "[\"x\"]");

  auto answer = t.call("tracker_clear");
  ASSERT_FALSE(answer.ok());
  EXPECT_FALSE(answer.error().empty());
  // Memory is emptied only after the disk step succeeds, so a failed removal keeps the match, its
  // count and its known id.
  EXPECT_THAT(t.memory_ids(), ElementsAre("m-1"));
  EXPECT_EQ(t.matches_recorded(), 1u);
  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    EXPECT_EQ(t.shared->data.known_ids.count("m-1"), 1u);
  }
  // The deleted ids must survive too: a clear that fails on the history may not have dropped the
  // other file already.
  EXPECT_EQ(read_file(t.deleted_file()), "[\"x\"]");
  EXPECT_TRUE(t.statuses().empty());
}

// At start-up the history is read without the tracker lock; an edit made meanwhile would be undone by
// the records the load then brings in, so it is refused and changes nothing.
TEST(ClearHistory, EditsWaitUntilTheHistoryIsLoaded) {
  TrackerApp t;
  const std::vector<TrackedMatch> history = {make_match("m-1", 100), make_match("m-2", 200)};
  t.load(history);
  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    // Sets by hand the flag that marks a load in progress; the matches themselves are already in
    // memory and on disk.
    t.shared->data.history_loading = true;
  }
  for (const auto& [name, args] : {std::pair<std::string, std::string>{"tracker_clear", "{}"},
                                   {"tracker_delete_matches", "{\"matchIds\":[\"m-1\"]}"}}) {
    auto refused = t.call(name, args);
    ASSERT_FALSE(refused.ok()) << name;
    // The text is checked in full because the refusal reaches the page as the error of the call.
    EXPECT_EQ(refused.error(), "The match history is still loading. Try again in a moment.");
  }
  EXPECT_EQ(*t.call("tracker_delete_matches", "{\"matchIds\":[]}"), "0") << "deleting nothing needs no history";
  EXPECT_EQ(read_file(t.history_file()), history_text(history));
  EXPECT_FALSE(fs::exists(t.deleted_file()));
  EXPECT_THAT(t.memory_ids(), ElementsAre("m-1", "m-2"));
  EXPECT_TRUE(t.statuses().empty());

  // The loaded history taken in ends the wait.
  TrackerData loaded;
  // The load fills a separate TrackerData that no other thread can see, so reading the file needs
  // no lock; only handing the result over does.
  loaded.matches_path = t.history_file();
  loaded.deleted_path = t.deleted_file();
  load_history(loaded);
  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    // Empties the matches the fixture put in, so the two counted below come from the loaded
    // history.
    t.shared->data.matches.clear();
    take_loaded_history(t.shared->data, std::move(loaded));
    EXPECT_FALSE(t.shared->data.history_loading);
    EXPECT_EQ(t.shared->data.status.matches_recorded, 2u);
  }
  // The same request that was refused above now goes through, which shows that taking in the
  // history lifted the refusal.
  EXPECT_EQ(*t.call("tracker_delete_matches", "{\"matchIds\":[\"m-1\"]}"), "1");
  EXPECT_THAT(t.memory_ids(), ElementsAre("m-2"));
}

// Only "0" and "false" turn the alert off, after trimming surrounding white space and ignoring
// case. All else leaves it on: no file, an empty one, "00" or "no". The last case shows that
// trimming covers Unicode spaces, not just ASCII ones.
TEST(MatchEndSwitch, LoadsFromTheSettingFile) {
  struct Case {
    std::optional<std::string> file;  // none: no file
    bool on;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true}, {"", true},        {"1", true},     {"0", false},  {" FaLsE \n", false},
      {"false", false},     {"00", true},      {"no", true},    {"true", true}, {"\u00a0false\u2003", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("<no file>"));
    TrackerApp t;
    if (c.file) write_file(t.data_dir() / "notify-match-end", *c.file);
    // Starts from the opposite value, so a load that leaves the switch untouched fails in every
    // case.
    NOTIFY_MATCH_END.store(!c.on);
    load_notify_match_end(t.app());
    EXPECT_EQ(NOTIFY_MATCH_END.load(), c.on);
  }
}

TEST(MatchEndSwitch, CommandSetsTheSwitchAndStoresIt) {
  TrackerApp t;
  EXPECT_EQ(*t.call("notify_set_match_end", "{\"enabled\":false}"), "null");
  EXPECT_FALSE(NOTIFY_MATCH_END.load());
  EXPECT_EQ(read_file(t.data_dir() / "notify-match-end"), "0");
  // Reads the setting back from the file just written, so the stored form and the loader have to
  // agree.
  load_notify_match_end(t.app());
  EXPECT_FALSE(NOTIFY_MATCH_END.load());
  EXPECT_EQ(*t.call("notify_set_match_end", "{\"enabled\":true}"), "null");
  EXPECT_TRUE(NOTIFY_MATCH_END.load());
  EXPECT_EQ(read_file(t.data_dir() / "notify-match-end"), "1");

  // Without a data folder the switch still holds for this run.
  TrackerApp homeless([](platform::headless::HeadlessBackend& b) { b.set_app_data_dir(std::nullopt); });
  // Constructing the second app turned the shared switch on again, so the false seen next can come
  // only from this call. The call still answers null although there is nowhere to store the
  // setting.
  EXPECT_EQ(*homeless.call("notify_set_match_end", "{\"enabled\":false}"), "null");
  EXPECT_FALSE(NOTIFY_MATCH_END.load());
}

}  // namespace
}  // namespace tracker
