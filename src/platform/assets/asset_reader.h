#pragma once
// Reading the embedded file table: which file a request names, its bytes, and the policy a page is
// served with. Nothing here touches the file system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_table.h"
#include "platform/result.h"

namespace platform::assets {

// The table key that the path part of a request names: query and fragment cut off, percent escapes
// decoded, a leading "/" ensured, and a folder (a path ending in "/", "/" alone too) meaning its
// "index.html". None when the path holds a malformed escape or decodes to a NUL byte (such a request
// is answered as not found).
std::optional<std::string> request_path(std::string_view path);

// The entry of `table` (with `count` entries) whose path is exactly `path`, or null.
const EmbeddedAsset* find_asset(const EmbeddedAsset* table, size_t count, std::string_view path);

// The entry a request for `path` is answered with: the file itself, else, for a path without its
// trailing slash, that folder's "index.html" ("/glimmerfen" serves "/glimmerfen/index.html"; the page
// then puts the slash in its address so its relative links resolve). Null when neither exists.
const EmbeddedAsset* find_served(const EmbeddedAsset* table, size_t count, std::string_view path);

// The uncompressed bytes of `asset`; an error when the stored stream is damaged or its length differs
// from the recorded one.
Result<std::string> decompress(const EmbeddedAsset& asset);

// The hashes a page at `path` admits: every global hash, then the page's own (from `pages`, `page_count`
// entries).
std::vector<const char*> hashes_for_page(const char* const* global, size_t global_count,
                                         const PageScriptHashes* pages, size_t page_count, std::string_view path);

// `policy` with every hash of `hashes` (`count` entries) appended to its `script-src` directive. A policy
// without that directive gets "script-src 'self'" plus the hashes as a new last directive; an empty
// policy stays empty (no policy is sent).
std::string policy_with_hashes(std::string_view policy, const char* const* hashes, size_t count);

}  // namespace platform::assets
