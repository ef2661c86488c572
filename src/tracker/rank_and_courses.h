#pragma once
// What the game logs about the player's rank, the deck registered for each event, and deck identity by
// contents (the fingerprint).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace tracker {

// The deck registered for one event.
struct CourseInfo {
  std::optional<std::string> deck_id;    // the summary's deck id, unchanged (may be empty text)
  std::optional<std::string> deck_name;  // trimmed; absent when absent or blank
  std::optional<std::string> deck_hash;  // fingerprint of the course's main deck, when it lists one
  bool operator==(const CourseInfo&) const = default;
};

// A deck message: the deck list and the sideboard, grpIds one entry per copy.
struct DeckMessage {
  std::vector<uint32_t> deck;
  std::vector<uint32_t> sideboard;
  bool operator==(const DeckMessage&) const = default;
};

// The rank a rank payload names, as display text ("Gold 2", "Mythic #12", "Mythic 12.3%"), or none
// when it names no class. Stores the season number in `season_ordinal` when the payload carries one,
// even without a rank.
std::optional<std::string> read_rank(const simdjson::dom::element& payload,
                                     std::optional<uint32_t>& season_ordinal);

// Appends every (event name, course) found anywhere in `value`, depth first, list elements in order and
// object members in ascending key order. The walk stops descending below `kMaxPayloadDepth` levels.
void collect_courses(const simdjson::dom::element& value,
                     std::vector<std::pair<std::string, CourseInfo>>& out);

// The first deck message found in `value` (same walk order as collect_courses), or none.
std::optional<DeckMessage> find_deck_message(const simdjson::dom::element& value);

// The first deck the rules engine asks to have submitted (`submitDeckReq` → `deck`, between the games
// of a match, written before the player boards) found in `value`, same walk, or none.
std::optional<DeckMessage> find_submitted_deck(const simdjson::dom::element& value);

// The deck of the client's own reply to that request (`payload` → `submitDeckResp` → `deck`, with the
// payload's `type` "ClientMessageType_SubmitDeckResp"): the list the player submits after sideboarding.
// None for any other client message.
std::optional<DeckMessage> read_client_submitted_deck(const simdjson::dom::element& message);

// The deck the player chose for an event, from the request of the client's `EventSetDeck` call
// (`EventName`, `Summary` → `DeckId` / `Name`, `Deck` → `MainDeck`), as the course it makes of that
// event's: read as a course summary and its main deck are. None without an event name or a summary.
std::optional<std::pair<std::string, CourseInfo>> read_deck_choice(const simdjson::dom::element& request);

// The non-negative integers of a JSON list in order, each as its lowest 32 bits; other elements and a
// value that is not a list give nothing.
std::vector<uint32_t> deck_message_ids(const simdjson::dom::element& list);

// 64-bit FNV-1a over the ascending grpIds (four little-endian bytes each), as 16 lower-case hex
// digits. Depends only on which cards and how many copies.
std::string fingerprint(const std::vector<uint32_t>& grp_ids);

// Nesting deeper than this is refused by the payload parser; walks of our own stop there too.
inline constexpr size_t kMaxPayloadDepth = 128;

}  // namespace tracker
