// The history by change: the journal of changes by match id, and `tracker_history_changes` as a page
// uses it. A page that read the whole list once and then applies every answer holds what the whole
// list says, through recording, merging, deleting, clearing and loading; a revision it cannot be
// brought up from makes it read the whole list again.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tracker/commands_fixture.h"
#include "tracker/history_journal.h"
#include "tracker/history_load.h"
#include "tracker/history_store.h"

namespace tracker {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::make_match;
using testing::TrackerApp;
using nlohmann::json;

// One change noted in a journal: 'a' added, 'u' updated, 'r' removed, 'w' the history rewritten.
struct Step {
  char kind;
  std::string id;
};

void apply(HistoryJournal& journal, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.kind == 'a') journal.added(s.id);
    if (s.kind == 'u') journal.updated(s.id);
    if (s.kind == 'r') journal.removed(s.id);
    if (s.kind == 'w') journal.rewritten();
  }
}

TEST(HistoryJournal, NetChangesByIdSinceARevision) {
  struct Case {
    const char* what;
    std::vector<Step> before;  // noted before the page's revision
    std::vector<Step> after;   // noted after it
    std::vector<std::string> added, updated, removed;
  };
  const std::vector<Case> cases = {
      {"nothing since", {{'a', "m1"}}, {}, {}, {}, {}},
      {"two new matches", {{'a', "m1"}}, {{'a', "m2"}, {'a', "m3"}}, {"m2", "m3"}, {}, {}},
      {"a new match that grew is still new", {}, {{'a', "m1"}, {'a', "m2"}, {'u', "m1"}}, {"m2", "m1"}, {}, {}},
      {"opponent cards merged into a held match", {{'a', "m1"}}, {{'u', "m1"}, {'u', "m1"}}, {}, {"m1"}, {}},
      {"a held match deleted", {{'a', "m1"}, {'a', "m2"}}, {{'r', "m1"}}, {}, {}, {"m1"}},
      {"merged, then deleted", {{'a', "m1"}}, {{'u', "m1"}, {'r', "m1"}}, {}, {}, {"m1"}},
      // The page may hold it: it read the list after its revision was taken.
      {"added and deleted meanwhile", {}, {{'a', "m1"}, {'r', "m1"}}, {}, {}, {"m1"}},
      {"mixed, each by its last change", {{'a', "x"}, {'a', "y"}},
       {{'a', "n1"}, {'r', "x"}, {'u', "y"}, {'a', "n2"}}, {"n1", "n2"}, {"y"}, {"x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryJournal journal;
    apply(journal, c.before);
    const std::string since = journal.revision();
    apply(journal, c.after);
    if (!c.after.empty()) {
      EXPECT_NE(journal.revision(), since);
    }
    auto changes = journal.changes_since(since);
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(changes->added, c.added);
    EXPECT_EQ(changes->updated, c.updated);
    EXPECT_EQ(changes->removed, c.removed);
  }
}

TEST(HistoryJournal, RevisionsItCannotBringUpToDateAreUnknown) {
  HistoryJournal journal(3);
  EXPECT_TRUE(journal.changes_since(journal.revision()).has_value()) << "a fresh journal knows its start";
  journal.added("m1");
  const std::string before_rewrite = journal.revision();
  journal.rewritten();
  EXPECT_FALSE(journal.changes_since(before_rewrite)) << "a clear or a load replaced the history";
  const std::string start = journal.revision();
  EXPECT_NE(start, before_rewrite);

  journal.added("a");
  const std::string after_one = journal.revision();
  for (const char* id : {"b", "c", "d"}) journal.added(id);
  EXPECT_FALSE(journal.changes_since(start)) << "its first change is no longer kept";
  auto kept = journal.changes_since(after_one);
  ASSERT_TRUE(kept.has_value()) << "every change after it is";
  EXPECT_THAT(kept->added, ElementsAre("b", "c", "d"));

  const std::string now = journal.revision();
  const std::string generation = now.substr(0, now.find('.'));
  for (const std::string& text : {std::string(""), std::string("garbage"), std::string("1"), std::string("1."),
                                  std::string(".1"), generation + ".4x", generation + ".-1", generation + ".99",
                                  std::string("99.1"), now + " "}) {
    EXPECT_FALSE(journal.changes_since(text)) << "'" << text << "'";
  }
  ASSERT_TRUE(journal.changes_since(now).has_value());
  EXPECT_THAT(journal.changes_since(now)->added, IsEmpty());
}

// A page's copy of the history, kept up to date the way the pages keep theirs: the whole list once,
// then each change answer applied (records upserted by id in newest-first order, ids removed), the whole
// list again only when told to reload.
class PageCopy {
 public:
  explicit PageCopy(TrackerApp& t) : t_(t) { read_whole(); }

  // Asks for the changes and applies them; answers whether the page had to read the whole list.
  bool refresh() {
    const json answer = json::parse(*t_.call("tracker_history_changes", json{{"since", revision_}}.dump()));
    if (answer.at("reload").get<bool>()) {
      read_whole();
      return true;
    }
    revision_ = answer.at("revision");
    for (const auto& id : answer.at("removed")) {
      std::erase_if(list_, [&](const json& m) { return m["matchId"] == id; });
    }
    for (const char* key : {"updated", "added"}) {
      for (const auto& m : answer.at(key)) {
        auto held = std::find_if(list_.begin(), list_.end(), [&](const json& h) { return h["matchId"] == m["matchId"]; });
        if (held != list_.end() && (*held)["startedAt"] == m["startedAt"]) {
          *held = m;  // in place: its neighbours with the same start keep their order
          continue;
        }
        if (held != list_.end()) list_.erase(held);
        auto at = std::find_if(list_.begin(), list_.end(), [&](const json& h) { return h["startedAt"] < m["startedAt"]; });
        list_.insert(at, m);
      }
    }
    return false;
  }

  // The copy as the whole-list answer would write it.
  std::string text() const { return json(list_).dump(); }
  const std::string& revision() const { return revision_; }

 private:
  void read_whole() {
    revision_ = json::parse(*t_.call("tracker_history_revision"));
    list_ = json::parse(*t_.call("tracker_matches")).get<std::vector<json>>();
  }
  TrackerApp& t_;
  std::string revision_;
  std::vector<json> list_;
};

std::string whole_list(TrackerApp& t) { return json::parse(*t.call("tracker_matches")).dump(); }

TEST(HistoryChanges, APageThatAppliesEveryAnswerHoldsTheWholeList) {
  TrackerApp t;
  t.load({make_match("m-1", 100), make_match("m-2", 300), make_match("m-3", 200)});
  PageCopy page(t);
  PageCopy behind(t);  // a page that asks only at the end
  ASSERT_EQ(page.text(), whole_list(t));

  struct Step {
    const char* what;
    std::function<void()> change;
    bool reload;  // the page must read the whole list again
  };
  TrackedMatch grown = make_match("m-2", 300);
  grown.opponent_seen = std::vector<uint32_t>{41, 41, 7};
  const std::vector<Step> steps = {
      {"nothing changed", [] {}, false},
      {"a new match", [&] { record_matches(t.app(), {make_match("m-4", 400)}, std::nullopt); }, false},
      {"two at once, one older than the newest",
       [&] { record_matches(t.app(), {make_match("m-5", 250), make_match("m-6", 500)}, std::nullopt); }, false},
      {"a match started at the same time as a held one goes after it",
       [&] { record_matches(t.app(), {make_match("m-7", 300)}, std::nullopt); }, false},
      {"opponent cards merged into a held match", [&] { record_matches(t.app(), {grown}, std::nullopt); }, false},
      {"matches deleted", [&] { ASSERT_EQ(*t.call("tracker_delete_matches", R"({"matchIds":["m-1","m-6"]})"), "2"); },
       false},
      {"the history cleared", [&] { ASSERT_TRUE(t.call("tracker_clear")); }, true},
      {"a match after the clear", [&] { record_matches(t.app(), {make_match("m-8", 600)}, std::nullopt); }, false},
      {"the history loaded again", [&] { t.load({make_match("m-9", 50), make_match("m-8", 600)}); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::string held = page.revision();
    s.change();
    EXPECT_EQ(page.refresh(), s.reload);
    EXPECT_EQ(page.text(), whole_list(t));
    if (!s.reload && std::string(s.what) != "nothing changed") {
      EXPECT_NE(page.revision(), held);
    }
  }
  EXPECT_TRUE(behind.refresh()) << "its revision is from before the clear";
  EXPECT_EQ(behind.text(), whole_list(t));
}

TEST(HistoryChanges, AnswersByKindAndReloadWhenTheRevisionIsUnknown) {
  TrackerApp t;
  t.load({make_match("m-1", 100), make_match("m-2", 200)});
  const std::string since = json::parse(*t.call("tracker_history_revision"));
  auto changes = [&](const std::string& from) {
    return json::parse(*t.call("tracker_history_changes", json{{"since", from}}.dump()));
  };
  EXPECT_EQ(changes(since), (json{{"revision", since}, {"reload", false}, {"added", json::array()},
                                  {"updated", json::array()}, {"removed", json::array()}}));

  TrackedMatch merged = make_match("m-1", 100);
  merged.opponent_seen = std::vector<uint32_t>{9};
  record_matches(t.app(), {make_match("m-3", 300), merged}, std::nullopt);
  ASSERT_EQ(*t.call("tracker_delete_matches", R"({"matchIds":["m-2"]})"), "1");
  const json answer = changes(since);
  EXPECT_EQ(answer["revision"], json::parse(*t.call("tracker_history_revision")));
  EXPECT_FALSE(answer["reload"]);
  // The records are the ones the whole list holds, byte for byte.
  const json whole = json::parse(*t.call("tracker_matches"));
  EXPECT_EQ(answer["added"], json::array({whole[0]}));
  EXPECT_EQ(answer["updated"], json::array({whole[1]}));
  EXPECT_EQ(answer["updated"][0]["opponentSeen"], json::array({9}));
  EXPECT_EQ(answer["removed"], json::array({"m-2"}));

  for (const char* unknown : {"", "not a revision", "7.7"}) {
    const json reload = changes(unknown);
    EXPECT_EQ(reload, (json{{"revision", answer["revision"]}, {"reload", true}})) << unknown;
  }
  auto missing = t.call("tracker_history_changes", "{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), ::testing::HasSubstr("since"));
}

// The load at start-up replaces whatever a page read while it ran (an empty history).
TEST(HistoryChanges, TheLoadAtStartUpMakesPagesReload) {
  TrackerApp t;
  t.load({make_match("m-1", 100)});
  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    t.shared->data.matches.clear();
    t.shared->data.journal.rewritten();
    t.shared->data.history_loading = true;
  }
  PageCopy page(t);
  EXPECT_EQ(page.text(), "[]");
  TrackerData loaded;
  loaded.matches_path = t.history_file();
  loaded.deleted_path = t.deleted_file();
  load_history(loaded);
  {
    std::lock_guard<std::mutex> lock(t.shared->lock);
    take_loaded_history(t.shared->data, std::move(loaded));
  }
  EXPECT_TRUE(page.refresh());
  EXPECT_EQ(page.text(), whole_list(t));
  EXPECT_EQ(json::parse(page.text()).size(), 1u);
}

}  // namespace
}  // namespace tracker
