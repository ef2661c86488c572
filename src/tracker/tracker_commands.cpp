#include "tracker/tracker_commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "companion/settings_file.h"
#include "platform/atomic_file.h"
#include "tracker/deleted_ids.h"
#include "tracker/history_rewrite.h"
#include "tracker/live_publisher.h"
#include "tracker/match_json_text.h"
#include "tracker/notify_switch.h"
#include "tracker/record_json.h"
#include "tracker/tracker_shared.h"

namespace tracker {

namespace fs = std::filesystem;

namespace {

TrackerShared& shared_state(platform::App& app) { return platform::state<TrackerShared>(app); }

constexpr const char* kStillLoading = "The match history is still loading. Try again in a moment.";

// The deleted-ids file's text as it stands; none when there is no such file (or it cannot be read, in
// which case adding to it fails before anything changes).
std::optional<std::string> deleted_file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Puts the deleted-ids file back as it was before a change that could not be completed.
void restore_deleted(const fs::path& path, const std::optional<std::string>& before) {
  if (before) {
    (void)platform::write_file_atomic(path, *before);
  } else {
    std::error_code ec;
    fs::remove(path, ec);
  }
}

constexpr size_t kNotFound = ~size_t{0};

// The positions in `matches` of the records `ids` names (found in `at`), in `newest_first` order.
std::vector<size_t> positions_newest_first(const std::vector<TrackedMatch>& matches, const std::vector<std::string>& ids,
                                           const std::unordered_map<std::string_view, size_t>& at) {
  std::vector<size_t> order;
  order.reserve(ids.size());
  for (const std::string& id : ids) order.push_back(at.at(id));
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (matches[a].started_at != matches[b].started_at) return matches[a].started_at > matches[b].started_at;
    return a < b;
  });
  return order;
}

// Appends the list of the records at `order`; a record whose text is not valid UTF-8 is written with
// replacement characters, as the whole-list answer writes it.
void append_records(std::string& out, const std::vector<TrackedMatch>& matches, const std::vector<size_t>& order) {
  if (append_match_list_json(out, matches, order)) return;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (size_t i : order) list.push_back(to_json_value(matches[i]));
  out += list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::vector<TrackedMatch> newest_first(std::vector<TrackedMatch> matches) {
  std::stable_sort(matches.begin(), matches.end(),
                   [](const TrackedMatch& a, const TrackedMatch& b) { return a.started_at > b.started_at; });
  return matches;
}

TrackerStatus tracker_status(platform::App& app) {
  auto& shared = shared_state(app);
  std::lock_guard<std::mutex> lock(shared.lock);
  return shared.data.status;
}

std::optional<LiveMatch> tracker_live(platform::App& app) {
  auto& shared = shared_state(app);
  std::lock_guard<std::mutex> lock(shared.lock);
  return shared.data.live;
}

std::vector<TrackedMatch> tracker_matches(platform::App& app) {
  std::vector<TrackedMatch> copy;
  {
    auto& shared = shared_state(app);
    std::lock_guard<std::mutex> lock(shared.lock);
    copy = shared.data.matches;
  }
  return newest_first(std::move(copy));
}

std::optional<std::string> tracker_matches_json(platform::App& app) {
  auto& shared = shared_state(app);
  std::lock_guard<std::mutex> lock(shared.lock);
  const std::vector<TrackedMatch>& matches = shared.data.matches;
  std::vector<size_t> order(matches.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The same order as `newest_first`: later starts first, equal starts in history order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return matches[a].started_at > matches[b].started_at; });
  std::string text;
  if (!append_match_list_json(text, matches, order)) return std::nullopt;
  return text;
}

std::string tracker_history_revision(platform::App& app) {
  auto& shared = shared_state(app);
  std::lock_guard<std::mutex> lock(shared.lock);
  return shared.data.journal.revision();
}

