#include "tracker/history_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

FileText read_whole_file(const std::filesystem::path& path) {
  FileText out;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return out;
    out.state = FileText::State::kFailed;
    out.error = std::strerror(errno);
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

// --- Text ---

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

// Appends one new match to the history file, booking each failure under its step's label. Answers
// whether the line was written.
bool append_match(const std::filesystem::path& path, const TrackedMatch& m) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    note_write_error("create_dir_all", ec.message());
    return false;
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
    note_write_error(step == platform::AppendStep::kOpen ? "open" : "write", written.error());
    return false;
  }
  return true;
}

std::filesystem::path rejected_lines_path(const std::filesystem::path& path) {
  std::filesystem::path p = path.parent_path() / path.stem();
  p += kRejectedSuffix;
  p += path.extension();
  return p;
}

// Before the history file at `path` is replaced: keeps every line the reader rejects in the
// rejected-lines file, and moves a file that cannot be read out of the way. An error leaves the file
// as it is and stops the rewrite.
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

platform::Result<void> keep_what_a_rewrite_would_drop(const std::filesystem::path& path) {
  FileText old = read_whole_file(path);
  if (old.state == FileText::State::kMissing) return platform::ok();
  if (old.state == FileText::State::kFailed) return move_aside(path, old.error);
  std::vector<std::string> rejected;
  (void)load_matches(old.text, &rejected);
  if (rejected.empty()) return platform::ok();
  // A rewrite that failed after keeping the lines leaves them in the history too; the next attempt
  // must not keep them a second time.
  std::set<std::string_view> kept_before;
  FileText earlier = read_whole_file(rejected_lines_path(path));
  for_each_line(earlier.text, [&](std::string_view line) { kept_before.insert(line); });
  std::string text;
  for (const auto& line : rejected) {
    if (!kept_before.insert(line).second) continue;
    text += line;
    text.push_back('\n');
  }
  if (text.empty()) return platform::ok();
  auto kept = platform::append_line_safe(rejected_lines_path(path), text, /*durable=*/true);
  if (!kept) {
    return platform::make_error("cannot keep unreadable lines in " + rejected_lines_path(path).string() +
                                ": " + kept.error());
  }
  return platform::ok();
}

// Rewrites the history when the file holds fewer non-blank lines than memory holds matches. The caller
// holds the tracker lock.
void reconcile_locked(TrackerData& d) {
  if (!d.matches_path) return note_write_error("no data file", "app_data_dir did not resolve");
  const size_t n = d.matches.size();
  size_t on_disk = 0;
  std::error_code ec;
  if (std::filesystem::exists(*d.matches_path, ec)) {
    FileText file = read_whole_file(*d.matches_path);
    for_each_line(file.text, [&](std::string_view line) {
      if (!platform::trim(line).empty()) ++on_disk;
    });
  }
  if (on_disk >= n && !d.history_needs_repair) return;
  auto rewritten = rewrite_matches(*d.matches_path, d.matches);
  if (!rewritten) return note_write_error("repair rewrite", rewritten.error());
  d.history_needs_repair = false;
  PERSIST_REPAIRS.fetch_add(1);
  platform::diag("[tracker] rewrote match history — " + std::to_string(n) + " matches");
}

// The key that ties a match to its deck for the season rate.
std::optional<std::string> deck_key(const TrackedMatch& m) {
  if (m.deck_id) return m.deck_id;
  if (m.deck_name) return m.deck_name;
  return m.deck_hash;
}

std::string month_of(uint64_t ms) { return iso_date(ms).substr(0, 7); }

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
  if (d.matches_path) {
    FileText file = read_whole_file(*d.matches_path);
    if (file.state == FileText::State::kFailed) {
      platform::diag("[tracker] cannot read match history " + d.matches_path->string() + ": " + file.error);
      // Its records are not in memory, so a later rewrite from memory must never replace it, not even
      // once the failure has passed and the file reads again.
      if (auto moved = move_aside(*d.matches_path, file.error); !moved) platform::diag("[tracker] " + moved.error());
    }
    for (auto& m : load_matches(file.text)) {
      if (d.known_ids.insert(m.match_id).second) d.matches.push_back(std::move(m));
    }
  }
  d.status.matches_recorded = d.matches.size();
}

