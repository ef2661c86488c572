#include "tracker/tracker_thread.h"

#include <exception>
#include <filesystem>
#include <memory>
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

// The log to follow as it is now, and what it holds so far.
StartingLog choose_log(platform::App& app) {
  StartingLog log;
  log.home = env_value(app, "HOME");
  log.user = env_value(app, "USER");
  if (log.home) log.found = newest_log(*log.home, log.user);
  if (log.found) log.at_start = look_at_log(log.found->paths.log);
  return log;
}

// The previous run's log, read once whenever a log folder is taken; then the current log is the next
// one, also when reading the previous one failed part-way. A match the previous run left in play waits
// for the current log: the game restarted during that match resumes it there.
void read_previous_log(platform::App& app, LogParser& parser, const fs::path& prev_log) {
  std::error_code ec;
  if (fs::status(prev_log, ec).type() == fs::file_type::not_found || ec) return;
  guarded("reading the previous log", [&] { backfill_file(app, parser, prev_log); });
  parser.begin_next_log();
}

TailSinks tail_sinks(platform::App& app) {
  TailSinks sinks;
  sinks.record_matches = [&app](std::vector<TrackedMatch> finished, std::optional<std::string> rank_now,
                                bool from_backlog) {
    record_matches(app, std::move(finished), std::move(rank_now), from_backlog);
  };
  sinks.sync_live = [&app](const LogParser& p) { sync_live(app, p); };
  sinks.sync_status = [&app](const LogParser& p, bool found) { sync_status(app, p, found); };
  sinks.clear_live = [&app] { publish_live(app, std::nullopt); };
  return sinks;
}

// Tells the pages which log is followed now. The status's path is not among the values a poll
// compares, so the status goes out here.
void announce_log_path(platform::App& app, const fs::path& log) {
  auto& shared = platform::state<TrackerShared>(app);
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    shared.data.status.log_path = log.string();
  }
  emit_status(app);
}

}  // namespace

void start(platform::App& app) {
  platform::App* handle = &app;
  // Shared only so that the thread body can be copied; the thread takes the open log out of it.
  auto log = std::make_shared<StartingLog>(choose_log(app));
  auto started = app.spawn([handle, log] { run_loop(*handle, std::move(*log)); });
  if (!started.ok()) platform::panic("failed to spawn thread");
}

void run_loop(platform::App& app, StartingLog log) {
  auto& shared = platform::state<TrackerShared>(app);
  // No candidate has a log at the start: the home-directory folder is followed until one has.
  std::optional<LogPaths> paths;
  if (log.found) {
    paths = log.found->paths;
  } else if (log.home) {
    paths = home_log_paths(*log.home);
  }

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
  read_previous_log(app, parser, paths->prev_log);
  guarded("history repair", [&] { reconcile_persistence(app); });

  // When the log followed was last seen written; none while it has not been seen.
  std::optional<std::chrono::nanoseconds> written;
  if (log.found) written = log.found->written;
  std::optional<LogTailer> tailer;
  tailer.emplace(paths->log, parser, tail_sinks(app), std::move(log.at_start));

  for (;;) {
    guarded("poll", [&] {
      std::optional<FoundLog> newest = newest_log(*log.home, log.user);
      const bool seen = written.has_value() || tailer->found_log();
      if (newest && newest->paths.log == paths->log && seen) {
        written = newest->written;
      } else if (newest && (!written || newest->written > *written)) {
        // A log where there was none, or one written after the log followed: the game runs there now.
        // While the log followed is briefly gone (the game renames it at each start) no older one is
        // taken for it. What the new log holds already is read as backlog, as at a start.
        platform::diag("[tracker] following the game log written last: " + newest->paths.log.string());
        std::optional<LogAtStart> at_start = look_at_log(newest->paths.log);
        parser.reset_session();
        publish_live(app, std::nullopt);
        const bool same_folder = newest->paths == *paths;
        paths = newest->paths;
        written = newest->written;
        if (!same_folder) {
          announce_log_path(app, paths->log);
          read_previous_log(app, parser, paths->prev_log);
        }
        tailer.emplace(paths->log, parser, tail_sinks(app), std::move(at_start));
      }
      tailer->poll();
    });
    app.clock().sleep_for(kPollInterval);
  }
}

}  // namespace tracker
