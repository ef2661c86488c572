#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

int open_retry(const char* path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Flushes the folder so a rename in it survives a power cut. Best effort: the new file is in place
// already, and some file systems refuse to sync a directory.
void sync_folder(const std::filesystem::path& folder) {
  std::string name = folder.empty() ? std::string(".") : folder.string();
  int fd = open_retry(name.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<void> create_private_dirs(const std::filesystem::path& dir) {
  if (dir.empty()) return ok();
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return ok();
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return step_error("mkdir", built, errno);
  }
  if (!std::filesystem::is_directory(dir, ec)) return step_error("mkdir", dir, ENOTDIR);
  return ok();
}

unsigned replacement_mode(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kPrivateFileMode;
  return static_cast<unsigned>(st.st_mode) & kPrivateFileMode;
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  return write_file_atomic(path, text, temp);
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text,
                               const std::filesystem::path& temp_path) {
  const mode_t mode = replacement_mode(path);
  int fd = open_retry(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return step_error("create", temp_path, errno);
  // A temporary file left by an earlier run keeps its old mode through O_TRUNC.
  (void)::fchmod(fd, mode);

  auto abandon = [&](const char* step, int err) -> Result<void> {
    ::close(fd);
    ::unlink(temp_path.c_str());
    return step_error(step, temp_path, err);
  };
  if (int err = write_all(fd, text)) return abandon("write", err);
  if (::fsync(fd) != 0) return abandon("sync", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp_path.c_str());
    return step_error("close", temp_path, err);
  }
  if (::rename(temp_path.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp_path.c_str());
    return step_error("rename", path, err);
  }
  sync_folder(path.parent_path());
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
  if (can_read && ::fstat(fd, &st) == 0 && st.st_size > 0) {
    char last = '\n';
    ssize_t n = ::pread(fd, &last, 1, st.st_size - 1);
    if (n == 1 && last != '\n') out.push_back('\n');
  }
  out.append(text);

  if (int err = write_all(fd, out)) {
    ::close(fd);
    return fail(AppendStep::kWrite, err);
  }
  if (durable && ::fdatasync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail(AppendStep::kWrite, err);
  }
  if (::close(fd) != 0) return fail(AppendStep::kWrite, errno);
  return ok();
}

}  // namespace platform
