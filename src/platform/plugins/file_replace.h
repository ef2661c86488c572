#pragma once
// Replacing a file in place with given permissions: the new bytes go to a fresh temporary file in the
// same folder (a unique name, created exclusively), are flushed to the disk and renamed over the target,
// then the folder is flushed. Readers and a running program see the old file or the new one, never a mix.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace platform::net {

// Replaces `path` with `bytes`, the new file having permission bits `mode` (applied with fchmod, so the
// umask does not narrow them). On any failure (full disk, read-only folder) `path` is untouched, the
// temporary file is removed, and the error names the step and the system's reason.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace platform::net
