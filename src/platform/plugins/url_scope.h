#pragma once
// Which URLs a client may reach: a list of patterns such as "https://api.scryfall.com/**" or
// "https://*.scryfall.io/**". A URL is matched on its parsed parts, never as text, so an allowed name
// in a query, a fragment or a user name does not count.

#include <optional>
#include <string>
#include <vector>

namespace platform::net {

// The parts of an https URL that the scope and the client agree on.
struct ParsedUrl {
  std::string scheme;  // lower case ("https")
  std::string host;    // lower case, a plain DNS name
  std::string path;    // starts with "/" ("/" when the URL has none)
  std::string query;   // after "?", without it; empty when absent
};

// Parses `url` strictly: "https://" (scheme in any case), a DNS host name of ASCII letters, digits and
// hyphens (no user name, no IP literal, no percent escape, no IDN label, no trailing dot), no port other
// than the default 443, and a path without dot segments. Every byte must be printable ASCII. Answers
// nothing for any URL outside that form.
std::optional<ParsedUrl> parse_https_url(const std::string& url);

class UrlScope {
 public:
  // Patterns: "https://" + host + path. The host is an exact name, "*." + a domain (one or more labels
  // below the domain, never the domain itself) or "*" (any host name). The path is literal text that may
  // end in "*" (any rest without "/") or "**" (any rest). A pattern that does not have this form matches
  // nothing.
  explicit UrlScope(std::vector<std::string> patterns);

  // True when `url` parses (see parse_https_url) and one pattern matches its host and path.
  bool allows(const std::string& url) const;

 private:
  struct Pattern {
    enum class HostKind { kExact, kBelow, kAny } host_kind;
    std::string host;         // the name, or the domain for kBelow
    std::string path_prefix;  // literal path text before any trailing wildcard
    enum class PathKind { kExact, kSegment, kAny } path_kind;
  };
  static std::optional<Pattern> compile(const std::string& pattern);
  static bool matches(const Pattern& pattern, const ParsedUrl& url);

  std::vector<Pattern> patterns_;  // the patterns that compiled
};

}  // namespace platform::net
