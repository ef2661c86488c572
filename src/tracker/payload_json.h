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

// The first 8 (or 4) bytes at `at` as one number, for comparing a few bytes at once.
inline uint64_t load8(const char* at) {
  uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

inline uint32_t load4(const char* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Whether the `n` bytes at `a` and `b` are the same: whole words, the last one overlapping the one
// before it, instead of a library call.
inline bool same_bytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      if (load8(a + i) != load8(b + i)) return false;
    }
    return n % 8 == 0 || load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether `a` and `b` are the same text. Keys and type names are compared millions of times in a
// backfill, most of them a few dozen bytes long.
inline bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

// Whether `text` is `literal`; with the length known at compile time the comparison is a few loads.
template <size_t N>
inline bool is(std::string_view text, const char (&literal)[N]) {
  return text.size() == N - 1 && same_bytes(text.data(), literal, N - 1);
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

inline size_t find_text(std::string_view text, const Needle& needle, size_t from = 0) {
  return find_bytes(text, needle, from);
}

inline bool contains(std::string_view text, std::string_view needle) {
  return find_text(text, needle) != std::string_view::npos;
}

inline bool contains(std::string_view text, const Needle& needle) {
  return find_text(text, needle) != std::string_view::npos;
}

}  // namespace tracker::payload
