#include "tracker/match_json_text.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/unicode_text.h"
#include "tracker/match_fields.h"

namespace tracker {

namespace {

// A JSON string as the document dump writes it: quote, backslash and the C0 controls escaped (the five
// short forms, else \u00xx in lower-case hex), everything else, DEL and non-ASCII included, as it is.
bool put_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const size_t before = out.size();
  out.push_back('"');
  bool ascii = true;
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) ascii = false;
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  // Names and deck titles are mostly ASCII; only text with other bytes needs the full check.
  if (!ascii && !platform::is_valid_utf8(text)) {
    out.resize(before);
    return false;
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
  return true;
}

void put_number(std::string& out, uint64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void put_bool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

// Writes `"key":` then the value, with the comma before every member but the first. A field visitor of
// match_fields.h.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  void end() { out_.push_back('}'); }
  bool ok() const { return ok_; }

  void unsigned_int(const char* key, uint64_t v) {
    this->key(key);
    put_number(out_, v);
  }
  void text(const char* key, const std::string& v) {
    this->key(key);
    ok_ = put_text(out_, v) && ok_;
  }
  void optional_text(const char* key, const std::optional<std::string>& v) {
    if (v) text(key, *v);
  }
  template <class T>
  void optional_unsigned(const char* key, const std::optional<T>& v) {
    if (v) unsigned_int(key, *v);
  }
  void optional_boolean(const char* key, const std::optional<bool>& v) {
    if (!v) return;
    this->key(key);
    put_bool(out_, *v);
  }
  void optional_grp_ids(const char* key, const std::optional<std::vector<uint32_t>>& v) {
    if (!v) return;
    this->key(key);
    out_.push_back('[');
    for (size_t i = 0; i < v->size(); ++i) {
      if (i > 0) out_.push_back(',');
      put_number(out_, (*v)[i]);
    }
    out_.push_back(']');
  }
  void optional_texts(const char* key, const std::optional<std::vector<std::string>>& v) {
    if (!v) return;
    this->key(key);
    out_.push_back('[');
    for (size_t i = 0; i < v->size(); ++i) {
      if (i > 0) out_.push_back(',');
      ok_ = put_text(out_, (*v)[i]) && ok_;
    }
    out_.push_back(']');
  }
  // Opens the member `key`, for a value its caller writes.
  void key(const char* key) {
    if (members_++ > 0) out_.push_back(',');
    out_.push_back('"');
    out_.append(key);
    out_.append("\":");
  }
  void fail() { ok_ = false; }

 private:
  std::string& out_;
  size_t members_ = 0;
  bool ok_ = true;
};

bool put_game(std::string& out, const TrackedGame& g) {
  ObjectWriter w(out);
  visit_game_fields(w, g);
  w.end();
  return w.ok();
}

}  // namespace

bool append_match_json(std::string& out, const TrackedMatch& m) {
  const size_t before = out.size();
  ObjectWriter w(out);
  visit_fields_before_games(w, m);
  w.key("games");
  out.push_back('[');
  for (size_t i = 0; i < m.games.size(); ++i) {
    if (i > 0) out.push_back(',');
    if (!put_game(out, m.games[i])) w.fail();
  }
  out.push_back(']');
  visit_fields_after_games(w, m);
  w.end();
  if (w.ok()) return true;
  out.resize(before);
  return false;
}

bool append_match_list_json(std::string& out, const std::vector<TrackedMatch>& matches,
                            const std::vector<size_t>& order) {
  const size_t before = out.size();
  // Records of real histories are about a kilobyte each; one allocation instead of a dozen copies.
  out.reserve(before + 2 + order.size() * 1152);
  out.push_back('[');
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) out.push_back(',');
    if (!append_match_json(out, matches[order[i]])) {
      out.resize(before);
      return false;
    }
  }
  out.push_back(']');
  return true;
}

}  // namespace tracker
