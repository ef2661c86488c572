/*
 * Picks a MIME type in two stages: a lookup by the lower-cased text after the file name's last
 * dot, then, if that finds nothing, a check of the leading bytes. A known extension wins even when
 * the content disagrees.
 */
#include "mime_types.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace embed {
namespace {

// Keys must be lower case, since the lookup lowers only the path's extension.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kByExtension = {{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"bin", "application/octet-stream"},
}};

// substr clamps to the length of s, so content shorter than the prefix compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string sniff(std::string_view content) {
  if (starts_with(content, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(content, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(content, "GIF8")) return "image/gif";
  if (starts_with(content, "wOF2")) return "font/woff2";
  // The explicit length is needed: measured as a C string, this literal ends at its leading NUL,
  // and an empty prefix matches everything.
  if (starts_with(content, std::string_view("\0asm", 4))) return "application/wasm";
  size_t i = 0;
  while (i < content.size() && std::isspace(static_cast<unsigned char>(content[i]))) ++i;
  std::string_view rest = content.substr(i);
  // Must precede the plain "<" test, which would label SVG as text/html.
  if (starts_with(rest, "<svg") || (starts_with(rest, "<?xml") && rest.find("<svg") != std::string_view::npos)) {
    return "image/svg+xml";
  }
  if (starts_with(rest, "<")) return "text/html";
  if (starts_with(rest, "{") || starts_with(rest, "[")) return "application/json";
  return "application/octet-stream";
}

}  // namespace

std::string mime_type(std::string_view path, std::string_view content) {
  // Dropping the folders first keeps "/v1.js/readme" from yielding an extension.
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  // A name ending in a dot has no extension and is sniffed.
  if (dot != std::string_view::npos && dot + 1 < name.size()) {
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : kByExtension) {
      if (known == ext) return std::string(type);
    }
  }
  return sniff(content);
}

}  // namespace embed
