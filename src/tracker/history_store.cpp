#include "tracker/history_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cstring>
#include <set>
#include <system_error>
#include <tuple>
#include <utility>

#include "companion/toast.h"
#include "platform/atomic_file.h"
#include "platform/diagnostics.h"
#include "platform/json.h"
#include "platform/unicode_text.h"
#include "tracker/deck_tracker.h"
#include "tracker/game_facts.h"
#include "tracker/iso_date.h"
#include "tracker/live_publisher.h"
#include "tracker/notify_switch.h"
#include "tracker/record_json.h"

namespace tracker {

std::atomic<uint64_t> WRITE_ERRORS{0};
std::atomic<uint64_t> PERSIST_REPAIRS{0};
LastWriteError LAST_WRITE_ERROR;

namespace {

constexpr const char* kAlertTitle = "Marrowlight";
constexpr const char* kRejectedSuffix = ".rejected";      // "tracker-matches.rejected.jsonl"
constexpr const char* kUnreadableSuffix = ".unreadable-";  // "tracker-matches.jsonl.unreadable-<ms>"

// --- Files ---

struct FileText {
  enum class State { kRead, kMissing, kFailed } state = State::kMissing;
  std::string text;   // kRead: the whole file
  std::string error;  // kFailed: the system's reason
};

// Opens a file of this program's for reading: -1 with `missing` set when there is none, -1 with `error`
// set when it cannot be opened or is no regular file (a link to a device would never end, a FIFO would
// block), else the descriptor.
int open_own_file(const std::filesystem::path& path, bool& missing, std::string& error) {
  missing = false;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      missing = true;
    } else {
      error = std::strerror(errno);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

FileText read_whole_file(const std::filesystem::path& path) {
  FileText out;
  bool missing = false;
  int fd = open_own_file(path, missing, out.error);
  if (fd < 0) {
    if (!missing) out.state = FileText::State::kFailed;
    return out;
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.state = FileText::State::kFailed;
      out.error = std::strerror(errno);
      out.text.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    out.text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  out.state = FileText::State::kRead;
  return out;
}

// Cuts `text` at line feeds; the piece after the last line feed is kept when not empty.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(start, end - start));
    start = end + 1;
  }
}

// The history file is read in pieces of this size, so loading holds one piece and one line besides the
// records, never the whole text.
constexpr size_t kStreamChunkBytes = 1 << 20;
// Matches the loaded history has room for before its vector must grow.
constexpr uint64_t kRecordHeadroom = 256;

// What streaming a file's lines found.
struct StreamedFile {
  FileText::State state = FileText::State::kMissing;
  std::string error;          // kFailed: the system's reason
  uint64_t bytes = 0;         // bytes read
  bool ends_in_line_feed = true;  // false when the last line has no line feed (a torn append)
};

// Hands every line of the file (without its line feed) to `fn`, in order, the last one too when no line
// feed ends it.
StreamedFile stream_lines(const std::filesystem::path& path, const std::function<void(std::string_view)>& fn) {
  StreamedFile out;
  bool missing = false;
  int fd = open_own_file(path, missing, out.error);
  if (fd < 0) {
    if (!missing) out.state = FileText::State::kFailed;
    return out;
  }
  std::vector<char> buf(kStreamChunkBytes);
  std::string pending;  // the start of a line that the previous piece did not finish
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.state = FileText::State::kFailed;
      out.error = std::strerror(errno);
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    out.bytes += static_cast<uint64_t>(n);
    std::string_view piece(buf.data(), static_cast<size_t>(n));
    out.ends_in_line_feed = piece.back() == '\n';
    while (!piece.empty()) {
      size_t lf = piece.find('\n');
      if (lf == std::string_view::npos) {
        pending.append(piece);
        break;
      }
      if (pending.empty()) {
        fn(piece.substr(0, lf));
      } else {
        pending.append(piece.substr(0, lf));
        fn(pending);
        pending.clear();
      }
      piece.remove_prefix(lf + 1);
    }
  }
  ::close(fd);
  if (!pending.empty()) fn(pending);
  out.state = FileText::State::kRead;
  return out;
}

// The number of line feeds in the file (0 when it cannot be read): enough to reserve the records.
uint64_t count_line_feeds(const std::filesystem::path& path) {
  bool missing = false;
  std::string error;
  int fd = open_own_file(path, missing, error);
  if (fd < 0) return 0;
  std::vector<char> buf(kStreamChunkBytes);
  uint64_t count = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    count += static_cast<uint64_t>(std::count(buf.data(), buf.data() + n, '\n'));
  }
  ::close(fd);
  return count;
}

