#pragma once
// "tracker-deleted.json": the ids of the matches the user deleted, a compact JSON array of strings in
// ascending byte order. An id in it is never recorded again, so the file only ever grows, and a file
// this program cannot read is left alone rather than replaced.

#include <filesystem>
#include <set>
#include <string>

#include "platform/result.h"

namespace tracker {

// The ids in a deleted-ids file; a missing or unreadable file, or one that is not a JSON array of
// strings, gives the empty set.
std::set<std::string> load_deleted(const std::filesystem::path& path);

// Adds `ids` to the deleted-ids file at `path`, written atomically as a compact array ascending by bytes
// (the folder is created when missing). A missing file starts empty; a file that exists but cannot be
// read, or does not hold a JSON array of strings, is refused and left untouched (the error says why),
// so ids the user deleted earlier are never thrown away.
platform::Result<void> add_deleted_ids(const std::filesystem::path& path, const std::set<std::string>& ids);

}  // namespace tracker
