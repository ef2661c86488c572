#include "platform/plugins/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform::net {
namespace {

Error step_error(const char* step, const std::filesystem::path& path, int err) {
  return make_error(std::string(step) + " " + path.string() + ": " + std::strerror(err));
}

int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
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

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  // Hidden, and named after the target, so a leftover from a power cut is recognisable.
  std::string pattern = (folder / ("." + path.filename().string() + ".new-XXXXXX")).string();
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return step_error("create", pattern, errno);
  const std::filesystem::path temp = pattern;

  auto abandon = [&](const char* step, int err) -> Result<void> {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return step_error(step, temp, err);
  };
  if (::fchmod(fd, mode) != 0) return abandon("chmod", errno);
  if (int err = write_all(fd, bytes)) return abandon("write", err);
  if (::fsync(fd) != 0) return abandon("sync", errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("close", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("rename", errno);

  // Flush the folder so the rename survives a power cut; some file systems refuse, the file is in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return ok();
}

}  // namespace platform::net
