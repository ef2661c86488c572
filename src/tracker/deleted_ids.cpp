/*
 * Keeps a set of ids in a file as a JSON array of strings. Loading answers with an empty set when
 * the file cannot be used, while adding refuses with an error, because it rewrites the whole file
 * and would otherwise replace contents it could not read.
 */
#include "tracker/deleted_ids.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "tracker/own_file_reader.h"

namespace tracker {

std::set<std::string> load_deleted(const std::filesystem::path& path) {
  std::set<std::string> ids;
  FileText file = read_whole_file(path);
  if (file.state != FileState::kRead) return ids;
  auto parsed = platform::parse_json_strict(file.text);
  if (!parsed || !parsed->is_array()) return ids;
  for (const auto& v : *parsed) {
    // One entry of another type voids the whole list: "a" followed by 5 gives an empty set, not
    // "a" alone.
    if (!v.is_string()) return {};
    ids.insert(v.get<std::string>());
  }
  return ids;
}

platform::Result<void> add_deleted_ids(const std::filesystem::path& path, const std::set<std::string>& ids) {
  std::set<std::string> all;
  FileText file = read_whole_file(path);
  if (file.state == FileState::kFailed) {
    return platform::make_error("cannot read " + path.string() + ": " + file.error + "; left as it is");
  }
  if (file.state == FileState::kRead) {
    auto parsed = platform::parse_json_strict(file.text);
    bool valid = parsed && parsed->is_array() &&
                 std::all_of(parsed->begin(), parsed->end(), [](const auto& v) { return v.is_string(); });
    if (!valid) return platform::make_error(path.string() + " is not a list of match ids; left as it is");
    for (const auto& v : *parsed) all.insert(v.get<std::string>());
  }
  all.insert(ids.begin(), ids.end());

  if (path.has_parent_path()) {
    if (auto made = platform::create_private_dirs(path.parent_path()); !made) return made;
  }
  // The set sorts the ids and drops repeats: "b", "a" on file plus "a", "c" is written as "a",
  // "b", "c".
  auto text = platform::dump_compact(nlohmann::ordered_json(all));
  if (!text) return platform::make_error(text.error());
  return platform::write_file_atomic(path, *text);
}

}  // namespace tracker
