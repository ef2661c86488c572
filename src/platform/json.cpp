#include "platform/json.h"

#include <exception>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {
namespace {

template <class J>
constexpr bool kOrderedObjects =
    std::is_same_v<typename J::object_t, nlohmann::ordered_map<std::string, J>>;

// Builds the value from parser events. nlohmann's own builder keeps the last of two equal keys and
// follows any depth; this one stops the parse at the first duplicate or at the depth limit. The parser
// itself keeps its state on the heap, so deep input costs no stack before the limit stops it.
template <class J>
class StrictBuilder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  explicit StrictBuilder(size_t max_depth) : max_depth_(max_depth) {}

  bool null() { return put(J(nullptr)); }
  bool boolean(bool v) { return put(J(v)); }
  bool number_integer(number_integer_t v) { return put(J(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(J(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(J(v)); }
  bool string(string_t& v) { return put(J(std::move(v))); }
  bool binary(binary_t&) { return fail("binary value"); }

  bool start_object(std::size_t) { return open(J::object()); }
  bool key(string_t& k) {
    Frame& f = frames_.back();
    if (!f.keys.insert(k).second) return fail("duplicate key \"" + k + "\"");
    f.pending_key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(J::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    if (error_.empty()) error_ = std::string(ex.what()) + " (byte " + std::to_string(position) + ")";
    return false;
  }

  J take() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    J value;
    std::unordered_set<std::string> keys;  // objects only: keys seen so far
    std::string pending_key;               // objects only: the key of the next value
  };

  bool fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  bool open(J container) {
    if (frames_.size() >= max_depth_) return fail("nesting deeper than " + std::to_string(max_depth_));
    frames_.push_back(Frame{std::move(container), {}, {}});
    return true;
  }

  bool close() {
    J done = std::move(frames_.back().value);
    frames_.pop_back();
    return put(std::move(done));
  }

  bool put(J v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& f = frames_.back();
    if (f.value.is_array()) {
      f.value.template get_ref<typename J::array_t&>().push_back(std::move(v));
    } else {
      auto& obj = f.value.template get_ref<typename J::object_t&>();
      if constexpr (kOrderedObjects<J>) {
        // The key is known to be new, so skip the ordered map's linear search for it.
        using Base = typename J::object_t::Container;
        static_cast<Base&>(obj).emplace_back(std::move(f.pending_key), std::move(v));
      } else {
        obj.emplace(std::move(f.pending_key), std::move(v));
      }
    }
    return true;
  }

  size_t max_depth_;
  std::vector<Frame> frames_;
  J root_;
  std::string error_;
};

template <class J>
Result<J> parse_strict(std::string_view text, size_t max_depth) {
  StrictBuilder<J> builder(max_depth);
  bool ok = false;
  try {
    ok = J::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
  if (!ok) return make_error(builder.error().empty() ? "invalid JSON" : builder.error());
  return builder.take();
}

template <class J>
Result<std::string> dump(const J& value) {
  try {
    return value.dump();
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

}  // namespace

Result<nlohmann::ordered_json> parse_json_strict(std::string_view text, size_t max_depth) {
  return parse_strict<nlohmann::ordered_json>(text, max_depth);
}

Result<nlohmann::json> parse_json_strict_unordered(std::string_view text, size_t max_depth) {
  return parse_strict<nlohmann::json>(text, max_depth);
}

Result<std::string> dump_compact(const nlohmann::ordered_json& value) { return dump(value); }
Result<std::string> dump_compact(const nlohmann::json& value) { return dump(value); }

}  // namespace platform