std::string tracker_history_changes(platform::App& app, std::string_view since) {
  auto& shared = shared_state(app);
  std::lock_guard<std::mutex> lock(shared.lock);
  const TrackerData& data = shared.data;
  const std::string revision = "{\"revision\":\"" + data.journal.revision() + "\"";
  const std::string reload = revision + ",\"reload\":true}";
  std::optional<HistoryChangeIds> changes = data.journal.changes_since(since);
  if (!changes) return reload;

  // The records asked for are found from the end: a new match is the last one, and a page that keeps
  // up asks for a few.
  std::unordered_map<std::string_view, size_t> wanted;
  for (const std::string& id : changes->added) wanted.emplace(id, kNotFound);
  for (const std::string& id : changes->updated) wanted.emplace(id, kNotFound);
  size_t missing = wanted.size();
  for (size_t i = data.matches.size(); i > 0 && missing > 0; --i) {
    auto it = wanted.find(data.matches[i - 1].match_id);
    if (it == wanted.end() || it->second != kNotFound) continue;
    it->second = i - 1;
    --missing;
  }
  // The journal names only matches memory holds; should it ever not, the page starts over.
  if (missing > 0) return reload;

  std::string out = revision + ",\"reload\":false,\"added\":";
  append_records(out, data.matches, positions_newest_first(data.matches, changes->added, wanted));
  out += ",\"updated\":";
  append_records(out, data.matches, positions_newest_first(data.matches, changes->updated, wanted));
  out += ",\"removed\":";
  out += nlohmann::json(changes->removed).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += "}";
  return out;
}

std::vector<std::string> tracker_deleted_ids(platform::App& app) {
  std::optional<fs::path> path;
  {
    auto& shared = shared_state(app);
    std::lock_guard<std::mutex> lock(shared.lock);
    path = shared.data.deleted_path;
  }
  if (!path) return {};
  const std::set<std::string> ids = load_deleted(*path);
  return {ids.begin(), ids.end()};
}

platform::Result<void> tracker_clear(platform::App& app) {
  {
    auto& shared = shared_state(app);
    std::lock_guard<std::mutex> lock(shared.lock);
    TrackerData& data = shared.data;
    if (data.history_loading) return platform::make_error(kStillLoading);
    // The file goes first: when it cannot be removed, the history must still show what is on disk.
    if (data.matches_path) {
      std::error_code ec;
      if (fs::exists(fs::status(*data.matches_path, ec))) {
        fs::remove(*data.matches_path, ec);
        if (ec) return platform::make_error(ec.message());
      }
    }
    if (data.deleted_path) {
      std::error_code ec;
      if (fs::exists(fs::status(*data.deleted_path, ec))) fs::remove(*data.deleted_path, ec);
    }
    data.matches.clear();
    data.known_ids.clear();
    data.status.matches_recorded = 0;
    data.history_needs_repair = false;  // no file, no history: nothing left to repair
    data.history_file = HistoryFileState{};
    ++data.history_revision;
    data.journal.rewritten();
  }
  emit_status(app);
  return platform::ok();
}

platform::Result<uint64_t> tracker_delete_matches(platform::App& app, const std::vector<std::string>& match_ids) {
  const std::set<std::string> ids(match_ids.begin(), match_ids.end());
  if (ids.empty()) return uint64_t{0};  // nothing to remove, whatever the history holds or is loading
  uint64_t removed = 0;
  {
    auto& shared = shared_state(app);
    std::unique_lock<std::mutex> lock(shared.lock);
    TrackerData& data = shared.data;
    if (data.history_loading) return platform::make_error(kStillLoading);
    const bool any = std::any_of(data.matches.begin(), data.matches.end(),
                                 [&](const TrackedMatch& m) { return ids.count(m.match_id) > 0; });
    if (!any) return uint64_t{0};

    // The ids are on disk before the history loses the matches: should the program stop in between, the
    // next start-up still keeps them out instead of reading them back from the game's log.
    std::optional<std::string> before;
    if (data.deleted_path) {
      before = deleted_file_text(*data.deleted_path);
      auto added = add_deleted_ids(*data.deleted_path, ids);
      if (!added) return platform::make_error(added.error());
    }
    auto keep = [&ids](const TrackedMatch& m) { return ids.count(m.match_id) == 0; };
    if (data.matches_path) {
      auto rewritten = rewrite_history(shared, lock, keep);
      if (!rewritten) {
        // The matches stay, so they must not be listed as deleted either.
        if (data.deleted_path) restore_deleted(*data.deleted_path, before);
        return platform::make_error(rewritten.error());
      }
      removed = rewritten.value();
    } else {
      removed = remove_matches(data, keep);
    }
  }
  emit_status(app);
  return removed;
}

void notify_set_match_end(platform::App& app, bool enabled) {
  NOTIFY_MATCH_END.store(enabled);
  companion::write_switch(notify_match_end_path(app), enabled);
}

}  // namespace tracker
