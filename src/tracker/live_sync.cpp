/*
 * Projects the parser's state onto the shared tracker data, along one path for the status values
 * and one for the live match. Both change or inspect the shared data under `shared.lock` and
 * publish after releasing it, because `emit_status` and `publish_live` take that non-recursive
 * mutex themselves. The live path rebuilds the whole match from the parser at each call and leaves
 * it to `publish_live` to drop a result equal to the stored one.
 */
#include "tracker/live_sync.h"

#include <mutex>
#include <tuple>
#include <utility>

#include "platform/app.h"
#include "tracker/deck_tracker.h"
#include "tracker/game_facts.h"
#include "tracker/live_publisher.h"
#include "tracker/log_parser.h"
#include "tracker/match_assembly.h"
#include "tracker/tracker_shared.h"

namespace tracker {

void sync_status(platform::App& app, const LogParser& parser, bool log_found) {
  auto& shared = platform::state<TrackerShared>(app);
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(shared.lock);
    TrackerStatus& status = shared.data.status;
    // Fields not assigned below stay equal in both copies, so they cannot trigger an event.
    TrackerStatus before = status;
    status.log_found = log_found;
    status.detailed_logs = parser.detailed_logs;
    status.last_event_at = parser.last_event_ms;
    status.parse_errors = parser.parse_errors;
    status.local_player = parser.local_player;
    status.backfill_done = true;
    // logPath and matchesRecorded are not touched here; their writers send the status themselves.
    changed = status != before;
  }
  if (changed) emit_status(app);
}

std::optional<LiveMatch> build_playing_live(const LogParser& parser, uint64_t now_ms) {
  if (!parser.current_match_id) return std::nullopt;
  // A current id without a pending entry counts as no match in play.
  auto it = parser.pending.find(*parser.current_match_id);
  if (it == parser.pending.end()) return std::nullopt;
  const PendingMatch& pending = it->second;

  LiveMatch live;
  live.match_id = *parser.current_match_id;
  live.phase = "playing";
  live.started_at = pending.started_at != 0 ? pending.started_at : now_ms;
  live.event_id = pending.event_id.empty() ? "Unknown" : pending.event_id;
  // Reads the event id after its fallback, so a match without one is looked up as "Unknown".
  live.best_of = best_of_for_event(live.event_id);
  live.opponent_name = pending.opponent_name;
  live.opponent_platform = pending.opponent_platform;
  live.my_player_name = pending.my_name;
  live.my_rank = pending.rank_at_start;
  live.rank_now = parser.current_rank;
  live.deck_name = pending.deck_name;
  live.deck_id = pending.deck_id;
  live.deck_hash = pending.deck_hash;
  std::tie(live.library, live.library_total) = parser.deck_tracker.snapshot();
  std::tie(live.sideboard, live.sideboard_total) = sideboard_snapshot(parser.sideboard);
  live.opponent_seen = expanded_grp_ids(pending.opponent_seen);
  live.opponent_basics.assign(pending.opponent_basics.begin(), pending.opponent_basics.end());
  live.turn = pending.turn;
  // The latest entry wins; the check is needed because `back()` on an empty container is
  // undefined.
  if (!pending.on_play.empty()) live.on_play = pending.on_play.back();
  if (!pending.mulligans.empty()) live.mulligans = pending.mulligans.back();
  return live;
}

void sync_live(platform::App& app, const LogParser& parser) {
  if (auto live = build_playing_live(parser, app.clock().now_unix_ms())) {
    publish_live(app, live);
    return;
  }
  // Without this return, an unknown rank would overwrite the one stored in the ended match.
  if (!parser.current_rank) return;
  // No match in play: the rank the game reports after a match end belongs to the ended live match.
  std::optional<LiveMatch> updated;
  {
    auto& shared = platform::state<TrackerShared>(app);
    std::lock_guard<std::mutex> lock(shared.lock);
    const auto& stored = shared.data.live;
    if (stored && stored->phase == "ended" && stored->rank_now != parser.current_rank) {
      // The change goes into a copy: edited in place, the stored match would already equal the
      // argument and `publish_live` would send nothing.
      updated = *stored;
      updated->rank_now = parser.current_rank;
    }
  }
  if (updated) publish_live(app, updated);
}

}  // namespace tracker