// --- What this process knows of the history file ---

struct Stamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
};

std::optional<Stamp> stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
               static_cast<uint64_t>(st.st_size < 0 ? 0 : st.st_size),
               static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void remember(HistoryFileState& f, const std::filesystem::path& path, uint64_t lines, uint64_t rejected) {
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

// Whether the file is still exactly as this process last left it.
bool still_known(const HistoryFileState& f, const std::filesystem::path& path) {
  if (!f.known) return false;
  std::optional<Stamp> st = stamp_of(path);
  return st && st->device == f.device && st->inode == f.inode && st->size == f.size && st->mtime_ns == f.mtime_ns;
}

std::filesystem::path temporary_path(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  temp.replace_extension("jsonl.tmp");
  return temp;
}

// --- Cards ---

// Raises the stored copies of each opponent card to what `incoming` saw; answers whether any grew.
bool merge_opponent_seen(TrackedMatch& stored, const TrackedMatch& incoming) {
  if (!incoming.opponent_seen || incoming.opponent_seen->empty()) return false;
  auto have = count_grp_ids(stored.opponent_seen.value_or(std::vector<uint32_t>{}));
  bool grew = false;
  for (const auto& [id, n] : count_grp_ids(*incoming.opponent_seen)) {
    uint32_t& mine = have[id];
    if (n > mine) {
      mine = n;
      grew = true;
    }
  }
  if (grew) stored.opponent_seen = expanded_grp_ids(have);
  return grew;
}

LiveMatch ended_live_match(const TrackedMatch& m, const std::optional<std::string>& rank_now) {
  LiveMatch l;
  l.match_id = m.match_id;
  l.phase = "ended";
  l.started_at = m.started_at;
  l.event_id = m.event_id;
  l.best_of = m.best_of;
  l.opponent_name = m.opponent_name;
  l.opponent_platform = m.opponent_platform;
  l.my_player_name = m.my_player_name;
  l.my_rank = m.my_rank;
  l.rank_now = rank_now;
  l.deck_name = m.deck_name;
  l.deck_id = m.deck_id;
  l.deck_hash = m.deck_hash;
  l.result = m.result;
  std::tie(l.sideboard, l.sideboard_total) = sideboard_snapshot(m.deck_side.value_or(std::vector<uint32_t>{}));
  l.opponent_seen = m.opponent_seen.value_or(std::vector<uint32_t>{});
  l.opponent_basics = m.opponent_basics.value_or(std::vector<std::string>{});
  if (!m.games.empty()) {
    l.on_play = m.games.back().on_play;
    l.mulligans = m.games.back().mulligans;
  }
  return l;
}

// --- History file ---

// Appends one new match to the history file, booking each failure under its step's label, and keeps
// what is known of the file up to date. Answers whether the line was written.
bool append_match(TrackerData& d, const TrackedMatch& m) {
  const std::filesystem::path& path = *d.matches_path;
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
  if (was_known) remember(d.history_file, path, d.history_file.lines + 1, d.history_file.rejected);
  return true;
}

std::filesystem::path rejected_lines_path(const std::filesystem::path& path) {
  std::filesystem::path p = path.parent_path() / path.stem();
  p += kRejectedSuffix;
  p += path.extension();
  return p;
}

// Renames a history file that could not be read (for the reason `why`) out of the way, so that nothing
// written later replaces it.
platform::Result<void> move_aside(const std::filesystem::path& path, const std::string& why) {
  std::filesystem::path aside = path;
  aside += kUnreadableSuffix + std::to_string(platform::system_clock().now_unix_ms());
  // Never over an earlier file kept aside in the same millisecond.
  std::error_code ec;
  for (int n = 1; n < 1000 && std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n) {
    aside += "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    const int err = errno;
    return platform::make_error("cannot read " + path.string() + " (" + why + ") nor move it aside: " +
                                std::strerror(err));
  }
  platform::diag("[tracker] kept unreadable match history as " + aside.string() + " (" + why + ")");
  return platform::ok();
}

// Before the history file at `path` is replaced: keeps every line the reader rejects in the
// rejected-lines file, and moves a file that cannot be read out of the way. An error leaves the file
// as it is and stops the rewrite. Reads the file line by line: the records themselves are not kept.
platform::Result<void> keep_what_a_rewrite_would_drop(const std::filesystem::path& path) {
  std::vector<std::string> rejected;
  StreamedFile old = stream_lines(path, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (platform::trim(line).empty() || read_tracked_match(line)) return;
    rejected.emplace_back(line);
  });
  if (old.state == FileText::State::kMissing) return platform::ok();
  if (old.state == FileText::State::kFailed) return move_aside(path, old.error);
  if (rejected.empty()) return platform::ok();
  // A rewrite that failed after keeping the lines leaves them in the history too; the next attempt
  // must not keep them a second time.
  const std::filesystem::path kept_path = rejected_lines_path(path);
  std::set<std::string> kept_before;
  StreamedFile earlier = stream_lines(kept_path, [&](std::string_view line) { kept_before.emplace(line); });
  std::string text;
  for (const auto& line : rejected) {
    if (!kept_before.insert(line).second) continue;
    text += line;
    text.push_back('\n');
  }
  if (text.empty()) return platform::ok();
  auto kept = platform::append_line_safe(kept_path, text, /*durable=*/true);
  if (!kept) {
    // A file that this failed write created holds nothing worth keeping.
    if (earlier.state == FileText::State::kMissing) {
      std::error_code ec;
      if (std::filesystem::file_size(kept_path, ec) == 0 && !ec) std::filesystem::remove(kept_path, ec);
    }
    return platform::make_error("cannot keep unreadable lines in " + kept_path.string() + ": " + kept.error());
  }
  return platform::ok();
}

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

