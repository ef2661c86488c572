/*
 * Judges whether a program is an installed copy by matching its resolved path against the folders
 * an install leaves, changing nothing on disk.
 */
#include "platform/plugins/installed_program.h"

#include <system_error>

namespace platform::plugins {

bool is_installed_program(const std::filesystem::path& executable, const std::string& identifier) {
  if (identifier.empty()) return false;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(executable, error);
  if (error) return false;
  const std::filesystem::path bin = resolved.parent_path();
  if (bin.filename() != "bin") return false;
  // The prefix is one level above bin: /usr/bin/app leads to /usr/share/applications.
  const std::filesystem::path entry = bin.parent_path() / "share" / "applications" / (identifier + ".desktop");
  return std::filesystem::is_regular_file(entry, error);
}

}  // namespace platform::plugins
