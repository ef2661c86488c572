#include "tracker/history_load.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/diagnostics.h"
#include "platform/unicode_text.h"
#include "tracker/deleted_ids.h"
#include "tracker/history_file.h"
#include "tracker/match_end_alert.h"
#include "tracker/own_file_reader.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

// Matches the loaded history has room for before its vector must grow.
constexpr uint64_t kRecordHeadroom = 256;

}  // namespace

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
  d.journal.rewritten();
  if (d.matches_path) {
    d.matches_path = platform::replacement_target(*d.matches_path);
    const std::filesystem::path& path = *d.matches_path;
    // A rewrite that was cut short left its temporary file, as large as the history: it is never used.
    std::error_code ec;
    std::filesystem::path temp = history_temp_path(path);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, ec))) std::filesystem::remove(temp, ec);

    const size_t before = d.matches.size();
    const std::set<std::string> known_before = d.known_ids;
    // Room for every line and for the matches of many sessions to come: growing a vector of a long
    // history later would move all of it at once, twice the memory for a moment and a stall for an append.
    const uint64_t lines_in_file = count_line_feeds(path) + 1;
    d.matches.reserve(before + lines_in_file + std::max<uint64_t>(kRecordHeadroom, lines_in_file / 16));
    uint64_t lines = 0;
    uint64_t rejected = 0;
    StreamedFile file = stream_history_lines(path, [&](std::string_view line) {
      ++lines;
      auto m = read_tracked_match(line);
      if (!m) {
        ++rejected;
        return;
      }
      if (d.known_ids.insert(m->match_id).second) d.matches.push_back(std::move(*m));
    });
    if (file.state == FileState::kFailed) {
      d.matches.resize(before);
      d.known_ids = known_before;
      d.history_file = HistoryFileState{};
      platform::diag("[tracker] cannot read match history " + path.string() + ": " + file.error);
      // Its records are not in memory, so a later rewrite from memory must never replace it, not even
      // once the failure has passed and the file reads again.
      if (auto moved = move_history_aside(path, file.error); !moved) platform::diag("[tracker] " + moved.error());
    } else if (file.state == FileState::kRead) {
      remember_history_file(d.history_file, path, lines, rejected);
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
  d.journal.rewritten();
  d.month_index = std::move(loaded.month_index);
  d.month_index.revision = d.history_revision;  // built over exactly these records
  d.status.matches_recorded = d.matches.size();
  d.history_loading = false;
}

}  // namespace tracker