// Counts the non-blank lines of the history file as it is on disk, and remembers what it found so that
// the next append need not read it again.
uint64_t lines_on_disk(HistoryFileState& known, const std::filesystem::path& path) {
  uint64_t lines = 0;
  uint64_t rejected = 0;
  StreamedFile file = stream_lines(path, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (platform::trim(line).empty()) return;
    ++lines;
    if (!read_tracked_match(line)) ++rejected;
  });
  if (file.state == FileText::State::kRead) {
    remember(known, path, lines, rejected);
  } else {
    known = HistoryFileState{};
  }
  return lines;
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

// The key that ties a match to its deck for the season rate.
const std::string* deck_key(const TrackedMatch& m) {
  if (m.deck_id) return &*m.deck_id;
  if (m.deck_name) return &*m.deck_name;
  if (m.deck_hash) return &*m.deck_hash;
  return nullptr;
}

std::string month_of(uint64_t ms) { return iso_date(ms).substr(0, 7); }

// The body of the match-end alert, going through the matches `each_candidate` hands on (every match of
// the history, or at least every one of the match's month).
template <class EachCandidate>
std::string alert_body(const TrackedMatch& match, EachCandidate&& each_candidate) {
  const char* word = match.result == "win"    ? "Win"
                     : match.result == "loss" ? "Loss"
                     : match.result == "draw" ? "Draw"
                                              : "Match ended";
  std::string_view opponent = match.opponent_name ? platform::trim(*match.opponent_name) : std::string_view{};
  std::string body = std::string(word) + " vs " + std::string(opponent.empty() ? "opponent" : opponent);

  if (const std::string* key = deck_key(match)) {
    const std::string month = month_of(match.ended_at);
    uint64_t wins = 0;
    uint64_t losses = 0;
    each_candidate([&](const TrackedMatch& m) {
      if (m.result != "win" && m.result != "loss") return;
      const std::string* other = deck_key(m);
      bool same_deck = (other && *other == *key) ||
                       (m.deck_hash && match.deck_hash && *m.deck_hash == *match.deck_hash);
      // The calendar test last: it is the dearest.
      if (!same_deck || month_of(m.ended_at) != month) return;
      if (m.result == "win") ++wins;
      if (m.result == "loss") ++losses;
    });
    if (wins + losses > 0) body += " · " + std::to_string(wins * 100 / (wins + losses)) + "% this season";
  }

  if (match.my_rank) {
    std::string_view rank = platform::trim(*match.my_rank);
    if (!rank.empty()) body += " · " + std::string(rank);
  }
  return body;
}

// Brings the index of matches by month up to date with memory: rebuilt after any change other than
// appends, extended by the matches appended since.
void update_month_index(TrackerData& d) {
  MonthIndex& ix = d.month_index;
  if (ix.revision != d.history_revision || ix.indexed > d.matches.size()) {
    ix.by_month.clear();
    ix.indexed = 0;
    ix.revision = d.history_revision;
  }
  for (; ix.indexed < d.matches.size(); ++ix.indexed) {
    ix.by_month[month_of(d.matches[ix.indexed].ended_at)].push_back(ix.indexed);
  }
}

}  // namespace

