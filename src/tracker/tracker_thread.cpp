#include "tracker/tracker_thread.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/diagnostics.h"
#include "tracker/history_load.h"
#include "tracker/history_rewrite.h"
#include "tracker/history_store.h"
#include "tracker/live_publisher.h"
#include "tracker/live_sync.h"
#include "tracker/log_feed.h"
#include "tracker/log_location.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"
#include "tracker/log_tailer.h"
#include "tracker/tracker_shared.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;

// An environment value that is missing or empty counts as unset: an empty HOME would otherwise send
// the tracker to a relative path under whatever folder the program was started in.
std::optional<std::string> env_value(platform::App& app, const char* name) {
  auto value = app.env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// Runs one step of the thread so that whatever it throws is reported instead of ending the tracker.
// Panics (broken invariants) and the shutdown's cancellation still end the thread.
template <class F>
void guarded(const char* what, F&& step) {
  try {
    step();
  } catch (const platform::Panic&) {
    throw;
  } catch (const platform::ThreadCancelled&) {
    throw;
  } catch (const std::exception& e) {
    platform::diag(std::string("[tracker] ") + what + " failed: " + e.what());
  } catch (...) {
    platform::diag(std::string("[tracker] ") + what + " failed");
  }
}

std::optional<LogPaths> log_paths(platform::App& app) {
  return find_log_paths(env_value(app, "HOME"), env_value(app, "USER"));
}

// The current log as it is now, when it is a regular file.
std::optional<LogAtStart> current_log_now(platform::App& app) {
  std::optional<LogPaths> paths = log_paths(app);
  if (!paths) return std::nullopt;
  std::optional<LogFileInfo> info = look_at(paths->log);
  if (!info || !info->regular) return std::nullopt;
  return LogAtStart{info->identity, info->size};
}

}  // namespace

void start(platform::App& app) {
  platform::App* handle = &app;
  std::optional<LogAtStart> at_start = current_log_now(app);
  auto started = app.spawn([handle, at_start] { run_loop(*handle, at_start); });
  if (!started.ok()) platform::panic("failed to spawn thread");
}

void run_loop(platform::App& app, std::optional<LogAtStart> log_at_start) {
  auto& shared = platform::state<TrackerShared>(app);
  std::optional<LogPaths> paths = log_paths(app);

  std::optional<fs::path> matches_path;
  std::optional<fs::path> deleted_path;
  if (auto dir = app.app_data_dir(); dir.ok()) {
    matches_path = dir.value() / "tracker-matches.jsonl";
    deleted_path = dir.value() / "tracker-deleted.json";
  }

  {
    std::lock_guard<std::mutex> lock(shared.lock);
    shared.data.matches_path = matches_path;
    shared.data.deleted_path = deleted_path;
    shared.data.status.log_path = paths ? paths->log.string() : kUnsupportedPlatform;
    shared.data.history_loading = true;
  }
  // Read without the lock: commands answer from the empty history meanwhile, and nothing but this
  // thread records matches, which it only starts doing afterwards.
  TrackerData loaded;
  loaded.matches_path = matches_path;
  loaded.deleted_path = deleted_path;
  load_history(loaded);
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    take_loaded_history(shared.data, std::move(loaded));
  }
  emit_status(app);
  if (!paths) return;

  LogParser parser(app.clock());
  std::error_code ec;
  if (fs::status(paths->prev_log, ec).type() != fs::file_type::not_found && !ec) {
    guarded("reading the previous log", [&] {
      backfill_file(app, parser, paths->prev_log);
      parser.reset_session();
    });
  }
  guarded("history repair", [&] { reconcile_persistence(app); });

  TailSinks sinks;
  sinks.record_matches = [&app](std::vector<TrackedMatch> finished, std::optional<std::string> rank_now,
                                bool from_backlog) {
    record_matches(app, std::move(finished), std::move(rank_now), from_backlog);
  };
  sinks.sync_live = [&app](const LogParser& p) { sync_live(app, p); };
  sinks.sync_status = [&app](const LogParser& p, bool found) { sync_status(app, p, found); };
  sinks.clear_live = [&app] { publish_live(app, std::nullopt); };
  LogTailer tailer(paths->log, parser, std::move(sinks), log_at_start);

  for (;;) {
    guarded("poll", [&] { tailer.poll(); });
    app.clock().sleep_for(kPollInterval);
  }
}

}  // namespace tracker
