/*
 * Decides whether a URL may be opened. opener_scope_allows first refuses malformed URLs, then
 * lowers the scheme and tries the patterns in turn with glob_match. The first match allows the
 * URL, and an empty pattern list allows none.
 */
#include "platform/plugins/opener_scope.h"

#include "platform/unicode_text.h"

namespace platform::plugins {
namespace {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with backtracking to the last "*".
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching resumes after it. For
      // "a*c" and "abcc" it first takes "b", then "bc", which lets the final "c" match the end of
      // the text.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool scheme_char(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool opener_scope_allows(const std::vector<std::string>& patterns, std::string_view url) {
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    if (!scheme_char(url[i], i == 0)) return false;
  }
  const std::string scheme = ascii_lower(url.substr(0, colon));
  // Only the URL's scheme is lowered. Patterns are compared as written, so theirs must be in lower
  // case to match.
  const std::string normalised = scheme + std::string(url.substr(colon));
  if (scheme == "http" || scheme == "https") {
    std::string_view rest = url.substr(colon + 1);
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/' || rest[2] == '?' || rest[2] == '#') {
      return false;
    }
  }
  for (const std::string& pattern : patterns) {
    if (glob_match(pattern, normalised)) return true;
  }
  return false;
}

}  // namespace platform::plugins