std::string alert_body_by_month(TrackerData& d, const TrackedMatch& match) {
  update_month_index(d);
  auto it = d.month_index.by_month.find(month_of(match.ended_at));
  return alert_body(match, [&](const auto& visit) {
    if (it == d.month_index.by_month.end()) return;
    for (size_t i : it->second) visit(d.matches[i]);
  });
}

namespace {

}  // namespace

std::optional<std::string> last_write_error() {
  std::lock_guard<std::mutex> lock(LAST_WRITE_ERROR.mutex);
  return LAST_WRITE_ERROR.text;
}

void reset_write_errors() {
  WRITE_ERRORS = 0;
  PERSIST_REPAIRS = 0;
  std::lock_guard<std::mutex> lock(LAST_WRITE_ERROR.mutex);
  LAST_WRITE_ERROR.text.reset();
}

void note_write_error(std::string_view label, std::string_view error) {
  WRITE_ERRORS.fetch_add(1);
  std::string text = std::string(label) + ": " + std::string(error);
  platform::diag("[tracker] MATCH NOT SAVED — " + text);
  std::lock_guard<std::mutex> lock(LAST_WRITE_ERROR.mutex);
  LAST_WRITE_ERROR.text = std::move(text);
}

std::vector<TrackedMatch> load_matches(std::string_view text, std::vector<std::string>* rejected) {
  std::vector<TrackedMatch> out;
  for_each_line(text, [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto m = read_tracked_match(line);
    if (m) {
      out.push_back(std::move(*m));
    } else if (rejected && !platform::trim(line).empty()) {
      rejected->emplace_back(line);
    }
  });
  return out;
}

void load_history(TrackerData& d) {
  if (d.deleted_path) {
    auto deleted = load_deleted(*d.deleted_path);
    d.known_ids.insert(deleted.begin(), deleted.end());
  }
  ++d.history_revision;
  if (d.matches_path) {
    d.matches_path = platform::replacement_target(*d.matches_path);
    const std::filesystem::path& path = *d.matches_path;
    // A rewrite that was cut short left its temporary file, as large as the history: it is never used.
    std::error_code ec;
    std::filesystem::path temp = temporary_path(path);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, ec))) std::filesystem::remove(temp, ec);

    const size_t before = d.matches.size();
    const std::set<std::string> known_before = d.known_ids;
    // Room for every line and for the matches of many sessions to come: growing a vector of a long
    // history later would move all of it at once, twice the memory for a moment and a stall for an append.
    const uint64_t lines_in_file = count_line_feeds(path) + 1;
    d.matches.reserve(before + lines_in_file + std::max<uint64_t>(kRecordHeadroom, lines_in_file / 16));
    uint64_t lines = 0;
    uint64_t rejected = 0;
    StreamedFile file = stream_lines(path, [&](std::string_view line) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (platform::trim(line).empty()) return;
      ++lines;
      auto m = read_tracked_match(line);
      if (!m) {
        ++rejected;
        return;
      }
      if (d.known_ids.insert(m->match_id).second) d.matches.push_back(std::move(*m));
    });
    if (file.state == FileText::State::kFailed) {
      d.matches.resize(before);
      d.known_ids = known_before;
      d.history_file = HistoryFileState{};
      platform::diag("[tracker] cannot read match history " + path.string() + ": " + file.error);
      // Its records are not in memory, so a later rewrite from memory must never replace it, not even
      // once the failure has passed and the file reads again.
      if (auto moved = move_aside(path, file.error); !moved) platform::diag("[tracker] " + moved.error());
    } else if (file.state == FileText::State::kRead) {
      remember(d.history_file, path, lines, rejected);
      update_month_index(d);  // now, while the records are fresh in the cache, not at the first alert
      // A last line without its line feed is what a failed append leaves: mended at the first reconcile.
      if (file.bytes > 0 && !file.ends_in_line_feed) d.history_needs_repair = true;
    } else {
      d.history_file = HistoryFileState{};
    }
  }
  d.status.matches_recorded = d.matches.size();
}

