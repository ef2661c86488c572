/*
 * Takes finished matches into memory and the history file, then announces the new ones. Under the
 * tracker lock, record_matches splits the incoming list by `known_ids`: a known id can only enrich
 * its stored record, which leads to a whole rewrite, while a new one is appended to file and
 * memory and kept in `fresh`. Once the lock is let go, the file is reconciled, and the live state,
 * events and alerts are produced from the copies in `fresh`.
 */
#include "tracker/history_store.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "companion/toast.h"
#include "tracker/deck_tracker.h"
#include "tracker/game_facts.h"
#include "tracker/history_file.h"
#include "tracker/history_rewrite.h"
#include "tracker/history_write_errors.h"
#include "tracker/live_publisher.h"
#include "tracker/match_end_alert.h"
#include "tracker/notify_switch.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

constexpr const char* kAlertTitle = "Marrowlight";

// Raises the stored copies of each opponent card to what `incoming` saw; answers whether any grew.
bool merge_opponent_seen(TrackedMatch& stored, const TrackedMatch& incoming) {
  if (!incoming.opponent_seen || incoming.opponent_seen->empty()) return false;
  auto have = count_grp_ids(stored.opponent_seen.value_or(std::vector<uint32_t>{}));
  bool grew = false;
  // Counts are compared per card and the larger one wins, never the sum: two stored copies against
  // three incoming give three, against one they stay two. A card not stored yet starts at 0.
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

// The payload of "tracker:match": the match's record, marked when it comes from the backlog so the
// pages keep it quiet too. The record is compact JSON, so the mark goes in before its closing brace.
std::string match_event_payload(std::string record, bool from_backlog) {
  if (from_backlog && !record.empty() && record.back() == '}') {
    // {"a":1} becomes {"a":1,"fromBacklog":true}; the leading comma relies on the record having at
    // least one field.
    record.insert(record.size() - 1, ",\"fromBacklog\":true");
  }
  return record;
}

}  // namespace

void record_matches(platform::App& app, std::vector<TrackedMatch> incoming,
                    std::optional<std::string> rank_now, bool from_backlog) {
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
      // The insert both tests and claims the id, so a repeat within one batch lands here too. A
      // deleted match's id is known but has no stored record, so the search finds nothing and it
      // stays deleted.
      if (!d.known_ids.insert(m.match_id).second) {
        auto stored = std::find_if(d.matches.begin(), d.matches.end(),
                                   [&](const TrackedMatch& s) { return s.match_id == m.match_id; });
        if (stored != d.matches.end() && merge_opponent_seen(*stored, m)) {
          merged = true;
          d.journal.updated(m.match_id);
        }
        continue;
      }
      if (d.matches_path && !append_match_line(d, m)) d.history_needs_repair = true;
      d.matches.push_back(m);
      d.journal.added(m.match_id);
      std::optional<std::string> body;
      if (!from_backlog && NOTIFY_MATCH_END.load()) body = alert_body_by_month(d, d.matches.back());
      fresh.push_back({std::move(m), std::move(body)});
    }
    d.status.matches_recorded = d.matches.size();
    // A rewrite running on another thread lets the lock go between slices and may have written the
    // old copy already; the new revision makes it start again. Plain appends need no bump.
    if (merged) ++d.history_revision;
    if (merged && d.matches_path) {
      auto rewritten = rewrite_history(shared, lock);
      if (!rewritten) note_write_error("enrich rewrite", rewritten.error());
    }
  }

  // Takes the tracker lock itself, so it must come after the block above has released it.
  reconcile_persistence(app);

  for (const auto& n : fresh) {
    if (!from_backlog) {
      publish_live(app, ended_live_match(n.match, rank_now));
      schedule_clear_ended(app, n.match.match_id);
    }
    if (auto payload = to_json(n.match)) {
      (void)app.emit("tracker:match", match_event_payload(std::move(*payload), from_backlog));
    }
    if (n.alert_body) toast::show_toast(app, kAlertTitle, *n.alert_body);
  }
  emit_status(app);
}

}  // namespace tracker
