/*
 * Appends matches to the history file and tracks its line counts without rereading it each time.
 * The counts are stored in HistoryFileState with the file's stamp, and an append raises them only
 * if that stamp still matched just before. A rewrite must first call
 * keep_what_a_rewrite_would_drop, which saves refused lines in a side file or renames an
 * unreadable history, and may go on only if that succeeds.
 */
#include "tracker/history_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "tracker/history_write_errors.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

constexpr const char* kRejectedSuffix = ".rejected";      // "tracker-matches.rejected.jsonl"
constexpr const char* kUnreadableSuffix = ".unreadable-";  // "tracker-matches.jsonl.unreadable-<ms>"

// Device and inode reveal another file renamed into place; size and modification time reveal a
// change to the same file.
struct Stamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
};

std::optional<Stamp> stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds become one number: 12 s and 34 ns give 12,000,000,034.
  return Stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
               static_cast<uint64_t>(st.st_size < 0 ? 0 : st.st_size),
               static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

void remember_history_file(HistoryFileState& f, const std::filesystem::path& path, uint64_t lines,
                           uint64_t rejected) {
  std::optional<Stamp> st = stamp_of(path);
  if (!st) {
    f = HistoryFileState{};
    return;
  }
  f.known = true;
  f.device = st->device;
  f.inode = st->inode;
  f.size = st->size;
  f.mtime_ns = st->mtime_ns;
  f.lines = lines;
  f.rejected = rejected;
}

bool still_known(const HistoryFileState& f, const std::filesystem::path& path) {
  if (!f.known) return false;
  std::optional<Stamp> st = stamp_of(path);
  return st && st->device == f.device && st->inode == f.inode && st->size == f.size && st->mtime_ns == f.mtime_ns;
}

std::filesystem::path history_temp_path(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  // Swaps the last extension, so "tracker-matches.jsonl" becomes "tracker-matches.jsonl.tmp". The
  // result is the path plus ".tmp" only for a path that ends in ".jsonl".
  temp.replace_extension("jsonl.tmp");
  return temp;
}

std::filesystem::path rejected_lines_path(const std::filesystem::path& path) {
  std::filesystem::path p = path.parent_path() / path.stem();
  // `+=` joins text without a separator, where `/` would start a new path component.
  p += kRejectedSuffix;
  p += path.extension();
  return p;
}

uint64_t lines_on_disk(HistoryFileState& known, const std::filesystem::path& path) {
  uint64_t lines = 0;
  uint64_t rejected = 0;
  StreamedFile file = stream_history_lines(path, [&](std::string_view line) {
    ++lines;
    if (!read_tracked_match(line)) ++rejected;
  });
  // Counts from a read that did not end as kRead are not remembered, though the lines handed over
  // until then are still returned.
  if (file.state == FileState::kRead) {
    remember_history_file(known, path, lines, rejected);
  } else {
    known = HistoryFileState{};
  }
  return lines;
}

bool append_match_line(TrackerData& d, const TrackedMatch& m) {
  const std::filesystem::path& path = *d.matches_path;
  // Must be asked before the append, which itself changes the size and so would make the stamp
  // differ.
  const bool was_known = still_known(d.history_file, path);
  if (path.has_parent_path()) {
    if (auto made = platform::create_private_dirs(path.parent_path()); !made) {
      d.history_file.known = false;
      note_write_error("create_dir_all", made.error());
      return false;
    }
  }
  auto line = to_json(m);
  if (!line) {
    // The file has not been touched yet, so what is known of it stays valid, unlike after a failed
    // write.
    note_write_error("serialize", line.error());
    return false;
  }
  line->push_back('\n');
  platform::AppendStep step = platform::AppendStep::kOpen;
  auto written = platform::append_line_safe(path, *line, /*durable=*/false, &step);
  if (!written) {
    d.history_file.known = false;
    note_write_error(step == platform::AppendStep::kOpen ? "open" : "write", written.error());
    return false;
  }
  // The line just serialized counts as readable: 120 lines with 2 rejected become 121 with 2. If
  // the file was not known, adding one to an unchecked count would prove nothing, so the state is
  // left alone.
  if (was_known) remember_history_file(d.history_file, path, d.history_file.lines + 1, d.history_file.rejected);
  return true;
}

platform::Result<void> move_history_aside(const std::filesystem::path& path, const std::string& why) {
  std::filesystem::path aside = path;
  aside += kUnreadableSuffix + std::to_string(platform::system_clock().now_unix_ms());
  // Never over an earlier file kept aside in the same millisecond.
  std::error_code ec;
  // symlink_status looks at the name itself, so even a dangling link counts as taken. Suffixes
  // pile up: after "-1" is taken too, the next name ends in "-1-2".
  for (int n = 1; n < 1000 && std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
    aside += "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    // Saved at once, because building the message may overwrite errno.
    const int err = errno;
    return platform::make_error("cannot read " + path.string() + " (" + why + ") nor move it aside: " +
                                std::strerror(err));
  }
  platform::diag("[tracker] kept unreadable match history as " + aside.string() + " (" + why + ")");
  return platform::ok();
}

platform::Result<void> keep_what_a_rewrite_would_drop(const std::filesystem::path& path) {
  std::vector<std::string> rejected;
  StreamedFile old = stream_history_lines(path, [&](std::string_view line) {
    if (!read_tracked_match(line)) rejected.emplace_back(line);
  });
  if (old.state == FileState::kMissing) return platform::ok();
  if (old.state == FileState::kFailed) return move_history_aside(path, old.error);
  if (rejected.empty()) return platform::ok();
  // A rewrite that failed after keeping the lines leaves them in the history too; the next attempt
  // must not keep them a second time.
  const std::filesystem::path kept_path = rejected_lines_path(path);
  std::set<std::string> kept_before;
  StreamedFile earlier = stream_lines(kept_path, [&](std::string_view line) { kept_before.emplace(line); });
  std::string text;
  for (const auto& line : rejected) {
    // One insert skips both lines kept by an earlier attempt and repeats within this history: with
    // B already kept, rejected A, B, A adds a single A.
    if (!kept_before.insert(line).second) continue;
    text += line;
    text.push_back('\n');
  }
  if (text.empty()) return platform::ok();
  // Durable, unlike the append of a match, because the coming rewrite drops the other copy of
  // these lines.
  auto kept = platform::append_line_safe(kept_path, text, /*durable=*/true);
  if (!kept) {
    // A file that this failed write created holds nothing worth keeping.
    if (earlier.state == FileState::kMissing) {
      std::error_code ec;
      if (std::filesystem::file_size(kept_path, ec) == 0 && !ec) std::filesystem::remove(kept_path, ec);
    }
    return platform::make_error("cannot keep unreadable lines in " + kept_path.string() + ": " + kept.error());
  }
  return platform::ok();
}

}  // namespace tracker
