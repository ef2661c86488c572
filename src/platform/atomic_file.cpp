/*
 * Replaces whole files through a temporary file and a rename, appends lines that leave no torn
 * piece behind, and makes folders closed to other users. write_file_atomic drives a
 * FileReplacement through begin, write, sync, commit and sync_folder, and an early return lets the
 * destructor remove the temporary file. ReplaceOptions decides the temporary's name and the mode,
 * with replacement_mode as the fallback. append_line_safe works on the file itself instead and
 * undoes a failed write by truncation. Failures come back as results built from errno, which has
 * to be read before another call changes it.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "platform/file_modes.h"

namespace platform {
namespace {

std::string reason(int err) { return std::strerror(err); }

Error step_error(const char* step, const std::filesystem::path& path, int err) {
  return make_error(std::string(step) + " " + path.string() + ": " + reason(err));
}

// Writes all of `text`, retrying short writes and interruptions; answers 0 or the errno.
int write_all(int fd, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that makes no progress sets no errno; without this the loop could spin forever.
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// O_CLOEXEC is added to every open made here, so a program started meanwhile does not inherit the
// descriptor.
int open_retry(const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Flushes the folder holding `file` so a rename in it survives a power cut.
void sync_folder_of(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  // A bare file name has an empty parent path, which open would refuse; its folder is the current
  // one.
  std::string name = folder.empty() ? std::string(".") : folder.string();
  int fd = open_retry(name.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

// Walks the path from its root: for "/a/b" it tries "/", "/a", then "/a/b". A part that exists
// answers EEXIST and is passed over with its mode unchanged, which also covers another process
// making it at the same moment.
Result<void> create_dirs_with_mode(const std::filesystem::path& dir, unsigned mode) {
  if (dir.empty()) return ok();
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return ok();
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), static_cast<mode_t>(mode)) == 0) {
      (void)::chmod(built.c_str(), static_cast<mode_t>(mode));
      continue;
    }
    if (errno == EEXIST) continue;
    return step_error("mkdir", built, errno);
  }
  // EEXIST is also the answer when the last part is a plain file, so only this check tells that
  // case from success.
  if (!std::filesystem::is_directory(dir, ec)) return step_error("mkdir", dir, ENOTDIR);
  return ok();
}

Result<void> create_private_dirs(const std::filesystem::path& dir) { return create_dirs_with_mode(dir, 0700); }

Result<void> make_private_tree(const std::filesystem::path& dir) {
  if (Result<void> made = create_private_dirs(dir); !made) return made;
  constexpr mode_t kOthers = S_IRWXG | S_IRWXO;
  auto close_to_others = [](const std::filesystem::path& path, std::filesystem::file_status status) {
    if (!std::filesystem::exists(status) || std::filesystem::is_symlink(status)) return;
    if (status.permissions() == std::filesystem::perms::unknown) return;
    const auto mode = static_cast<mode_t>(status.permissions());
    // Owner and special bits stay as they are: 0755 becomes 0700 and 0644 becomes 0600. An entry
    // already closed gets no chmod at all.
    if ((mode & kOthers) != 0) (void)::chmod(path.c_str(), mode & ~kOthers & 07777);
  };
  std::error_code ec;
  // status follows a link at `dir` itself, while the entries below are read with symlink_status,
  // so links among them are recognised and skipped.
  close_to_others(dir, std::filesystem::status(dir, ec));
  for (std::filesystem::recursive_directory_iterator
           it(dir, std::filesystem::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    close_to_others(it->path(), it->symlink_status(entry_ec));
  }
  return ok();
}

Result<void> make_private_tree_once(const std::filesystem::path& dir) {
  const std::filesystem::path marker = dir / kClosedTreeMarker;
  std::error_code ec;
  if (std::filesystem::exists(marker, ec)) return create_private_dirs(dir);
  // The marker is written only after the walk, so a run that is stopped midway leaves none and the
  // next call walks again.
  if (Result<void> closed = make_private_tree(dir); !closed) return closed;
  // Without the marker the next start walks again, which closes just as well: a failure here is not one.
  (void)write_private_file_atomic(marker, "");
  return ok();
}

unsigned replacement_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kPrivateFileMode;
  // The mask can only take bits away: 0644 gives 0600, 0400 stays 0400, and execute bits are
  // dropped. Callers that need those must set ReplaceOptions::mode.
  return static_cast<unsigned>(st.st_mode) & kPrivateFileMode;
}

std::filesystem::path replacement_target(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  constexpr int kMaxLinks = 40;
  // The bound ends a circle of links; after 40 hops the original path is answered, as for a link
  // that cannot be read.
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::symlink_status(current, ec);
    if (!std::filesystem::is_symlink(st)) {
      // A missing end of the chain is accepted, so replacing through a dangling link creates the
      // file it points to.
      return std::filesystem::is_regular_file(st) || !std::filesystem::exists(st) ? current : path;
    }
    std::filesystem::path target = std::filesystem::read_symlink(current, ec);
    if (ec) return path;
    // A relative target counts from the folder of the link holding it: "/x/link" to "data/f" gives
    // "/x/data/f".
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return path;
}

ReplaceOptions ReplaceOptions::with_temp(std::filesystem::path temp) {
  ReplaceOptions options;
  options.temp_path = std::move(temp);
  return options;
}

ReplaceOptions ReplaceOptions::fresh_with_mode(unsigned mode) {
  // mode_best_effort stays false here, so a file system that refuses the mode makes begin fail.
  ReplaceOptions options;
  options.unique_temp = true;
  options.mode = mode;
  return options;
}

ReplaceOptions ReplaceOptions::user_file(const std::filesystem::path& target) {
  ReplaceOptions options;
  options.mode = user_file_mode_for(target);
  options.mode_best_effort = true;
  return options;
}

Result<FileReplacement> FileReplacement::begin(const std::filesystem::path& target, const ReplaceOptions& options) {
  const mode_t mode = static_cast<mode_t>(options.mode.value_or(replacement_mode(target)));
  std::filesystem::path temp;
  int fd = -1;
  if (options.unique_temp) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Hidden, and named after the target, so a leftover from a power cut is recognisable.
    std::string pattern = (folder / ("." + target.filename().string() + ".new-XXXXXX")).string();
    do {
      // mkostemp writes the chosen name over the X's in `pattern`, which is why the temporary's
      // path is taken from it afterwards.
      fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    temp = pattern;
  } else {
    if (options.temp_path) {
      temp = *options.temp_path;
    } else {
      temp = target;
      temp += ".tmp";
    }
    // O_NOFOLLOW makes the open fail on a symbolic link at the temporary's name, so O_TRUNC cannot
    // empty the file behind it.
    fd = open_retry(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, mode);
  }
  if (fd < 0) return step_error("create", temp, errno);
  // From here the object owns the descriptor and the temporary, so the error return below also
  // closes and removes them.
  FileReplacement replacement(target, std::move(temp), fd);
  // A temporary file left by an earlier run keeps its old mode through O_TRUNC, and a fresh one has the
  // creation mode narrowed by the umask.
  if (::fchmod(fd, mode) != 0 && options.mode && !options.mode_best_effort) {
    return step_error("chmod", replacement.temp_, errno);
  }
  return replacement;
}

FileReplacement::FileReplacement(std::filesystem::path target, std::filesystem::path temp, int fd)
    : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(other.fd_), committed_(other.committed_) {
  other.fd_ = -1;
  other.committed_ = true;  // the moved-from object owns no temporary file any more
}

FileReplacement::~FileReplacement() {
  // After a commit that failed, fd_ is already -1 but committed_ is still false: nothing is closed
  // twice and the temporary is still removed.
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

Result<void> FileReplacement::write(std::string_view text) {
  if (int err = write_all(fd_, text)) return step_error("write", temp_, err);
  return ok();
}

Result<void> FileReplacement::restart() {
  // Truncating does not move the write position. Without the seek, a restart after 100 bytes would
  // put 100 zero bytes before the new content.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return step_error("truncate", temp_, errno);
  return ok();
}

Result<void> FileReplacement::sync() {
  if (::fsync(fd_) != 0) return step_error("sync", temp_, errno);
  return ok();
}

Result<void> FileReplacement::commit() {
  const int fd = fd_;
  // Cleared before the close, because even a failed close releases the descriptor on Linux; a
  // second close could hit a file another thread has just opened.
  fd_ = -1;
  if (::close(fd) != 0) return step_error("close", temp_, errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return step_error("rename", target_, errno);
  committed_ = true;
  return ok();
}

void FileReplacement::sync_folder() const { sync_folder_of(target_); }

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text,
                               const ReplaceOptions& options) {
  auto replacement = FileReplacement::begin(path, options);
  if (!replacement) return make_error(replacement.error());
  if (auto r = replacement->write(text); !r) return r;
  // The flush must come before the rename, or a power cut could leave the new name pointing at
  // content that never reached the disk.
  if (auto r = replacement->sync(); !r) return r;
  if (auto r = replacement->commit(); !r) return r;
  replacement->sync_folder();
  return ok();
}

Result<void> write_private_file_atomic(const std::filesystem::path& path, std::string_view text) {
  // Every file this program replaces is already readable by its user alone.
  return write_file_atomic(path, text);
}

Result<void> append_line_safe(const std::filesystem::path& path, std::string_view text, bool durable,
                              AppendStep* failed_step) {
  auto fail = [&](AppendStep step, int err) -> Result<void> {
    if (failed_step) *failed_step = step;
    return make_error(reason(err));
  };

  // Read access is only needed to look at the last byte; a write-only file is still appended to.
  bool can_read = true;
  int fd = open_retry(path.c_str(), O_RDWR | O_APPEND | O_CREAT, kPrivateFileMode);
  if (fd < 0 && errno == EACCES) {
    can_read = false;
    fd = open_retry(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, kPrivateFileMode);
  }
  if (fd < 0) return fail(AppendStep::kOpen, errno);

  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(AppendStep::kOpen, err);
  }
  if (can_read && st.st_size > 0) {
    // Starts as a line feed, so a failed read adds no extra one.
    char last = '\n';
    ssize_t n = ::pread(fd, &last, 1, st.st_size - 1);
    if (n == 1 && last != '\n') out.push_back('\n');
  }
  // The mending line feed and the text go out as one buffer and are undone together. With "abc" in
  // the file and "d\n" to add, "\nd\n" is written; a failure cuts back to 3 bytes. No final line
  // feed is added, so `text` must bring its own.
  out.append(text);

  // A write that fails part-way (a full disk) would leave the start of the text as a torn last line for
  // every reader, a backup or a copy, until something mends it: the file is cut back to what it held.
  auto fail_written = [&](int err) {
    while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
    }
    ::close(fd);
    return fail(AppendStep::kWrite, err);
  };
  if (int err = write_all(fd, out)) return fail_written(err);
  // A failed flush is cut back too, so a caller told of the failure can append the same text again
  // without doubling it.
  if (durable && ::fdatasync(fd) != 0) return fail_written(errno);
  if (::close(fd) != 0) return fail(AppendStep::kWrite, errno);
  return ok();
}

}  // namespace platform
