#pragma once
// The table of embedded web files, generated at build time from the web build's output folder by
// tools/embed_assets. Nothing is read from the file system at run time.

#include <cstddef>
#include <cstdint>

namespace platform {

struct EmbeddedAsset {
  const char* path;  // absolute, e.g. "/index.html"
  const char* mime;  // e.g. "text/html"
  const uint8_t* brotli;  // Brotli-compressed content
  size_t brotli_size;
  size_t size;  // uncompressed length
};

// Generated.
extern const EmbeddedAsset kEmbeddedAssets[];
extern const size_t kEmbeddedAssetCount;
// "'sha256-…'" sources of every script file of the table: admitted on every page.
extern const char* const kScriptHashes[];
extern const size_t kScriptHashCount;

// The sources of one page's inline scripts: admitted on that page only.
struct PageScriptHashes {
  const char* path;  // the page, e.g. "/glimmerfen/index.html"
  const char* const* hashes;
  size_t count;
};

// Generated: one entry per page with inline scripts.
extern const PageScriptHashes kPageScriptHashes[];
extern const size_t kPageScriptHashCount;

}  // namespace platform
