#pragma once
// Replacing a whole file so that a crash or a full disk never leaves it half written: the new text goes to
// a temporary file in the same folder, is flushed to the disk, and is renamed over the old file; the
// folder is then flushed so the rename itself survives a power cut. Readers see the old file or the new
// one, never a mix. Every file the program rewrites goes through here, from a one-line setting to the
// match history and the program's own executable.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Files this program creates are readable by their user alone: the history holds other players' names
// and decks.
constexpr unsigned kPrivateFileMode = 0600;

// Creates `dir` and its missing parents, each new one with `mode` (applied after the umask narrowed
// it, as far as the file system keeps modes). Folders that exist already are left as they are.
Result<void> create_dirs_with_mode(const std::filesystem::path& dir, unsigned mode);

// Creates `dir` and its missing parents, each new one 0700 (readable by this user alone). Folders that
// exist already are left as they are.
Result<void> create_private_dirs(const std::filesystem::path& dir);

// Makes `dir` like `create_private_dirs`, then takes every group and other permission off it and off
// each folder and file below it: for a folder that a library filled with files readable by all. Symbolic
// links below `dir` are neither followed nor changed; an entry that cannot be changed (another user's)
// is left as it is. Fails only when `dir` cannot be made.
Result<void> make_private_tree(const std::filesystem::path& dir);

// The file inside a tree that says make_private_tree_once closed it.
inline constexpr const char* kClosedTreeMarker = ".closed-to-others";

// `make_private_tree` for a folder whose files are made closed to others from the start (the private
// umask) but that an older version of the program may have left open: the walk runs while the folder
// has no kClosedTreeMarker, which is then written, so it runs once and not at every start (it grows
// with the folder). Fails only when `dir` cannot be made.
Result<void> make_private_tree_once(const std::filesystem::path& dir);

// The mode a file replacing `path` gets: 0600, never looser than the file that is there now (a file that
// is 0400 stays 0400).
unsigned replacement_mode(const std::filesystem::path& path);

// The file to replace for `path` when a symbolic link there must stay one: a link is followed to its
// target, so the target keeps being the one written (and its temporary file lies beside it). A path
// that is no link stays as it is, and so does a link to anything but a regular file or nothing: what is
// not a regular file is never written through. Without this a replacement puts a file in the link's place.
std::filesystem::path replacement_target(const std::filesystem::path& path);

// How a replacement names its temporary file and which mode the new file gets.
struct ReplaceOptions {
  // The temporary file, in the target's folder; none: the target's path + ".tmp". A file left there by an
  // earlier run is truncated and reused.
  std::optional<std::filesystem::path> temp_path;
  // Instead, a fresh hidden temporary named after the target (".{name}.new-XXXXXX"), created exclusively:
  // for a file that another process may be replacing at the same moment.
  bool unique_temp = false;
  // The new file's permission bits, applied with fchmod so the umask does not narrow them; a failure to
  // apply them fails the replacement. None: replacement_mode(target), applied as far as the file system
  // allows (some, such as a FAT stick, keep no modes).
  std::optional<unsigned> mode;
  // `mode` too is applied only as far as the file system allows: for the user's own files, which may
  // lie on such a stick.
  bool mode_best_effort = false;

  // Through the temporary file `temp`.
  static ReplaceOptions with_temp(std::filesystem::path temp);
  // Through a fresh temporary, the new file getting exactly `mode`.
  static ReplaceOptions fresh_with_mode(unsigned mode);
  // For a file the user saves (an export) at `target`: the new file gets user_file_mode_for(target).
  static ReplaceOptions user_file(const std::filesystem::path& target);
};

// One replacement in steps, for a writer that produces the new content in pieces (and may let go of a
// lock between them). The temporary file exists from `begin` until `commit` renamed it over the target;
// when the object goes without a successful commit, the temporary is removed and the target is untouched.
// Every error names the step and the system's reason ("write /x/y.tmp: No space left on device").
// Two replacements of the same target must not run at once (each caller serialises its own file).
class FileReplacement {
 public:
  // Creates the temporary file for `target` (never through a symbolic link in its place). The folder
  // must exist.
  static Result<FileReplacement> begin(const std::filesystem::path& target, const ReplaceOptions& options = {});

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // Appends `text`, retrying short writes and interrupted calls.
  Result<void> write(std::string_view text);
  // Empties the temporary file, to write the content again from its start.
  Result<void> restart();
  // Flushes what was written so far to the disk.
  Result<void> sync();
  // Closes the temporary file and renames it over the target. Call `sync` before.
  Result<void> commit();
  // Flushes the target's folder so the rename survives a power cut. Best effort: the new file is in place
  // already, and some file systems refuse to sync a folder. Apart from `commit` so that a caller can wait
  // for the file system's journal after letting go of a lock.
  void sync_folder() const;

  const std::filesystem::path& temp_path() const { return temp_; }

 private:
  FileReplacement(std::filesystem::path target, std::filesystem::path temp, int fd);

  std::filesystem::path target_;  // the file replaced at commit
  std::filesystem::path temp_;    // the temporary file beside it
  int fd_ = -1;                   // the temporary file, open until commit
  bool committed_ = false;        // renamed into place: nothing to remove
};

// Replaces `path` with `text` in one go: begin, write, sync, commit, sync_folder. On any failure `path` is
// untouched and the temporary file is removed.
Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text,
                               const ReplaceOptions& options = {});

// The same, the new file readable and writable by its owner alone (0600) from the moment it exists: for
// files that may hold a session or other secrets.
Result<void> write_private_file_atomic(const std::filesystem::path& path, std::string_view text);

// The step of an append that failed.
enum class AppendStep { kOpen, kWrite };

// Appends `text` to `path` (created 0600 when missing). When the file does not end in a line feed (a line
// torn by a crash or a full disk), a line feed is written first, so the appended text always starts on a
// line of its own. `durable` also flushes the file to the disk. A write that fails (a full disk) cuts
// the file back to its length before the call, so no piece of `text` stays in it; a file the call
// created stays, empty. Appends to one file must not run at once (each caller serialises its own). On
// failure the error holds the system's reason alone ("Permission denied") and `failed_step`, when given,
// says whether opening or writing failed.
Result<void> append_line_safe(const std::filesystem::path& path, std::string_view text, bool durable,
                              AppendStep* failed_step = nullptr);

}  // namespace platform
