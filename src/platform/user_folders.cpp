/*
 * Finds a base folder by reading two environment variables in turn; an empty value fails the
 * leading-slash test and so counts as unset.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {

std::optional<std::filesystem::path> xdg_user_folder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / fallback;
  return std::nullopt;
}

}  // namespace platform
