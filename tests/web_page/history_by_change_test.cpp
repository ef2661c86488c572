// The built pages of "main" and "overlay" in real windows, answered by the real tracker commands: each
// reads the whole history once; a new match reaches both through the change answer with no second
// whole-list read; a deletion elsewhere reaches both as removed ids, and a clear elsewhere makes both
// read the whole list again.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/overlay.h"
#include "gtk/desktop_fixture.h"
#include "tracker/commands_fixture.h"
#include "tracker/history_store.h"
#include "tracker/notify_switch.h"
#include "tracker/tracker_command_entries.h"
#include "tracker/tracker_commands.h"
#include "tracker/tracker_shared.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;

struct Call {
  std::string name;
  json args;
  std::string answer;
};

// What each window's page asked the tracker, in order; the test thread waits on it.
class CallLog {
 public:
  void add(const std::string& label, Call call) {
    std::lock_guard<std::mutex> lock(mutex_);
    by_window_[label].push_back(std::move(call));
    changed_.notify_all();
  }

  // Waits until `accept` holds for the calls of `label` (true), or 40 s passed (false).
  bool wait_for(const std::string& label, const std::function<bool(const std::vector<Call>&)>& accept) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(40), [&] { return accept(by_window_[label]); });
  }

  size_t count(const std::string& label, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto& calls = by_window_[label];
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
  }

  size_t size(const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    return by_window_[label].size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::vector<Call>> by_window_;
};

// A change answer after call `from` of the calls that `accept` takes.
std::function<bool(const std::vector<Call>&)> change_answer_after(size_t from, std::function<bool(const json&)> accept) {
  return [from, accept = std::move(accept)](const std::vector<Call>& calls) {
    for (size_t i = from; i < calls.size(); ++i) {
      if (calls[i].name == "tracker_history_changes" && accept(json::parse(calls[i].answer))) return true;
    }
    return false;
  };
}

bool lists(const json& ids, const std::string& id) {
  return std::any_of(ids.begin(), ids.end(), [&](const json& v) { return v.is_object() ? v["matchId"] == id : v == id; });
}

TEST(HistoryByChange, BothWindowsFollowTheHistoryByChange) {
  gtk_test::TempHome home;
  const bool overlay_enabled = overlay::ENABLED.load();
  const bool post_match = overlay::POST_MATCH.load();
  const bool alerts = tracker::NOTIFY_MATCH_END.load();
  // The overlay window is the test's own, and no alert is wanted: only the pages' reads are watched.
  // Without the post-match summary an ended match clears sooner.
  overlay::ENABLED.store(false);
  overlay::POST_MATCH.store(false);
  tracker::NOTIFY_MATCH_END.store(false);

  auto shared = std::make_shared<tracker::TrackerShared>();
  // The program's clear-timer thread outlives the run and sleeps on this state's timers until the
  // process ends, as in the program: the state is never destroyed.
  new std::shared_ptr<tracker::TrackerShared>(shared);
  {
    tracker::TrackerData& d = shared->data;
    for (const char* id : {"m-1", "m-2", "m-3"}) {
      d.matches.push_back(tracker::testing::make_match(id, 1'780'000'000'000 + d.matches.size() * 3'600'000));
      d.known_ids.insert(id);
    }
    d.status.matches_recorded = d.matches.size();
    d.journal.rewritten();  // as the load at start-up leaves it
  }
  CallLog log;
  const std::vector<platform::CommandEntry> entries = tracker::command_entries();
  std::string failure;

  platform::Builder builder;
  builder.manage(shared);
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    // The page's switches (alerts among them) stay as the test set them.
    if (call.name == "notify_set_match_end") return Result<std::string>("null");
    for (const platform::CommandEntry& entry : entries) {
      if (entry.name != call.name) continue;
      Result<std::string> answer = entry.run(app, platform::CommandArgs(call.name, call.args));
      log.add(call.window_label, {call.name, call.args, answer.ok() ? answer.value() : "null"});
      return answer;
    }
    return std::nullopt;  // "not found": the pages swallow it
  };
  builder.setup = [&](App& app) -> Result<void> {
    return app.spawn([&] {
      auto check = [&](bool ok, const std::string& what) {
        if (!ok && failure.empty()) failure = what;
        std::fprintf(stderr, "[history by change] %s: %s\n", what.c_str(), ok ? "yes" : "no");
        return ok;
      };
      auto whole_reads = [](size_t n) {
        return [n](const std::vector<Call>& calls) {
          return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                                   [](const Call& c) { return c.name == "tracker_matches"; })) >= n;
        };
      };
      bool ok = check(log.wait_for("main", whole_reads(1)), "main read the history") &&
                check(log.wait_for("overlay", whole_reads(1)), "the overlay read the history");
      if (ok) {
        // A new match, as the tracker thread records it.
        const size_t main_from = log.size("main");
        const size_t overlay_from = log.size("overlay");
        tracker::record_matches(app, {tracker::testing::make_match("m-new", 1'790'000'000'000)}, std::nullopt);
        auto has_new = [](const json& a) { return a["reload"] == false && lists(a["added"], "m-new"); };
        ok = check(log.wait_for("main", change_answer_after(main_from, has_new)), "main got the new match by change") &&
             check(log.wait_for("overlay", change_answer_after(overlay_from, has_new)),
                   "the overlay got the new match by change") &&
             check(log.count("main", "tracker_matches") == 1 && log.count("overlay", "tracker_matches") == 1,
                   "a new match made a window read the whole history");
      }
      if (ok) {
        // Deleted elsewhere (another window's command).
        const size_t main_from = log.size("main");
        const size_t overlay_from = log.size("overlay");
        auto removed = tracker::tracker_delete_matches(app, {"m-2"});
        auto gone = [](const json& a) { return a["reload"] == false && lists(a["removed"], "m-2"); };
        ok = check(removed.ok() && removed.value() == 1, "the deletion") &&
             check(log.wait_for("main", change_answer_after(main_from, gone)), "main got the deletion by change") &&
             check(log.wait_for("overlay", change_answer_after(overlay_from, gone)), "the overlay got the deletion by change") &&
             check(log.count("main", "tracker_matches") == 1 && log.count("overlay", "tracker_matches") == 1,
                   "a deletion made a window read the whole history");
      }
      if (ok) {
        // Cleared elsewhere: the history is replaced whole, so both read it whole again.
        ok = check(tracker::tracker_clear(app).ok(), "the clear") &&
             check(log.wait_for("main", whole_reads(2)), "main read the history again after the clear") &&
             check(log.wait_for("overlay", whole_reads(2)), "the overlay read the history again after the clear");
      }
      (void)ok;
      // The ended match's clear timer runs on a thread of the program that outlives this run: it has
      // to have fired (the live match cleared) before the application goes, so that it sleeps on.
      for (int i = 0; i < 300; ++i) {
        {
          std::lock_guard<std::mutex> lock(shared->lock);
          if (!shared->data.live) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      (void)app.post([&app] { app.exit(0); });
    });
  };

  platform::Context context = gtk_test::test_context(
      {gtk_test::page_window("main", "index.html"), gtk_test::page_window("overlay", "index.html#/overlay")});
  EXPECT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 0);
  EXPECT_EQ(failure, "");
  overlay::ENABLED.store(overlay_enabled);
  overlay::POST_MATCH.store(post_match);
  tracker::NOTIFY_MATCH_END.store(alerts);
}

}  // namespace
