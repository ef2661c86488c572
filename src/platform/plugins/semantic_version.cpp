/*
 * Reads version texts into numbers and pre-release identifiers, and orders them. The parser works
 * from the end: it checks and cuts off the build metadata, then the pre-release, and what remains
 * must be three numbers. compare looks at the pre-release only when the three numbers are equal.
 */
#include "platform/plugins/semantic_version.h"

#include <algorithm>
#include <string_view>

namespace platform::net {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<uint64_t> number(std::string_view text) {
  // At most 18 digits are accepted, so the loop below cannot overflow 64 bits. "0" is a number,
  // "01" is not.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0') || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

// Empty parts are kept, and an empty text gives one empty part. That is how "1..2" and "1.0.0-"
// come to be refused by the checks on the parts.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(const std::string& text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest[0] == 'v' || rest[0] == 'V')) rest.remove_prefix(1);
  // The "+" is looked for before the "-" because build metadata may hold a "-" itself: "1.0.0+a-b"
  // has no pre-release.
  if (size_t plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(plus + 1), '.')) {
      if (!identifier_chars(part)) return std::nullopt;
    }
    rest = rest.substr(0, plus);
  }
  SemanticVersion version;
  if (size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(dash + 1), '.')) {
      // An identifier made of digits must also pass number(), so "beta.2" is accepted and
      // "beta.02" is not.
      if (!identifier_chars(part) || (all_digits(part) && !number(part))) return std::nullopt;
      version.prerelease.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = split(rest, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]);
  auto minor = number(core[1]);
  auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return a.prerelease.empty() == b.prerelease.empty() ? 0 : (a.prerelease.empty() ? 1 : -1);
  }
  for (size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
    const std::string& x = a.prerelease[i];
    const std::string& y = b.prerelease[i];
    bool x_number = all_digits(x);
    bool y_number = all_digits(y);
    if (x_number && y_number) {
      // Parsed numbers have no leading zeros, so the one with more digits is larger and equal
      // lengths can be compared as text: "9" comes before "10".
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
    } else if (x_number != y_number) {
      return x_number ? -1 : 1;  // numeric identifiers come first
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  // The lists agree up to the shorter one's end, and the longer list comes later: "beta" precedes
  // "beta.1".
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace platform::net
