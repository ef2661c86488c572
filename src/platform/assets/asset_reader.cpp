/*
 * Turns a request path into a table key, the key into an entry, the entry into bytes, and a page's
 * script hashes into policy text. The key from request_path is what find_served looks up, and
 * decompress unpacks the entry found. For a page, hashes_for_page gathers the sources that
 * policy_with_hashes can then add to its policy. No state is kept between calls; returned entries
 * and hash pointers still point into the caller's tables.
 */
#include "platform/assets/asset_reader.h"

#include <brotli/decode.h>


namespace platform::assets {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> request_path(std::string_view path) {
  // The cut comes before decoding, so an escaped "%3F" stays in the path as a "?". "/a%20b/?x=1"
  // becomes "/a b/index.html".
  size_t cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) path = path.substr(0, cut);
  std::string out;
  out.reserve(path.size() + 1);
  if (path.empty() || path.front() != '/') out.push_back('/');
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // Both digits must lie inside the path: in "/%4" the "%" is at 1 and the size is 3, so 1 + 2
      // >= 3 refuses it.
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hex_value(path[i + 1]);
      int lo = hex_value(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  // `out` holds at least the "/" added above for an empty path, so back() is valid.
  if (out.back() == '/') out += "index.html";
  return out;
}

const EmbeddedAsset* find_asset(const EmbeddedAsset* table, size_t count, std::string_view path) {
  if (table == nullptr) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (table[i].path != nullptr && path == table[i].path) return &table[i];
  }
  return nullptr;
}

const EmbeddedAsset* find_served(const EmbeddedAsset* table, size_t count, std::string_view path) {
  if (const EmbeddedAsset* exact = find_asset(table, count, path)) return exact;
  if (path.empty() || path.back() == '/') return nullptr;
  return find_asset(table, count, std::string(path) + "/index.html");
}

Result<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // Goes in as the buffer's capacity and comes out as the number of bytes written: a shorter
  // stream fails the comparison below, a longer one the decoder's own result.
  size_t decoded = asset.size;
  // A zero-length output still needs a valid buffer pointer for the decoder.
  uint8_t scratch = 0;
  uint8_t* target = asset.size == 0 ? &scratch : reinterpret_cast<uint8_t*>(out.data());
  BrotliDecoderResult r = BrotliDecoderDecompress(asset.brotli_size, asset.brotli, &decoded, target);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return make_error(std::string("embedded file ") + asset.path + " is damaged");
  }
  return out;
}

std::vector<const char*> hashes_for_page(const char* const* global, size_t global_count,
                                         const PageScriptHashes* pages, size_t page_count, std::string_view path) {
  std::vector<const char*> out;
  for (size_t i = 0; i < global_count; ++i) {
    if (global[i] != nullptr) out.push_back(global[i]);
  }
  for (size_t i = 0; pages != nullptr && i < page_count; ++i) {
    if (pages[i].path == nullptr || path != pages[i].path) continue;
    for (size_t k = 0; k < pages[i].count; ++k) {
      if (pages[i].hashes[k] != nullptr) out.push_back(pages[i].hashes[k]);
    }
  }
  return out;
}

std::string policy_with_hashes(std::string_view policy, const char* const* hashes, size_t count) {
  if (trim(policy).empty()) return {};
  // Each source carries its own leading space, so the whole string can be attached directly to a
  // directive.
  std::string extra;
  for (size_t i = 0; i < count; ++i) {
    if (hashes[i] == nullptr) continue;
    extra += ' ';
    extra += hashes[i];
  }
  std::vector<std::string> directives;
  bool found = false;
  size_t start = 0;
  while (start <= policy.size()) {
    size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view d = trim(policy.substr(start, end - start));
    if (!d.empty()) {
      std::string text(d);
      std::string_view name = d.substr(0, d.find_first_of(" \t"));
      // Only the first script-src takes the hashes; browsers ignore a repeated directive. With one
      // hash H, "default-src 'self';script-src 'self'" becomes "default-src 'self'; script-src
      // 'self' H".
      if (!found && name == "script-src") {
        text += extra;
        found = true;
      }
      directives.push_back(std::move(text));
    }
    start = end + 1;
  }
  if (!found) directives.push_back("script-src 'self'" + extra);
  std::string out;
  for (size_t i = 0; i < directives.size(); ++i) {
    if (i > 0) out += "; ";
    out += directives[i];
  }
  return out;
}

}  // namespace platform::assets
