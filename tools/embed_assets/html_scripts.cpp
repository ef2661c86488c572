#include "html_scripts.h"

#include <cctype>

namespace embed {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of `needle` (lower case) in `hay` from `from`, ignoring case; npos when absent.
size_t find_ci(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }

// True when the attribute list of an opening tag names a `src` attribute.
bool has_src_attribute(std::string_view attrs) {
  size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && is_space(attrs[i])) ++i;
    size_t name_start = i;
    while (i < attrs.size() && !is_space(attrs[i]) && attrs[i] != '=') ++i;
    std::string name;
    for (size_t k = name_start; k < i; ++k) name.push_back(lower(attrs[k]));
    if (name == "src") return true;
    while (i < attrs.size() && attrs[i] == ' ') ++i;
    if (i < attrs.size() && attrs[i] == '=') {
      ++i;
      while (i < attrs.size() && attrs[i] == ' ') ++i;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        char quote = attrs[i++];
        while (i < attrs.size() && attrs[i] != quote) ++i;
        if (i < attrs.size()) ++i;
      } else {
        while (i < attrs.size() && !is_space(attrs[i])) ++i;
      }
    }
    if (i == name_start) ++i;  // stray character: step over it
  }
  return false;
}

}  // namespace

std::vector<std::string> inline_scripts(std::string_view source) {
  // The browser's parser turns CR LF and a lone CR into LF before anything else, and hashes the script
  // text it sees: the hashes must be made from the same text.
  std::string normalised;
  normalised.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '\r') {
      normalised.push_back(source[i]);
      continue;
    }
    normalised.push_back('\n');
    if (i + 1 < source.size() && source[i + 1] == '\n') ++i;
  }
  std::string_view html = normalised;
  std::vector<std::string> scripts;
  size_t pos = 0;
  while (pos < html.size()) {
    size_t open = html.find('<', pos);
    if (open == std::string_view::npos) break;
    if (html.compare(open, 4, "<!--") == 0) {
      size_t end = html.find("-->", open + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    size_t tag = find_ci(html, "<script", open);
    if (tag != open) {
      pos = open + 1;
      continue;
    }
    size_t after_name = open + 7;
    if (after_name < html.size() && !is_space(html[after_name]) && html[after_name] != '>') {
      pos = after_name;  // e.g. <scripts>: not a script element
      continue;
    }
    size_t tag_end = html.find('>', after_name);
    if (tag_end == std::string_view::npos) break;
    bool external = has_src_attribute(html.substr(after_name, tag_end - after_name));
    size_t body_start = tag_end + 1;
    size_t close = find_ci(html, "</script", body_start);
    size_t body_end = close == std::string_view::npos ? html.size() : close;
    if (!external) scripts.emplace_back(html.substr(body_start, body_end - body_start));
    pos = body_end;
  }
  return scripts;
}

}  // namespace embed
