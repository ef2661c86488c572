#pragma once
// The match in play or just ended, as the tracker publishes it ("tracker:live") and the overlay follows
// it. It is defined here, below the tracker, so that the overlay takes it without reaching up; the
// tracker's records (tracker/records.h) name it tracker::LiveMatch. Field order is the key order of its
// JSON form (tracker/record_json.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace companion {

// One card of a live library or sideboard list.
struct LiveCardCount {
  uint32_t grp_id = 0;     // "grpId"
  uint32_t remaining = 0;  // "remaining"
  uint32_t total = 0;      // "total"
  bool operator==(const LiveCardCount&) const = default;
};

// The match in play or just ended. Absent values and empty lists are left out of its JSON.
struct LiveMatch {
  std::string match_id;                          // "matchId"
  std::string phase;                             // "phase": playing, ended
  uint64_t started_at = 0;                       // "startedAt"
  std::string event_id;                          // "eventId"
  uint8_t best_of = 1;                           // "bestOf"
  std::optional<std::string> opponent_name;      // "opponentName"
  std::optional<std::string> opponent_platform;  // "opponentPlatform"
  std::optional<std::string> my_player_name;     // "myPlayerName"
  std::optional<std::string> my_rank;            // "myRank"
  std::optional<std::string> rank_now;           // "rankNow"
  std::optional<std::string> deck_name;          // "deckName"
  std::optional<std::string> deck_id;            // "deckId"
  std::optional<std::string> deck_hash;          // "deckHash"
  std::optional<std::string> result;             // "result"
  std::vector<LiveCardCount> library;            // "library"
  std::optional<uint32_t> library_total;         // "libraryTotal"
  std::vector<LiveCardCount> sideboard;          // "sideboard"
  std::optional<uint32_t> sideboard_total;       // "sideboardTotal"
  std::vector<uint32_t> opponent_seen;           // "opponentSeen"
  std::vector<std::string> opponent_basics;      // "opponentBasics"
  std::optional<uint32_t> turn;                  // "turn"
  std::optional<bool> on_play;                   // "onPlay"
  std::optional<uint32_t> mulligans;             // "mulligans"
  bool operator==(const LiveMatch&) const = default;
};

}  // namespace companion
