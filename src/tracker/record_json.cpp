/*
 * Turns the tracker's records into JSON and reads matches and decklists back from it. For a match
 * or a game, the visitors of match_fields.h walk the fields and call either DocumentWriter or
 * FieldReader, so writing and reading share one list of keys. Matches have a direct text writer
 * and a quick line reader that are tried first; the JSON document is the fallback for both and
 * supplies the error text. The other records are built key by key, and their text comes from
 * dumping that document. Readers look keys up by name, so the order of keys in the input does not
 * matter.
 */
#include "tracker/record_json.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/json.h"
#include "tracker/history_line_quick.h"
#include "tracker/match_fields.h"
#include "tracker/match_json_text.h"

namespace tracker {
namespace {

using OJ = nlohmann::ordered_json;

// For records whose keys must always appear: an absent value becomes JSON null, while a present
// false or 0 is still written as itself.
template <class T>
OJ optional_or_null(const std::optional<T>& v) {
  return v ? OJ(*v) : OJ(nullptr);
}

// Leaves the object untouched when the value is absent. Only presence counts, so an optional list
// that is present but empty is written as [].
template <class T>
void put_optional(OJ& j, const char* key, const std::optional<T>& v) {
  if (v) j[key] = *v;
}

OJ card_list(const std::vector<LiveCardCount>& cards) {
  OJ a = OJ::array();
  for (const auto& c : cards) a.push_back(to_json_value(c));
  return a;
}

// Puts the fields of a record into a JSON document, absent optional fields left out. A field visitor
// of match_fields.h.
class DocumentWriter {
 public:
  // Holds a reference, so the object must outlive the writer. The method names and arguments
  // mirror FieldReader's because the same visitors call both; a new kind of field needs a method
  // in each.
  explicit DocumentWriter(OJ& object) : object_(object) {}

  void text(const char* key, const std::string& v) { object_[key] = v; }
  template <class T>
  void unsigned_int(const char* key, T v) {
    // One stored type for every field width; a bestOf of 3 held in a uint8_t is written as the
    // number 3.
    object_[key] = static_cast<uint64_t>(v);
  }
  void optional_text(const char* key, const std::optional<std::string>& v) { put_optional(object_, key, v); }
  template <class T>
  void optional_unsigned(const char* key, const std::optional<T>& v) {
    put_optional(object_, key, v);
  }
  void optional_boolean(const char* key, const std::optional<bool>& v) { put_optional(object_, key, v); }
  void optional_grp_ids(const char* key, const std::optional<std::vector<uint32_t>>& v) {
    put_optional(object_, key, v);
  }
  void optional_texts(const char* key, const std::optional<std::vector<std::string>>& v) {
    put_optional(object_, key, v);
  }

 private:
  OJ& object_;
};

template <class Record>
platform::Result<std::string> dump_record(const Record& r) {
  return platform::dump_compact(to_json_value(r));
}

// Reads the fields of one JSON object. The first refusal is kept in `error` and every later read fails
// too, so a reader can chain its fields and test once at the end.
template <class J>
class FieldReader {
 public:
  // The object is held by reference and must outlive the reader, as must any pointer that
  // required() or optional() returns. The context is put in front of every error text.
  FieldReader(const J& object, std::string context) : object_(object), context_(std::move(context)) {}

  // An empty error text means no refusal yet, so every refusal must carry some text; both places
  // that set it include the key.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void text(const char* key, std::string& out) {
    if (const J* v = required(key)) take_text(key, *v, out);
  }
  void optional_text(const char* key, std::optional<std::string>& out) {
    // emplace() runs before the type is checked, so after a refusal the field may hold an empty
    // string. Callers must drop the whole record when ok() is false.
    if (const J* v = optional(key)) take_text(key, *v, out.emplace());
  }

  template <class T>
  void unsigned_int(const char* key, T& out) {
    if (const J* v = required(key)) take_unsigned(key, *v, out);
  }
  template <class T>
  void optional_unsigned(const char* key, std::optional<T>& out) {
    if (const J* v = optional(key)) take_unsigned(key, *v, out.emplace());
  }

  void optional_boolean(const char* key, std::optional<bool>& out) {
    const J* v = optional(key);
    if (!v) return;
    // The condition asks whether the value was a boolean at all, not whether it was true, so a
    // false is stored too.
    if (auto b = platform::json_bool(*v)) {
      out = *b;
    } else {
      refuse(key, "expected true or false");
    }
  }

  void optional_grp_ids(const char* key, std::optional<std::vector<uint32_t>>& out) {
    const J* v = optional(key);
    if (!v) return;
    if (!v->is_array()) return refuse(key, "expected an array");
    auto& list = out.emplace();
    list.reserve(v->size());
    for (const auto& e : *v) {
      // The limit makes the cast below lossless: 4294967295 is accepted, 4294967296 is refused.
      auto n = platform::json_unsigned(e, UINT32_MAX);
      // The entries read so far stay in the list; that does no harm because the refusal makes the
      // caller discard the record.
      if (!n) return refuse(key, "expected unsigned 32-bit integers");
      list.push_back(static_cast<uint32_t>(*n));
    }
  }

