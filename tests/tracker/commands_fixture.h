#pragma once
// A running headless application with the tracker state registered and the tracker's command entries
// answering page calls, for tests of the tracker commands and exports. Nothing else of the program runs:
// the tests put the history into the state and onto disk themselves.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "tracker/history_write_errors.h"
#include "tracker/notify_switch.h"
#include "tracker/record_json.h"
#include "tracker/tracker_command_entries.h"
#include "tracker/tracker_shared.h"

namespace tracker::testing {

inline TrackedMatch make_match(std::string id, uint64_t started_at) {
  TrackedMatch m;
  m.match_id = std::move(id);
  m.started_at = started_at;
  m.ended_at = started_at + 600'000;
  m.event_id = "Ladder";
  m.my_team_id = 1;
  m.result = "win";
  return m;
}

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class TrackerApp {
 public:
  // `configure` runs on the backend before the loop starts (environment, folders).
  explicit TrackerApp(std::function<void(platform::headless::HeadlessBackend&)> configure = {}) {
    NOTIFY_MATCH_END.store(true);
    reset_write_errors();
    if (configure) configure(backend);
    platform::Builder builder;
    builder.manage(shared);
    auto entries = std::make_shared<std::vector<platform::CommandEntry>>(command_entries());
    builder.command_handler = [entries](platform::App& app, const platform::CommandCall& call)
        -> std::optional<platform::Result<std::string>> {
      for (const platform::CommandEntry& entry : *entries) {
        if (entry.name == call.name) return entry.run(app, platform::CommandArgs(call.name, call.args));
      }
      return std::nullopt;
    };
    loop.emplace(backend, [this, builder = std::move(builder)]() mutable {
      (void)backend.run(std::move(builder), platform::Context{});
    });
    EXPECT_TRUE(backend.wait_until_ready());
  }

  // Process-wide switches go back to their start-up values, so tests that run later in this binary
  // see a fresh program.
  ~TrackerApp() {
    loop.reset();
    NOTIFY_MATCH_END.store(true);
    reset_write_errors();
  }
  TrackerApp(const TrackerApp&) = delete;
  TrackerApp& operator=(const TrackerApp&) = delete;

  platform::App& app() { return backend.app(); }
  std::filesystem::path data_dir() { return backend.temp_root() / "data"; }
  std::filesystem::path downloads() { return backend.temp_root() / "Downloads"; }
  std::filesystem::path history_file() { return data_dir() / "tracker-matches.jsonl"; }
  std::filesystem::path deleted_file() { return data_dir() / "tracker-deleted.json"; }

  // A page call, as the framework delivers it.
  platform::Result<std::string> call(const std::string& name, const std::string& args = "{}") {
    return backend.invoke("main", name, args);
  }

  // Puts `matches` into memory and, when `on_disk`, into the history file, as loading would.
  void load(const std::vector<TrackedMatch>& matches, bool on_disk = true) {
    std::string text;
    for (const TrackedMatch& m : matches) text += *to_json(m) + "\n";
    if (on_disk) write_file(history_file(), text);
    std::lock_guard<std::mutex> lock(shared->lock);
    TrackerData& data = shared->data;
    data.matches_path = history_file();
    data.deleted_path = deleted_file();
    data.matches = matches;
    ++data.history_revision;  // memory replaced: whatever was derived from the old matches is stale
    data.journal.rewritten();
    for (const TrackedMatch& m : matches) data.known_ids.insert(m.match_id);
    data.status.matches_recorded = matches.size();
  }

  std::vector<std::string> memory_ids() {
    std::lock_guard<std::mutex> lock(shared->lock);
    std::vector<std::string> ids;
    for (const TrackedMatch& m : shared->data.matches) ids.push_back(m.match_id);
    return ids;
  }

  uint64_t matches_recorded() {
    std::lock_guard<std::mutex> lock(shared->lock);
    return shared->data.status.matches_recorded;
  }

  std::vector<std::string> statuses() { return backend.emitted_payloads("tracker:status"); }

  platform::headless::HeadlessBackend backend;
  std::shared_ptr<TrackerShared> shared = std::make_shared<TrackerShared>();
  std::optional<platform::headless::LoopThread> loop;
};

}  // namespace tracker::testing
