#include "platform/preferred_languages.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

constexpr size_t kMaxTagLength = 35;

// The tag of one locale name, or nothing for a name that names no language.
std::optional<std::string> tag_of(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX" || name.size() > kMaxTagLength) return std::nullopt;
  for (char& c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return std::nullopt;
    if (c == '_') c = '-';
  }
  if (name.front() == '-' || name.back() == '-') return std::nullopt;
  return name;
}

}  // namespace

std::vector<std::string> preferred_languages(const EnvLookup& env) {
  std::vector<std::string> names;
  if (std::optional<std::string> list = env("LANGUAGE")) {
    size_t start = 0;
    while (start <= list->size()) {
      size_t end = list->find(':', start);
      if (end == std::string::npos) end = list->size();
      names.push_back(list->substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (std::optional<std::string> value = env(variable)) names.push_back(*value);
  }
  std::vector<std::string> tags;
  for (const std::string& name : names) {
    std::optional<std::string> tag = tag_of(name);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(*tag);
  }
  return tags;
}

std::vector<std::string> preferred_languages_from_environment() {
  return preferred_languages([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace platform