  void optional_texts(const char* key, std::optional<std::vector<std::string>>& out) {
    const J* v = optional(key);
    if (!v) return;
    if (!v->is_array()) return refuse(key, "expected an array");
    auto& list = out.emplace();
    list.reserve(v->size());
    for (const auto& e : *v) {
      if (!e.is_string()) return refuse(key, "expected strings");
      list.push_back(e.template get<std::string>());
    }
  }

  // The value of a required key, or null after booking the refusal.
  const J* required(const char* key) {
    // After the first refusal no key is looked up any more, so a later missing key cannot replace
    // the first error.
    if (!ok()) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end()) {
      error_ = context_ + "missing key `" + key + "`";
      return nullptr;
    }
    // Null counts as present here, unlike in optional(); the caller's type check then refuses it
    // as a wrong type.
    return &*it;
  }

  // The value of an optional key; null when it is missing or JSON null (both mean absent).
  const J* optional(const char* key) {
    if (!ok()) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  void refuse(const char* key, const std::string& why) {
    // Only the first refusal is kept. A number as the name of the second decklist gives "decklist
    // 1: `name`: expected a string".
    if (ok()) error_ = context_ + "`" + key + "`: " + why;
  }

 private:
  void take_text(const char* key, const J& v, std::string& out) {
    if (v.is_string()) {
      out = v.template get<std::string>();
    } else {
      refuse(key, "expected a string");
    }
  }

  template <class T>
  void take_unsigned(const char* key, const J& v, T& out) {
    // The limit follows the type of the field: a uint8_t takes up to 255, so 256 is refused
    // instead of wrapping to 0 in the cast.
    constexpr uint64_t kMax = std::numeric_limits<T>::max();
    if (auto n = platform::json_unsigned(v, kMax)) {
      out = static_cast<T>(*n);
    } else {
      refuse(key, "expected an unsigned integer up to " + std::to_string(kMax));
    }
  }

  const J& object_;
  std::string context_;
  std::string error_;
};

// The index only serves the error text, so a refusal names the game it came from, counted from 0.
platform::Result<TrackedGame> read_game(const OJ& value, size_t index) {
  std::string context = "`games`[" + std::to_string(index) + "]: ";
  if (!value.is_object()) return platform::make_error(context + "expected an object");
  TrackedGame g;
  FieldReader<OJ> r(value, context);
  visit_game_fields(r, g);
  if (!r.ok()) return platform::make_error(r.error());
  return g;
}

// A template because the two callers bring different JSON types: a value already parsed, and the
// result of the unordered parser. The first bad decklist ends the reading and the list built so
// far is dropped.
template <class J>
platform::Result<std::vector<DeckExport>> read_decks(const J& decks) {
  if (!decks.is_array()) return platform::make_error("expected an array of decklists");
  std::vector<DeckExport> out;
  out.reserve(decks.size());
  size_t index = 0;
  for (const auto& d : decks) {
    std::string context = "decklist " + std::to_string(index++) + ": ";
    if (!d.is_object()) return platform::make_error(context + "expected an object");
    DeckExport deck;
    FieldReader<J> r(d, context);
    r.text("name", deck.name);
    r.text("format", deck.format);
    r.text("text", deck.text);
    // One test covers the three reads above, since each does nothing after a refusal.
    if (!r.ok()) return platform::make_error(r.error());
    out.push_back(std::move(deck));
  }
  return out;
}

}  // namespace

OJ to_json_value(const TrackedGame& g) {
  OJ j = OJ::object();
  DocumentWriter w(j);
  visit_game_fields(w, g);
  return j;
}

// The ordered document keeps keys in the order they are inserted. The games are therefore added
// between the two visitor halves; moving that step would change the key order of the text.
OJ to_json_value(const TrackedMatch& m) {
  OJ j = OJ::object();
  DocumentWriter w(j);
  visit_fields_before_games(w, m);
  OJ games = OJ::array();
  for (const auto& g : m.games) games.push_back(to_json_value(g));
  j["games"] = std::move(games);
  visit_fields_after_games(w, m);
  return j;
}

// Every key is assigned unconditionally, with optional_or_null for the values that may be absent,
// so a consumer can rely on the full set of keys.
OJ to_json_value(const TrackerStatus& s) {
  OJ j = OJ::object();
  j["logPath"] = s.log_path;
  j["logFound"] = s.log_found;
  j["detailedLogs"] = optional_or_null(s.detailed_logs);
  j["lastEventAt"] = optional_or_null(s.last_event_at);
  j["matchesRecorded"] = s.matches_recorded;
  j["parseErrors"] = s.parse_errors;
  j["localPlayer"] = optional_or_null(s.local_player);
  j["backfillDone"] = s.backfill_done;
  return j;
}

OJ to_json_value(const LiveCardCount& c) {
  OJ j = OJ::object();
  j["grpId"] = c.grp_id;
  j["remaining"] = c.remaining;
  j["total"] = c.total;
  return j;
}

