#pragma once
// Replacing a whole file so that a crash or a full disk never leaves it half written: the new text goes to
// a temporary file in the same folder, is flushed to the disk, and is renamed over the old file; the
// folder is then flushed so the rename itself survives a power cut. Readers see the old file or the new
// one, never a mix.

#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Files this program creates are readable by their user alone: the history holds other players' names
// and decks.
constexpr unsigned kPrivateFileMode = 0600;

// Creates `dir` and its missing parents, each new one 0700 (readable by this user alone). Folders that
// exist already are left as they are.
Result<void> create_private_dirs(const std::filesystem::path& dir);

// The mode a file replacing `path` gets: 0600, never looser than the file that is there now (a file that
// is 0400 stays 0400).
unsigned replacement_mode(const std::filesystem::path& path);

// Replaces `path` with `text` through the temporary file `path` + ".tmp" (mode: replacement_mode). The
// folder must exist. On any
// failure `path` is untouched, the temporary file is removed, and the error names the step and the
// system's reason ("write /x/y.tmp: No space left on device"). Two writers of the same path must not
// run at once (each caller serialises its own file).
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text);

// The same through the given temporary path, which must lie in the same folder as `path`.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text,
                               const std::filesystem::path& temp_path);

// The same as the first form, the new file readable and writable by its owner alone (0600) from the
// moment it exists: for files that may hold a session or other secrets.
Result<void> write_private_file_atomic(const std::filesystem::path& path, std::string_view text);

// The step of an append that failed.
enum class AppendStep { kOpen, kWrite };

// Appends `text` to `path` (created 0600 when missing). When the file does not end in a line feed (a line
// torn by a crash or a full disk), a line feed is written first, so the appended text always starts on a
// line of its own. `durable` also flushes the file to the disk. On failure the error holds the system's
// reason alone ("Permission denied") and `failed_step`, when given, says whether opening or writing
// failed.
Result<void> append_line_safe(const std::filesystem::path& path, std::string_view text, bool durable,
                              AppendStep* failed_step = nullptr);

}  // namespace platform
