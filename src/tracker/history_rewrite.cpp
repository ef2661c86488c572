#include "tracker/history_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/diagnostics.h"
#include "tracker/history_file.h"
#include "tracker/history_write_errors.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

// Serializes matches from `next` on into `out` (those `keep` refuses are left out) until `deadline`;
// advances `next` and counts the lines written in `lines`.
void serialize_slice(const std::vector<TrackedMatch>& matches, size_t& next, const KeepFn& keep, std::string& out,
                     uint64_t& lines, std::optional<std::chrono::steady_clock::time_point> deadline) {
  constexpr size_t kClockEvery = 32;
  for (size_t done = 0; next < matches.size(); ++next, ++done) {
    if (deadline && done % kClockEvery == kClockEvery - 1 && std::chrono::steady_clock::now() >= *deadline) break;
    const TrackedMatch& m = matches[next];
    if (keep && !keep(m)) continue;
    auto line = to_json(m);
    if (!line) continue;  // only text that is not UTF-8 fails, and the reader never lets that in
    out += *line;
    out.push_back('\n');
    ++lines;
  }
}

// Rewrites the history when the file holds fewer non-blank lines than memory holds matches. The caller
// holds the tracker lock through `lock`.
void reconcile_locked(TrackerShared& shared, std::unique_lock<std::mutex>& lock) {
  TrackerData& d = shared.data;
  if (!d.matches_path) return note_write_error("no data file", "app_data_dir did not resolve");
  if (!d.history_needs_repair) {
    const std::filesystem::path& path = *d.matches_path;
    uint64_t on_disk = 0;
    if (still_known(d.history_file, path)) {
      on_disk = d.history_file.lines;
    } else {
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) on_disk = lines_on_disk(d.history_file, path);
    }
    if (on_disk >= d.matches.size()) return;
  }
  auto rewritten = rewrite_history(shared, lock);
  if (!rewritten) return note_write_error("repair rewrite", rewritten.error());
  PERSIST_REPAIRS.fetch_add(1);
  platform::diag("[tracker] rewrote match history — " + std::to_string(shared.data.matches.size()) + " matches");
}

}  // namespace

platform::Result<void> rewrite_matches(const std::filesystem::path& path,
                                       const std::vector<TrackedMatch>& matches) {
  if (path.has_parent_path()) {
    if (auto made = platform::create_private_dirs(path.parent_path()); !made) return made;
  }
  std::string text;
  for (const auto& m : matches) {
    auto line = to_json(m);
    if (!line) continue;  // only text that is not UTF-8 fails, and the reader never lets that in
    text += *line;
    text.push_back('\n');
  }
  auto kept = keep_what_a_rewrite_would_drop(path);
  if (!kept) return kept;
  return platform::write_file_atomic(path, text, platform::ReplaceOptions::with_temp(history_temp_path(path)));
}

platform::Result<uint64_t> rewrite_history(TrackerShared& shared, std::unique_lock<std::mutex>& lock,
                                           const KeepFn& keep) {
  // Rewrites take turns; the turn is taken before the tracker lock, as everywhere.
  std::unique_lock<std::mutex> turn(shared.history_rewrite, std::try_to_lock);
  if (!turn.owns_lock()) {
    lock.unlock();
    turn.lock();
    lock.lock();
  }
  TrackerData& d = shared.data;
  if (!d.matches_path) return platform::make_error("app_data_dir did not resolve");
  const std::filesystem::path path = *d.matches_path;
  if (path.has_parent_path()) {
    if (auto made = platform::create_private_dirs(path.parent_path()); !made) return platform::make_error(made.error());
  }
  if (!still_known(d.history_file, path) || d.history_file.rejected > 0) {
    lock.unlock();
    auto kept = keep_what_a_rewrite_would_drop(path);
    lock.lock();
    if (!kept) return platform::make_error(kept.error());
  }

  auto temp = platform::FileReplacement::begin(path, platform::ReplaceOptions::with_temp(history_temp_path(path)));
  if (!temp) return platform::make_error(temp.error());

  // Memory is written in slices of a few milliseconds each, with the tracker lock let go in between, so
  // polls and commands never wait for the whole history. A change other than an append while the lock
  // was let go starts the file again; after a few such restarts the rest is done in one hold.
  constexpr auto kSlice = std::chrono::milliseconds(5);
  constexpr int kRestartsBeforeOneHold = 3;
  for (int restarts = 0;; ++restarts) {
    const uint64_t revision = d.history_revision;
    const bool one_hold = restarts >= kRestartsBeforeOneHold;
    if (auto r = temp->restart(); !r) return platform::make_error(r.error());
    size_t next = 0;
    uint64_t lines = 0;
    std::string text;
    bool changed = false;
    for (;;) {
      std::optional<std::chrono::steady_clock::time_point> deadline;
      if (!one_hold) deadline = std::chrono::steady_clock::now() + kSlice;
      serialize_slice(d.matches, next, keep, text, lines, deadline);
      const bool finished = next >= d.matches.size();
      if (one_hold) break;  // written below, still in this one hold
      lock.unlock();
      auto written = temp->write(text);
      text.clear();
      // The bulk goes to the disk while nobody waits for the lock.
      auto synced = finished && written ? temp->sync() : platform::Result<void>(platform::ok());
      lock.lock();
      if (!written) return platform::make_error(written.error());
      if (!synced) return platform::make_error(synced.error());
      if (d.history_revision != revision) {
        changed = true;
        break;
      }
      if (finished) break;
    }
    if (changed) continue;
    // The tracker lock is held from here to the end: matches appended while it was let go join the file.
    if (next < d.matches.size() || !text.empty()) {
      serialize_slice(d.matches, next, keep, text, lines, std::nullopt);
      if (auto w = temp->write(text); !w) return platform::make_error(w.error());
      if (auto y = temp->sync(); !y) return platform::make_error(y.error());
    }
    // The old file stays open across the rename: freeing a long history's blocks then happens at the
    // close below, after the tracker lock was let go, instead of inside the rename.
    int old_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct OldFile {
      int& fd;
      ~OldFile() {
        if (fd >= 0) ::close(fd);
      }
    } old_closer{old_file};
    if (auto c = temp->commit(); !c) return platform::make_error(c.error());
    const uint64_t removed = keep ? remove_matches(d, keep) : 0;
    remember_history_file(d.history_file, path, lines, 0);
    d.history_needs_repair = false;
    // A folder sync waits for the file system's journal: nobody needs the tracker lock for that.
    lock.unlock();
    temp->sync_folder();
    if (old_file >= 0) ::close(old_file);
    old_file = -1;
    lock.lock();
    return removed;
  }
}

uint64_t remove_matches(TrackerData& d, const KeepFn& keep) {
  const size_t had = d.matches.size();
  std::erase_if(d.matches, [&](const TrackedMatch& m) {
    if (keep(m)) return false;
    d.journal.removed(m.match_id);
    return true;
  });
  const uint64_t removed = had - d.matches.size();
  if (removed > 0) ++d.history_revision;
  d.status.matches_recorded = d.matches.size();
  return removed;
}

void reconcile_persistence(platform::App& app) {
  auto& shared = platform::state<TrackerShared>(app);
  std::unique_lock<std::mutex> lock(shared.lock);
  reconcile_locked(shared, lock);
}

}  // namespace tracker
