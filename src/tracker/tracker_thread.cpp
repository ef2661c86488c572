#include "tracker/tracker_thread.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/diagnostics.h"
#include "tracker/history_load.h"
#include "tracker/history_rewrite.h"
#include "tracker/history_store.h"
#include "tracker/live_publisher.h"
#include "tracker/live_sync.h"
#include "tracker/log_candidates.h"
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

// The candidate logs as they are now, the one to follow, and what it holds so far.
StartingLog choose_log(platform::App& app) {
  StartingLog log;
  log.home = env_value(app, "HOME");
  log.user = env_value(app, "USER");
  if (!log.home) return log;
  log.candidates.emplace(*log.home, log.user);
  if (std::optional<FoundLog> found = log.candidates->newest(file_time_now())) {
    log.chosen = found->paths;
    log.at_start = look_at_log(found->paths.log);
  }
  return log;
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

// The previous run's log, read once when a log folder is taken; then the current log is the next one,
// also when reading the previous one failed part-way. A match the previous log left in play waits for
// the current log: the game restarted during that match resumes it there. It is backlog, but
// for what the game added after the program first saw it as the folder's Player.log (`seen_as_log`:
// the game ran there while the tracker followed another log, then began a new log): that is new.
void read_previous_log(platform::App& app, LogParser& parser, const fs::path& prev_log,
                       const std::optional<LogMark>& seen_as_log, TailSinks sinks) {
  std::error_code ec;
  if (fs::status(prev_log, ec).type() == fs::file_type::not_found || ec) return;
  guarded("reading the previous log", [&] {
    std::optional<LogAtStart> seen = seen_as_log ? look_at_log(prev_log) : std::nullopt;
    if (seen && seen->file.identity() == seen_as_log->identity && seen->size >= seen_as_log->size) {
      seen->size = seen_as_log->size;
      // The log has ended: a match in play at its end is put aside next, so it shows in no live match.
      // A match it finished is announced as any other.
      sinks.sync_live = [](const LogParser&) {};
      LogTailer(prev_log, parser, std::move(sinks), std::move(seen)).finish();
    } else {
      backfill_file(app, parser, prev_log);
    }
  });
  parser.begin_next_log();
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

// A log folder the tracker has followed in this run. It keeps its own parser and reading place for the
// rest of the run: a return to it reads on where it was left, inside the match then in play, with the
// rank and decks its own log told.
struct FollowedFolder {
  LogPaths paths;
  std::unique_ptr<LogParser> parser;
  std::optional<LogTailer> tailer;  // from the first look that found its log
};

// Which log is followed, and the reading of each log followed so far.
class LogFollowing {
 public:
  LogFollowing(platform::App& app, LogCandidates candidates) : app_(app), candidates_(std::move(candidates)) {}

  // Takes the folder of `paths` at the start, with its log as start() found it (none: not there yet).
  void begin(const LogPaths& paths, std::optional<LogAtStart> at_start) {
    followed_ = &open_folder(paths);
    if (at_start) followed_->tailer.emplace(paths.log, *followed_->parser, sinks_of(*followed_), std::move(at_start));
  }

  // One poll: looks at the candidates, reads the log followed, and turns to another log when that one
  // changed while the log followed did not.
  void poll() {
    candidates_.look();
    FollowedFolder& followed = *followed_;
    if (read(followed, /*say_found=*/true)) return;
    const CandidateLog* changed = candidates_.first_changed_besides(followed.paths.folder);
    if (!changed) return;
    if (followed.tailer && followed.tailer->leave()) return;  // written after all: still in use
    const LogPaths to = changed->paths;
    candidates_.note(followed.paths.folder, left_at(followed));
    platform::diag("[tracker] following the game log that changed: " + to.log.string());
    followed_ = &open_folder(to);
    announce_log_path(app_, to.log);
    read(*followed_, /*say_found=*/false);
  }

 private:
  // Where the readings of `folder`'s logs go. The live match on show is the last one a log put there,
  // in play or just ended; a rank reported after a match ended goes to it only from that match's own
  // folder: another folder's log is another session of the game, perhaps another account's.
  TailSinks sinks_of(FollowedFolder& folder) {
    TailSinks sinks = tail_sinks(app_);
    sinks.record_matches = [this, &folder](std::vector<TrackedMatch> finished, std::optional<std::string> rank_now,
                                           bool from_backlog) {
      if (!from_backlog && !finished.empty()) live_from_ = &folder;
      record_matches(app_, std::move(finished), std::move(rank_now), from_backlog);
    };
    sinks.sync_live = [this, &folder](const LogParser& p) {
      if (p.current_match_id) {
        live_from_ = &folder;
      } else if (live_from_ != &folder) {
        return;
      }
      sync_live(app_, p);
    };
    return sinks;
  }

  // The folder's reading: the one kept from before, or a new one that has read the folder's previous log.
  FollowedFolder& open_folder(const LogPaths& paths) {
    for (auto& folder : folders_) {
      if (folder->paths == paths) return *folder;
    }
    auto folder = std::make_unique<FollowedFolder>();
    folder->paths = paths;
    folder->parser = std::make_unique<LogParser>(app_.clock());
    const CandidateLog* candidate = candidates_.find(paths.folder);
    read_previous_log(app_, *folder->parser, paths.prev_log, candidate ? candidate->replaced : std::nullopt,
                      sinks_of(*folder));
    folders_.push_back(std::move(folder));
    return *folders_.back();
  }

  // How far the tracker got in the folder's log: the file held and the bytes read of it; a log it could
  // not open counts as read as it is now, so that only a change of it takes the tracker back.
  std::optional<LogMark> left_at(const FollowedFolder& folder) const {
    if (folder.tailer) {
      if (std::optional<FileIdentity> held = folder.tailer->held_file()) return LogMark{*held, folder.tailer->offset()};
    }
    const CandidateLog* candidate = candidates_.find(folder.paths.folder);
    if (candidate && candidate->file) return LogMark{candidate->file->identity, candidate->file->size};
    return std::nullopt;
  }

  // Polls the folder's log, taking it first when a look has just found it: what it held then is
  // backlog; `say_found`: a line on standard error names it. Answers whether the log changed.
  bool read(FollowedFolder& folder, bool say_found) {
    if (!folder.tailer) {
      const CandidateLog* candidate = candidates_.find(folder.paths.folder);
      std::optional<LogAtStart> found = candidate && candidate->file ? look_at_log(folder.paths.log) : std::nullopt;
      if (!found) {
        sync_status(app_, *folder.parser, false);
        return false;
      }
      // Bytes the game added between the look and the opening are new; a file that took the name in
      // between is new as a whole.
      const bool as_looked = candidate->first && candidate->first->identity == found->file.identity();
      found->size = as_looked ? std::min(found->size, candidate->first->size) : 0;
      if (say_found) platform::diag("[tracker] following the game log found: " + folder.paths.log.string());
      folder.tailer.emplace(folder.paths.log, *folder.parser, sinks_of(folder), std::move(found));
    } else {
      read_skipped_log(folder);
    }
    return folder.tailer->poll();
  }

  // The game began new logs more than once since the tracker last read the folder (it followed another
  // log meanwhile): the log between the file held and the current one is Player-prev.log now. It is read
  // between the two, so that what the game wrote there is not lost.
  void read_skipped_log(FollowedFolder& folder) {
    const CandidateLog* candidate = candidates_.find(folder.paths.folder);
    const std::optional<FileIdentity> held = folder.tailer->held_file();
    if (!candidate || !candidate->file || !held || candidate->file->identity == *held) return;
    const std::optional<LogFileInfo> prev = look_at(folder.paths.prev_log);
    if (!prev || !prev->regular || prev->identity == *held || prev->identity == candidate->file->identity) return;
    // Each log is read as a log of its own: the next one may play on the match in play at the end of
    // the one before, or be another account's.
    folder.tailer->end_held_file();
    read_previous_log(app_, *folder.parser, folder.paths.prev_log, candidate->replaced, sinks_of(folder));
  }

  platform::App& app_;
  LogCandidates candidates_;
  std::vector<std::unique_ptr<FollowedFolder>> folders_;  // every folder followed in this run
  FollowedFolder* followed_ = nullptr;                    // the one followed now, among folders_
  const FollowedFolder* live_from_ = nullptr;  // the folder whose log put the live match on show last
};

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
  if (log.chosen) {
    paths = log.chosen;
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

  if (!log.candidates) log.candidates.emplace(*log.home, log.user);
  LogFollowing following(app, std::move(*log.candidates));
  following.begin(*paths, std::move(log.at_start));
  guarded("history repair", [&] { reconcile_persistence(app); });

  for (;;) {
    guarded("poll", [&] { following.poll(); });
    app.clock().sleep_for(kPollInterval);
  }
}

}  // namespace tracker
