#pragma once
// The records the match tracker hands across its boundaries: history lines, event payloads and command
// answers. Field order is declaration order, which is also the key order of their JSON form
// (record_json.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "companion/live_match.h"

namespace tracker {

// One game of a match; every field optional.
struct TrackedGame {
  std::optional<uint32_t> winning_team_id;   // "winningTeamId"
  std::optional<std::string> reason;         // "reason"
  std::optional<bool> on_play;               // "onPlay"
  std::optional<uint32_t> mulligans;         // "mulligans"
  std::optional<uint32_t> first_land_turn;   // "firstLandTurn"
  bool operator==(const TrackedGame&) const = default;
};

// One finished match: a line of "tracker-matches.jsonl", the payload of "tracker:match".
struct TrackedMatch {
  std::string match_id;                            // "matchId"
  uint64_t started_at = 0;                         // "startedAt"
  uint64_t ended_at = 0;                           // "endedAt"
  std::string event_id;                            // "eventId"
  uint8_t best_of = 1;                             // "bestOf"
  std::optional<std::string> opponent_name;        // "opponentName"
  std::optional<std::string> opponent_platform;    // "opponentPlatform"
  uint32_t my_team_id = 0;                         // "myTeamId"
  std::optional<std::string> my_player_name;       // "myPlayerName"
  std::vector<TrackedGame> games;                  // "games"
  std::string result;                              // "result": win, loss, draw, unknown
  std::optional<std::string> result_reason;        // "resultReason"
  std::optional<std::string> deck_name;            // "deckName"
  std::optional<std::string> deck_id;              // "deckId"
  std::optional<std::string> deck_hash;            // "deckHash"
  std::optional<std::string> my_rank;              // "myRank"
  std::optional<std::vector<uint32_t>> deck_main;  // "deckMain"
  std::optional<std::vector<uint32_t>> deck_side;  // "deckSide"
  std::optional<uint32_t> season_ordinal;          // "seasonOrdinal"
  std::optional<std::vector<uint32_t>> opponent_seen;     // "opponentSeen", ascending, one per copy
  std::optional<std::vector<std::string>> opponent_basics;  // "opponentBasics", ascending
  bool operator==(const TrackedMatch&) const = default;
};

// The tracker's health. Every key is always written; absent values as null.
struct TrackerStatus {
  std::string log_path;                     // "logPath"
  bool log_found = false;                   // "logFound"
  std::optional<bool> detailed_logs;        // "detailedLogs"
  std::optional<uint64_t> last_event_at;    // "lastEventAt"
  uint64_t matches_recorded = 0;            // "matchesRecorded"
  uint64_t parse_errors = 0;                // "parseErrors"
  std::optional<std::string> local_player;  // "localPlayer"
  bool backfill_done = false;               // "backfillDone"
  bool operator==(const TrackerStatus&) const = default;
};

// The match in play and its card counts are defined with the overlay that follows them.
using companion::LiveCardCount;
using companion::LiveMatch;

// A decklist handed in by the web interface for export.
struct DeckExport {
  std::string name;
  std::string format;
  std::string text;
  bool operator==(const DeckExport&) const = default;
};

}  // namespace tracker
