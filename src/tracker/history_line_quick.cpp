#include "tracker/history_line_quick.h"

#include <simdjson.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tracker/match_fields.h"

namespace tracker {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Records nest three levels (the match, its games, one game); unknown keys may add a little.
constexpr size_t kDepth = 6;
// Keys of one object compared pairwise for repeats; records have about twenty.
constexpr size_t kKeys = 40;
// Longer lines are rare (a record is about a kilobyte) and would keep the parser's buffers large.
constexpr size_t kLongLine = 64 * 1024;

// Whether no object in `e` has a key twice and nothing nests deeper than `depth` more levels.
bool clean(element e, size_t depth) {
  if (e.type() == element_type::ARRAY) {
    if (depth == 0) return false;
    const simdjson::dom::array items = e.get_array().value_unsafe();
    for (element item : items) {
      if (!clean(item, depth - 1)) return false;
    }
    return true;
  }
  if (e.type() != element_type::OBJECT) return true;
  if (depth == 0) return false;
  std::string_view keys[kKeys];
  size_t n = 0;
  const object fields = e.get_object().value_unsafe();
  for (auto field : fields) {
    if (n == kKeys) return false;
    for (size_t i = 0; i < n; ++i) {
      if (keys[i] == field.key) return false;
    }
    keys[n++] = field.key;
    if (!clean(field.value, depth - 1)) return false;
  }
  return true;
}

// Reads the fields of one object; the first value it cannot take makes `ok` false for good.
class Fields {
 public:
  explicit Fields(object o) : object_(o) {}
  bool ok() const { return ok_; }

  void text(const char* key, std::string& out) {
    element v;
    if (!required(key, v) || !take_text(v, out)) ok_ = false;
  }
  void optional_text(const char* key, std::optional<std::string>& out) {
    element v;
    if (optional(key, v) && !take_text(v, out.emplace())) ok_ = false;
  }
  template <class T>
  void unsigned_int(const char* key, T& out) {
    element v;
    if (!required(key, v) || !take_unsigned(v, out)) ok_ = false;
  }
  template <class T>
  void optional_unsigned(const char* key, std::optional<T>& out) {
    element v;
    if (optional(key, v) && !take_unsigned(v, out.emplace())) ok_ = false;
  }
  void optional_boolean(const char* key, std::optional<bool>& out) {
    element v;
    if (!optional(key, v)) return;
    if (v.type() != element_type::BOOL) {
      ok_ = false;
      return;
    }
    out = v.get_bool().value_unsafe();
  }
  void optional_grp_ids(const char* key, std::optional<std::vector<uint32_t>>& out) {
    element v;
    if (!optional(key, v)) return;
    if (v.type() != element_type::ARRAY) {
      ok_ = false;
      return;
    }
    const simdjson::dom::array array = v.get_array().value_unsafe();
    auto& list = out.emplace();
    list.reserve(array.size());
    for (element item : array) {
      uint32_t id = 0;
      if (!take_unsigned(item, id)) {
        ok_ = false;
        return;
      }
      list.push_back(id);
    }
  }
  void optional_texts(const char* key, std::optional<std::vector<std::string>>& out) {
    element v;
    if (!optional(key, v)) return;
    if (v.type() != element_type::ARRAY) {
      ok_ = false;
      return;
    }
    auto& list = out.emplace();
    const simdjson::dom::array items = v.get_array().value_unsafe();
    for (element item : items) {
      if (!take_text(item, list.emplace_back())) {
        ok_ = false;
        return;
      }
    }
  }
  // The value of a required key (null is a value here, which no field takes).
  bool required(const char* key, element& out) {
    if (!ok_) return false;
    if (object_.at_key(key).get(out) == simdjson::SUCCESS) return true;
    ok_ = false;
    return false;
  }

 private:
  // The value of an optional key; false when missing or null, which both mean absent.
  bool optional(const char* key, element& out) {
    if (!ok_) return false;
    return object_.at_key(key).get(out) == simdjson::SUCCESS && !out.is_null();
  }

  static bool take_text(element v, std::string& out) {
    std::string_view text;
    if (v.get_string().get(text) != simdjson::SUCCESS) return false;
    out.assign(text);
    return true;
  }

  // Integer tokens from 0 to the field's width; a float token such as 3.0 is not taken.
  template <class T>
  static bool take_unsigned(element v, T& out) {
    uint64_t n = 0;
    if (v.type() == element_type::UINT64) {
      n = v.get_uint64().value_unsafe();
    } else if (v.type() == element_type::INT64) {
      const int64_t s = v.get_int64().value_unsafe();
      if (s < 0) return false;
      n = static_cast<uint64_t>(s);
    } else {
      return false;
    }
    if (n > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(n);
    return true;
  }

  object object_;
  bool ok_ = true;
};

bool read_game(element value, TrackedGame& g) {
  if (value.type() != element_type::OBJECT) return false;
  Fields r(value.get_object().value_unsafe());
  visit_game_fields(r, g);
  return r.ok();
}

}  // namespace

std::optional<TrackedMatch> read_tracked_match_quickly(std::string_view line) {
  if (line.empty() || line.front() != '{' || line.size() > kLongLine) return std::nullopt;
  // Escapes of code points (and the surrogate rules that come with them) are left to the full reader.
  if (line.find("\\u") != std::string_view::npos) return std::nullopt;
  thread_local simdjson::dom::parser parser;
  element root;
  if (parser.parse(line.data(), line.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
  if (root.type() != element_type::OBJECT || !clean(root, kDepth)) return std::nullopt;

  TrackedMatch m;
  Fields r(root.get_object().value_unsafe());
  visit_fields_before_games(r, m);
  element games;
  if (r.required("games", games)) {
    if (games.type() != element_type::ARRAY) return std::nullopt;
    const simdjson::dom::array list = games.get_array().value_unsafe();
    m.games.reserve(list.size());
    for (element g : list) {
      if (!read_game(g, m.games.emplace_back())) return std::nullopt;
    }
  }
  visit_fields_after_games(r, m);
  if (!r.ok()) return std::nullopt;
  return m;
}

}  // namespace tracker
