#pragma once
// Reading parsed log payloads: missing keys and wrong types are absent, ids are used only when they are
// non-negative integers. Only the parser's own sources include this (it pulls in simdjson).

#include <simdjson.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "tracker/text_search.h"

namespace tracker::payload {

using simdjson::dom::element;

// Whether `text` is `literal`. Keys and type names are compared millions of times in a backfill; with the
// length known at compile time the comparison is a few loads, not a library call.
template <size_t N>
inline bool is(std::string_view text, const char (&literal)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

// The member `key` of `value` when `value` is an object holding it.
inline std::optional<element> member(const element& value, std::string_view key) {
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  element found;
  if (object.at_key(key).get(found) != simdjson::SUCCESS) return std::nullopt;
  return found;
}

// Follows `keys` from `value`.
inline std::optional<element> path(const element& value, std::initializer_list<std::string_view> keys) {
  std::optional<element> at = value;
  for (std::string_view key : keys) {
    at = member(*at, key);
    if (!at) return std::nullopt;
  }
  return at;
}

inline std::optional<std::string_view> as_text(const element& value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  return text;
}

inline std::optional<std::string_view> as_text(const std::optional<element>& value) {
  return value ? as_text(*value) : std::nullopt;
}

// A JSON number that is a non-negative integer (simdjson answers an error for a negative one, a
// fraction or any other type). Read for every id of every game state: kept small enough to inline.
inline std::optional<uint64_t> as_u64(const element& value) {
  uint64_t v = 0;
  if (value.get_uint64().get(v) != simdjson::SUCCESS) return std::nullopt;
  return v;
}

inline std::optional<uint64_t> as_u64(const std::optional<element>& value) {
  return value ? as_u64(*value) : std::nullopt;
}

// A usable id: the lowest 32 bits of a non-negative integer.
inline std::optional<uint32_t> as_u32(const element& value) {
  auto v = as_u64(value);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

inline std::optional<uint32_t> as_u32(const std::optional<element>& value) {
  return value ? as_u32(*value) : std::nullopt;
}

inline std::optional<simdjson::dom::array> as_list(const std::optional<element>& value) {
  if (!value) return std::nullopt;
  simdjson::dom::array list;
  if (value->get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
  return list;
}

// Whether `value` is a list holding the text `wanted`.
inline bool list_holds_text(const std::optional<element>& value, std::string_view wanted) {
  auto list = as_list(value);
  if (!list) return false;
  for (element item : *list) {
    auto text = as_text(item);
    if (text && *text == wanted) return true;
  }
  return false;
}

// Plain substring search over raw payload text (tracker::find_bytes: a first-character scan would be
// slow on JSON, where the quote that starts every marker is everywhere).
inline size_t find_text(std::string_view text, std::string_view needle, size_t from = 0) {
  return find_bytes(text, needle, from);
}

inline bool contains(std::string_view text, std::string_view needle) {
  return find_text(text, needle) != std::string_view::npos;
}

}  // namespace tracker::payload