void take_loaded_history(TrackerData& d, TrackerData&& loaded) {
  d.matches_path = std::move(loaded.matches_path);
  d.known_ids.merge(loaded.known_ids);
  // Nothing records before the load is in: whatever memory holds is the loaded history.
  d.matches = std::move(loaded.matches);
  d.history_file = loaded.history_file;
  d.history_needs_repair = d.history_needs_repair || loaded.history_needs_repair;
  ++d.history_revision;
  d.month_index = std::move(loaded.month_index);
  d.month_index.revision = d.history_revision;  // built over exactly these records
  d.status.matches_recorded = d.matches.size();
  d.history_loading = false;
}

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
  return platform::write_file_atomic(path, text, platform::ReplaceOptions::with_temp(temporary_path(path)));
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

  auto temp = platform::FileReplacement::begin(path, platform::ReplaceOptions::with_temp(temporary_path(path)));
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
    uint64_t removed = 0;
    if (keep) {
      const size_t had = d.matches.size();
      std::erase_if(d.matches, [&](const TrackedMatch& m) { return !keep(m); });
      removed = had - d.matches.size();
      if (removed > 0) ++d.history_revision;
      d.status.matches_recorded = d.matches.size();
    }
    remember(d.history_file, path, lines, 0);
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

void reconcile_persistence(platform::App& app) {
  auto& shared = platform::state<TrackerShared>(app);
  std::unique_lock<std::mutex> lock(shared.lock);
  reconcile_locked(shared, lock);
}

void record_matches(platform::App& app, std::vector<TrackedMatch> incoming,
                    std::optional<std::string> rank_now) {
  if (incoming.empty()) return;
  auto& shared = platform::state<TrackerShared>(app);

  struct NewMatch {
    TrackedMatch match;
    std::optional<std::string> alert_body;
  };
  std::vector<NewMatch> fresh;
  {
    std::unique_lock<std::mutex> lock(shared.lock);
    TrackerData& d = shared.data;
    bool merged = false;
    for (auto& m : incoming) {
      if (!d.known_ids.insert(m.match_id).second) {
        auto stored = std::find_if(d.matches.begin(), d.matches.end(),
                                   [&](const TrackedMatch& s) { return s.match_id == m.match_id; });
        if (stored != d.matches.end() && merge_opponent_seen(*stored, m)) merged = true;
        continue;
      }
      if (d.matches_path && !append_match(d, m)) d.history_needs_repair = true;
      d.matches.push_back(m);
      std::optional<std::string> body;
      if (NOTIFY_MATCH_END.load()) body = alert_body_by_month(d, d.matches.back());
      fresh.push_back({std::move(m), std::move(body)});
    }
    d.status.matches_recorded = d.matches.size();
    if (merged) ++d.history_revision;
    if (merged && d.matches_path) {
      auto rewritten = rewrite_history(shared, lock);
      if (!rewritten) note_write_error("enrich rewrite", rewritten.error());
    }
  }

  reconcile_persistence(app);

  for (const auto& n : fresh) {
    publish_live(app, ended_live_match(n.match, rank_now));
    schedule_clear_ended(app, n.match.match_id);
    if (auto payload = to_json(n.match)) (void)app.emit("tracker:match", *payload);
    if (n.alert_body) toast::show_toast(app, kAlertTitle, *n.alert_body);
  }
  emit_status(app);
}

std::set<std::string> load_deleted(const std::filesystem::path& path) {
  std::set<std::string> ids;
  FileText file = read_whole_file(path);
  if (file.state != FileText::State::kRead) return ids;
  auto parsed = platform::parse_json_strict(file.text);
  if (!parsed || !parsed->is_array()) return ids;
  for (const auto& v : *parsed) {
    if (!v.is_string()) return {};
    ids.insert(v.get<std::string>());
  }
  return ids;
}

platform::Result<void> add_deleted_ids(const std::filesystem::path& path, const std::set<std::string>& ids) {
  std::set<std::string> all;
  FileText file = read_whole_file(path);
  if (file.state == FileText::State::kFailed) {
    return platform::make_error("cannot read " + path.string() + ": " + file.error + "; left as it is");
  }
  if (file.state == FileText::State::kRead) {
    auto parsed = platform::parse_json_strict(file.text);
    bool valid = parsed && parsed->is_array() &&
                 std::all_of(parsed->begin(), parsed->end(), [](const auto& v) { return v.is_string(); });
    if (!valid) return platform::make_error(path.string() + " is not a list of match ids; left as it is");
    for (const auto& v : *parsed) all.insert(v.get<std::string>());
  }
  all.insert(ids.begin(), ids.end());

  if (path.has_parent_path()) {
    if (auto made = platform::create_private_dirs(path.parent_path()); !made) return made;
  }
  auto text = platform::dump_compact(nlohmann::ordered_json(all));
  if (!text) return platform::make_error(text.error());
  return platform::write_file_atomic(path, *text);
}

std::string match_end_alert_body(const TrackedMatch& match, const std::vector<TrackedMatch>& matches) {
  return alert_body(match, [&](const auto& visit) {
    for (const auto& m : matches) visit(m);
  });
}

}  // namespace tracker
