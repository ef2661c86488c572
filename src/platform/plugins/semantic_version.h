#pragma once
// Semantic versions ("3.10.0", "4.0.0-beta.2"), compared by the usual precedence: numbers piece by
// piece, a pre-release before its release, build metadata ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {

struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // the dot-separated identifiers after "-"
};

// Reads MAJOR.MINOR.PATCH with optional "-pre.release" and "+build", one leading "v" allowed. Numbers
// have no leading zeros. Anything else answers nothing.
std::optional<SemanticVersion> parse_semantic_version(const std::string& text);

// Negative, zero or positive as `a` comes before, equals or follows `b`.
int compare(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace platform::net
