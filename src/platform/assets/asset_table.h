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
// "'sha256-…'" sources of every script file and inline script of the embedded pages.
extern const char* const kScriptHashes[];
extern const size_t kScriptHashCount;

}  // namespace platform
