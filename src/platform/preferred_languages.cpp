/*
 * Turns locale settings into an ordered list of language tags. Raw values are gathered first, the
 * entries of LANGUAGE ahead of the single-valued variables; then each is cleaned and kept at its
 * first appearance, so the order of gathering is the order of preference.
 */
#include "platform/preferred_languages.h"

#include <algorithm>

namespace platform {
namespace {

// "de_AT.UTF-8@euro" -> "de-AT"; none for the C locale and values that are not a language.
std::optional<std::string> language_tag(std::string value) {
  // Cutting first lets "C.UTF-8" be recognised as "C" below.
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty() || value == "C" || value == "POSIX") return std::nullopt;
  for (char& c : value) {
    if (c == '_') c = '-';
    bool fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!fine) return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<std::string> preferred_languages(const std::function<std::optional<std::string>(const char*)>& env) {
  std::vector<std::string> values;
  if (std::optional<std::string> list = env("LANGUAGE")) {
    size_t start = 0;
    // "de:en" ends with `start` at 6, past the size 5. Empty items are pushed too and dropped
    // later by language_tag.
    while (start <= list->size()) {
      size_t end = list->find(':', start);
      if (end == std::string::npos) end = list->size();
      values.push_back(list->substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::optional<std::string> v = env(name)) values.push_back(*v);
  }
  std::vector<std::string> tags;
  for (const std::string& v : values) {
    std::optional<std::string> tag = language_tag(v);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  }
  return tags;
}

}  // namespace platform
