#pragma once
// JSON helpers shared by all native code: the compact writer (no blanks, keys in declaration order, the
// standard escapes, UTF-8 written as is) and a strict reader for text that comes back from files or pages.
// The strict reader refuses what nlohmann's own parser would quietly accept: a key given twice in one
// object (nlohmann keeps the last), and nesting deeper than a fixed limit (deep nesting would otherwise
// cost stack in every recursive consumer). Numbers keep their kind: a token written with a fraction or
// an exponent is a float, never an integer; non-negative integers are unsigned, negative ones signed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace platform {

// Objects and arrays nested deeper than this are a parse failure. Every record the program reads is a
// few levels deep.
constexpr size_t kMaxJsonDepth = 64;

// Parses `text` as exactly one JSON value followed by nothing but white space. Fails (with a short reason
// naming the byte offset where it can) on a syntax error, invalid UTF-8 inside a string, a duplicate key,
// or nesting deeper than `max_depth`. Never throws.
Result<nlohmann::ordered_json> parse_json_strict(std::string_view text, size_t max_depth = kMaxJsonDepth);
// The same for callers that keep unordered objects (command arguments).
Result<nlohmann::json> parse_json_strict_unordered(std::string_view text,
                                                   size_t max_depth = kMaxJsonDepth);

// Compact text of `value`: separators "," and ":" only, keys in the value's own order, quotation mark,
// reverse solidus and control characters escaped (short forms for \b \f \n \r \t, else \u00xx with
// lower-case hex digits), every other character written as UTF-8. Fails on a string that is not valid
// UTF-8. Never throws.
Result<std::string> dump_compact(const nlohmann::ordered_json& value);
Result<std::string> dump_compact(const nlohmann::json& value);

// Typed reads of one value. Each answers none when the value is not of that exact kind or does not fit:
// unsigned readers take only integer tokens that are >= 0 and within the width (a float token such as
// 3.0 is refused); `json_text` only strings; `json_bool` only true/false.
template <class J>
std::optional<uint64_t> json_unsigned(const J& value, uint64_t max = UINT64_MAX) {
  if (value.is_number_unsigned()) {
    auto v = value.template get<uint64_t>();
    if (v <= max) return v;
    return std::nullopt;
  }
  if (value.is_number_integer()) {  // a signed integer: only its non-negative values fit
    auto v = value.template get<int64_t>();
    if (v >= 0 && static_cast<uint64_t>(v) <= max) return static_cast<uint64_t>(v);
  }
  return std::nullopt;
}

template <class J>
std::optional<std::string> json_text(const J& value) {
  if (!value.is_string()) return std::nullopt;
  return value.template get<std::string>();
}

template <class J>
std::optional<bool> json_bool(const J& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.template get<bool>();
}

}  // namespace platform
