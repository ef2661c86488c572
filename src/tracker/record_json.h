#pragma once
// The JSON forms of the tracker's records: compact text with keys in declaration order, used for history
// lines, event payloads and command answers alike. What is left out and what is written as null:
// - TrackedMatch / TrackedGame: absent optional values are left out; present lists are written even
//   when empty.
// - TrackerStatus: every key always written, absent values as null.
// - LiveMatch: absent values left out and the four lists (library, sideboard, opponentSeen,
//   opponentBasics) left out when empty; it never holds a null.
// - LiveCardCount and DeckExport: every key always written.
// The readers are strict: a history line or a decklist argument that does not match its form exactly is
// rejected whole, never half read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "tracker/records.h"

namespace tracker {

// The records as JSON values, for callers that assemble a larger answer.
nlohmann::ordered_json to_json_value(const TrackedGame& game);
nlohmann::ordered_json to_json_value(const TrackedMatch& match);
nlohmann::ordered_json to_json_value(const TrackerStatus& status);
nlohmann::ordered_json to_json_value(const LiveCardCount& card);
nlohmann::ordered_json to_json_value(const LiveMatch& live);
nlohmann::ordered_json to_json_value(const DeckExport& deck);

// Compact text of one record. Fails only when a text field is not valid UTF-8.
platform::Result<std::string> to_json(const TrackedGame& game);
platform::Result<std::string> to_json(const TrackedMatch& match);
platform::Result<std::string> to_json(const TrackerStatus& status);
platform::Result<std::string> to_json(const LiveCardCount& card);
platform::Result<std::string> to_json(const LiveMatch& live);
platform::Result<std::string> to_json(const DeckExport& deck);
// The payload of "tracker:live" and the answer of `tracker_live`: the live match, or "null".
platform::Result<std::string> live_to_json(const std::optional<LiveMatch>& live);
// A JSON array of matches, in the given order.
platform::Result<std::string> matches_to_json(const std::vector<TrackedMatch>& matches);

// Reads one history line: exactly one JSON object, nothing after it but white space. The eight keys
// matchId, startedAt, endedAt, eventId, bestOf, myTeamId, games and result are required; an optional key
// that is missing or null is absent; unknown keys are ignored. Rejected (with a short reason): a key
// given twice anywhere in the line, a value of the wrong JSON type, a number that is negative, written
// as a float, or too wide for its field (bestOf above 255, a grpId above 32 bits), or nesting deeper
// than platform::kMaxJsonDepth.
platform::Result<TrackedMatch> read_tracked_match(std::string_view line);
// The same reader always through a whole JSON document, without the quick road that
// `read_tracked_match` takes for lines as this program writes them (history_line_quick.h).
platform::Result<TrackedMatch> read_tracked_match_document(std::string_view line);

// Reads the `decks` argument of the decklist export: an array of objects, each with the strings name,
// format and text (other keys ignored). A missing key, a wrong type or anything but an array rejects the
// whole list; the error is the reason text for the command's rejection.
platform::Result<std::vector<DeckExport>> read_deck_exports(const nlohmann::json& decks);
// The same from JSON text, which also rejects a key given twice.
platform::Result<std::vector<DeckExport>> read_deck_exports_text(std::string_view text);

}  // namespace tracker
