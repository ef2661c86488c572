/*
 * Decides whether a URL lies within a set of https patterns. The patterns are compiled once, at
 * construction, and only read afterwards; a query parses the URL and compares its parts with the
 * compiled patterns until one fits. Hosts are lower-cased on both sides and so compare byte by
 * byte, while paths stay case-sensitive. Whatever does not parse is refused on either side, so an
 * empty or wholly malformed pattern list allows nothing.
 */
#include "platform/plugins/url_scope.h"

#include <algorithm>
#include <string_view>

#include "platform/unicode_text.h"

namespace platform::net {
namespace {

constexpr std::string_view kHttpsPrefix = "https://";
constexpr std::string_view kDefaultPort = "443";
constexpr size_t kMaxLabel = 63;
constexpr size_t kMaxHost = 253;

// `prefix` must already be lower case, since only `text` is folded.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool is_ldh(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A lower-case DNS name: labels of letters, digits and inner hyphens. Punycode labels ("xn--") are
// refused with the rest of IDN, and so is a last label that starts with a digit: no top-level domain
// does, while every textual IPv4 form (dotted, one number, hexadecimal) does.
bool valid_host(std::string_view host) {
  if (host.empty() || host.size() > kMaxHost) return false;
  size_t start = 0;
  std::string_view last;
  // Runs once more when `start` equals the size, so a trailing dot yields an empty label and is
  // refused: "a.com." gets there with `start` at 6.
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > kMaxLabel) return false;
    if (!std::all_of(label.begin(), label.end(), is_ldh)) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    if (label.size() >= 4 && label.substr(0, 4) == "xn--") return false;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return !is_digit(last.front());
}

// "." and ".." segments, written plainly or with "%2e", would let a path climb out of a prefix.
bool has_dot_segment(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string segment =
        ascii_lower(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    // Each pass shortens the segment by two bytes, so the loop ends. Lower-casing first catches
    // "%2E" as well: ".%2E" becomes "..".
    for (size_t at; (at = segment.find("%2e")) != std::string::npos;) segment.replace(at, 3, ".");
    if (segment == "." || segment == "..") return true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

}  // namespace

std::optional<ParsedUrl> parse_https_url(const std::string& url) {
  for (char c : url) {
    auto byte = static_cast<unsigned char>(c);
    // Spaces, control bytes and non-ASCII fall outside 0x21 to 0x7e. Backslash is refused because
    // browsers read it as a slash in https URLs, which could move the end of the host.
    if (byte < 0x21 || byte > 0x7e || c == '\\') return std::nullopt;
  }
  if (!starts_with_ci(url, kHttpsPrefix)) return std::nullopt;
  std::string_view rest = std::string_view(url).substr(kHttpsPrefix.size());

  size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.find_first_of("@[]%") != std::string_view::npos) return std::nullopt;

  std::string_view host = authority;
  size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    // An empty port ("a.com:") and a second colon both leave text other than "443" and are
    // refused.
    if (authority.substr(colon + 1) != kDefaultPort) return std::nullopt;
    host = authority.substr(0, colon);
  }
  ParsedUrl parsed;
  parsed.scheme = "https";
  parsed.host = ascii_lower(host);
  if (!valid_host(parsed.host)) return std::nullopt;

  // The fragment is cut before the query is sought, so a "?" behind "#" stays out of the query.
  // Where a search finds nothing, npos makes substr take the whole rest.
  size_t fragment = tail.find('#');
  std::string_view before_fragment = tail.substr(0, fragment);
  size_t question = before_fragment.find('?');
  parsed.path = std::string(before_fragment.substr(0, question));
  if (question != std::string_view::npos) parsed.query = std::string(before_fragment.substr(question + 1));
  if (parsed.path.empty()) parsed.path = "/";
  if (has_dot_segment(parsed.path)) return std::nullopt;
  return parsed;
}

UrlScope::UrlScope(std::vector<std::string> patterns) {
  for (const std::string& text : patterns) {
    if (auto pattern = compile(text)) patterns_.push_back(std::move(*pattern));
  }
}

std::optional<UrlScope::Pattern> UrlScope::compile(const std::string& text) {
  if (!starts_with_ci(text, kHttpsPrefix)) return std::nullopt;
  std::string_view rest = std::string_view(text).substr(kHttpsPrefix.size());
  size_t slash = rest.find('/');
  std::string host = ascii_lower(rest.substr(0, slash));
  std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);

  Pattern pattern{};
  if (host == "*") {
    pattern.host_kind = Pattern::HostKind::kAny;
  } else if (host.size() > 2 && host.compare(0, 2, "*.") == 0) {
    pattern.host_kind = Pattern::HostKind::kBelow;
    pattern.host = host.substr(2);
  } else {
    pattern.host_kind = Pattern::HostKind::kExact;
    pattern.host = host;
  }
  if (pattern.host_kind != Pattern::HostKind::kAny && !valid_host(pattern.host)) return std::nullopt;

  if (path.size() >= 2 && path.substr(path.size() - 2) == "**") {
    pattern.path_kind = Pattern::PathKind::kAny;
    path.remove_suffix(2);
  } else if (!path.empty() && path.back() == '*') {
    pattern.path_kind = Pattern::PathKind::kSegment;
    path.remove_suffix(1);
  } else {
    pattern.path_kind = Pattern::PathKind::kExact;
  }
  // What is left is compared as literal text, so a wildcard in the middle is refused. A parsed
  // path never holds "?" or "#", so a pattern with either could not match.
  if (path.find_first_of("*?#") != std::string_view::npos) return std::nullopt;
  pattern.path_prefix = std::string(path);
  return pattern;
}

bool UrlScope::matches(const Pattern& pattern, const ParsedUrl& url) {
  switch (pattern.host_kind) {
    case Pattern::HostKind::kExact:
      if (url.host != pattern.host) return false;
      break;
    case Pattern::HostKind::kBelow: {
      const std::string& domain = pattern.host;
      // At least one character must stand before the dot. For "a.example.com" below "example.com"
      // the sizes are 13 and 11, so `dot` is 1 and the text from 2 on must equal the domain;
      // "badexample.com" has a "d" at its `dot` and fails.
      if (url.host.size() <= domain.size() + 1) return false;
      size_t dot = url.host.size() - domain.size() - 1;
      if (url.host[dot] != '.' || url.host.compare(dot + 1, std::string::npos, domain) != 0) return false;
      break;
    }
    case Pattern::HostKind::kAny:
      break;
  }
  const std::string& path = url.path;
  if (path.compare(0, pattern.path_prefix.size(), pattern.path_prefix) != 0) return false;
  switch (pattern.path_kind) {
    case Pattern::PathKind::kExact:
      return path.size() == pattern.path_prefix.size();
    case Pattern::PathKind::kSegment:
      return path.find('/', pattern.path_prefix.size()) == std::string::npos;
    case Pattern::PathKind::kAny:
      return true;
  }
  return false;
}

bool UrlScope::allows(const std::string& url) const {
  std::optional<ParsedUrl> parsed = parse_https_url(url);
  if (!parsed) return false;
  return std::any_of(patterns_.begin(), patterns_.end(),
                     [&](const Pattern& pattern) { return matches(pattern, *parsed); });
}

}  // namespace platform::net