platform::Result<void> rewrite_matches(const std::filesystem::path& path,
                                       const std::vector<TrackedMatch>& matches) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return platform::make_error(ec.message());
  std::string text;
  for (const auto& m : matches) {
    auto line = to_json(m);
    if (!line) continue;  // only text that is not UTF-8 fails, and the reader never lets that in
    text += *line;
    text.push_back('\n');
  }
  auto kept = keep_what_a_rewrite_would_drop(path);
  if (!kept) return kept;
  std::filesystem::path temp = path;
  temp.replace_extension("jsonl.tmp");
  return platform::write_file_atomic(path, text, temp);
}

void reconcile_persistence(platform::App& app) {
  auto& shared = platform::state<TrackerShared>(app);
  std::lock_guard<std::mutex> lock(shared.lock);
  reconcile_locked(shared.data);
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
    std::lock_guard<std::mutex> lock(shared.lock);
    TrackerData& d = shared.data;
    bool merged = false;
    for (auto& m : incoming) {
      if (!d.known_ids.insert(m.match_id).second) {
        auto stored = std::find_if(d.matches.begin(), d.matches.end(),
                                   [&](const TrackedMatch& s) { return s.match_id == m.match_id; });
        if (stored != d.matches.end() && merge_opponent_seen(*stored, m)) merged = true;
        continue;
      }
      if (d.matches_path && !append_match(*d.matches_path, m)) d.history_needs_repair = true;
      d.matches.push_back(m);
      std::optional<std::string> body;
      if (NOTIFY_MATCH_END.load()) body = match_end_alert_body(d.matches.back(), d.matches);
      fresh.push_back({std::move(m), std::move(body)});
    }
    d.status.matches_recorded = d.matches.size();
    if (merged && d.matches_path) {
      auto rewritten = rewrite_matches(*d.matches_path, d.matches);
      if (rewritten) {
        d.history_needs_repair = false;
      } else {
        note_write_error("enrich rewrite", rewritten.error());
      }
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

  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return platform::make_error(ec.message());
  auto text = platform::dump_compact(nlohmann::ordered_json(all));
  if (!text) return platform::make_error(text.error());
  return platform::write_file_atomic(path, *text);
}

std::string match_end_alert_body(const TrackedMatch& match, const std::vector<TrackedMatch>& matches) {
  const char* word = match.result == "win"    ? "Win"
                     : match.result == "loss" ? "Loss"
                     : match.result == "draw" ? "Draw"
                                              : "Match ended";
  std::string_view opponent = match.opponent_name ? platform::trim(*match.opponent_name) : std::string_view{};
  std::string body = std::string(word) + " vs " + std::string(opponent.empty() ? "opponent" : opponent);

  if (auto key = deck_key(match)) {
    const std::string month = month_of(match.ended_at);
    uint64_t wins = 0;
    uint64_t losses = 0;
    for (const auto& m : matches) {
      if (m.result != "win" && m.result != "loss") continue;
      auto other = deck_key(m);
      bool same_deck = (other && *other == *key) ||
                       (m.deck_hash && match.deck_hash && *m.deck_hash == *match.deck_hash);
      // The calendar test last: it is the dearest, and the history can be long.
      if (!same_deck || month_of(m.ended_at) != month) continue;
      if (m.result == "win") ++wins;
      if (m.result == "loss") ++losses;
    }
    if (wins + losses > 0) body += " · " + std::to_string(wins * 100 / (wins + losses)) + "% this season";
  }

  if (match.my_rank) {
    std::string_view rank = platform::trim(*match.my_rank);
    if (!rank.empty()) body += " · " + std::string(rank);
  }
  return body;
}

}  // namespace tracker