OJ to_json_value(const LiveMatch& l) {
  OJ j = OJ::object();
  j["matchId"] = l.match_id;
  j["phase"] = l.phase;
  j["startedAt"] = l.started_at;
  j["eventId"] = l.event_id;
  j["bestOf"] = static_cast<unsigned>(l.best_of);
  put_optional(j, "opponentName", l.opponent_name);
  put_optional(j, "opponentPlatform", l.opponent_platform);
  put_optional(j, "myPlayerName", l.my_player_name);
  put_optional(j, "myRank", l.my_rank);
  put_optional(j, "rankNow", l.rank_now);
  put_optional(j, "deckName", l.deck_name);
  put_optional(j, "deckId", l.deck_id);
  put_optional(j, "deckHash", l.deck_hash);
  put_optional(j, "result", l.result);
  // The list and its total are decided separately: an empty library is left out while libraryTotal
  // is still written if it is present.
  if (!l.library.empty()) j["library"] = card_list(l.library);
  put_optional(j, "libraryTotal", l.library_total);
  if (!l.sideboard.empty()) j["sideboard"] = card_list(l.sideboard);
  put_optional(j, "sideboardTotal", l.sideboard_total);
  if (!l.opponent_seen.empty()) j["opponentSeen"] = l.opponent_seen;
  if (!l.opponent_basics.empty()) j["opponentBasics"] = l.opponent_basics;
  put_optional(j, "turn", l.turn);
  put_optional(j, "onPlay", l.on_play);
  put_optional(j, "mulligans", l.mulligans);
  return j;
}

OJ to_json_value(const DeckExport& d) {
  OJ j = OJ::object();
  j["name"] = d.name;
  j["format"] = d.format;
  j["text"] = d.text;
  return j;
}

platform::Result<std::string> to_json(const TrackedGame& r) { return dump_record(r); }
platform::Result<std::string> to_json(const TrackedMatch& r) {
  std::string text;
  // If the direct writer gives up, its text is abandoned and the record is dumped afresh through
  // the document, whose result stands whether it succeeds or fails.
  if (append_match_json(text, r)) return text;
  return dump_record(r);  // for the document's own error text
}
platform::Result<std::string> to_json(const TrackerStatus& r) { return dump_record(r); }
platform::Result<std::string> to_json(const LiveCardCount& r) { return dump_record(r); }
platform::Result<std::string> to_json(const LiveMatch& r) { return dump_record(r); }
platform::Result<std::string> to_json(const DeckExport& r) { return dump_record(r); }

platform::Result<std::string> live_to_json(const std::optional<LiveMatch>& live) {
  // No live match is a successful answer with the JSON text null, not an error.
  if (!live) return std::string("null");
  return to_json(*live);
}

platform::Result<std::string> matches_to_json(const std::vector<TrackedMatch>& matches) {
  // The list writer takes the indexes of the matches to write. The identity order, 0, 1, 2 for
  // three matches, keeps them as given.
  std::vector<size_t> order(matches.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::string text;
  if (append_match_list_json(text, matches, order)) return text;
  OJ a = OJ::array();
  for (const auto& m : matches) a.push_back(to_json_value(m));
  return platform::dump_compact(a);
}

platform::Result<TrackedMatch> read_tracked_match(std::string_view line) {
  // Lines as this program writes them take the quick road; the document reader decides the rest and
  // words every refusal.
  if (auto quick = read_tracked_match_quickly(line)) return std::move(*quick);
  return read_tracked_match_document(line);
}

platform::Result<TrackedMatch> read_tracked_match_document(std::string_view line) {
  auto parsed = platform::parse_json_strict(line);
  if (!parsed) return platform::make_error(parsed.error());
  // A reference into the parse result, which must stay alive until the last field is read, because
  // the reader points into it.
  const OJ& j = *parsed;
  if (!j.is_object()) return platform::make_error("expected a JSON object");

  TrackedMatch m;
  FieldReader<OJ> r(j, "");
  visit_fields_before_games(r, m);
  // Null when games is missing or an earlier field was refused. Either way the games are skipped
  // and the check at the end reports the first error.
  if (const OJ* games = r.required("games")) {
    if (!games->is_array()) {
      r.refuse("games", "expected an array");
    } else {
      m.games.reserve(games->size());
      for (size_t i = 0; i < games->size(); ++i) {
        auto g = read_game((*games)[i], i);
        // Returning at once keeps the first error: required() gave a value, so the reader itself
        // had refused nothing up to here.
        if (!g) return platform::make_error(g.error());
        m.games.push_back(std::move(*g));
      }
    }
  }
  visit_fields_after_games(r, m);
  if (!r.ok()) return platform::make_error(r.error());
  return m;
}

// Works on a value parsed elsewhere, where each key exists once; a repeated key can only be
// detected by the text version below.
platform::Result<std::vector<DeckExport>> read_deck_exports(const nlohmann::json& decks) {
  return read_decks(decks);
}

platform::Result<std::vector<DeckExport>> read_deck_exports_text(std::string_view text) {
  auto parsed = platform::parse_json_strict_unordered(text);
  if (!parsed) return platform::make_error(parsed.error());
  return read_decks(*parsed);
}

}  // namespace tracker
