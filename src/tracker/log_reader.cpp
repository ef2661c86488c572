#include "tracker/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace tracker {
namespace {

// Owns one open file descriptor. Opening never blocks: a FIFO opened for reading would otherwise wait
// for a writer for ever.
class File {
 public:
  explicit File(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Reads from `from` until `to` (or the size the file has once open, when `to` is none).
ReadResult read_range(const std::filesystem::path& path, uint64_t from, std::optional<uint64_t> to,
                      const ChunkFn& sink, std::optional<FileIdentity> expected) {
  ReadResult result;
  File file(path);
  if (file.fd() < 0) {
    result.error = errno_text("open");
    return result;
  }
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) {
    result.error = errno_text("stat");
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = "open: not a regular file";
    return result;
  }
  if (expected && identity_of(st) != *expected) {
    result.error = "open: the file was replaced";
    return result;
  }
  // What lies past the size at opening was written meanwhile; the next read takes it.
  const uint64_t size_at_open = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  if (!to) to = size_at_open;
  if (from >= *to) return result;
  // A poll's growth is usually a few lines: no need for a whole chunk's buffer then.
  size_t capacity = kReadChunkBytes;
  if (to) capacity = static_cast<size_t>(std::min<uint64_t>(capacity, *to - from));
  // Not zeroed: every byte handed on was read first, and clearing it would cost a pass over the buffer.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(capacity);
  uint64_t pos = from;
  while (!to || pos < *to) {
    size_t want = kReadChunkBytes;
    if (to) want = static_cast<size_t>(std::min<uint64_t>(want, *to - pos));
    if (pos > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      result.error = "read: position out of range";
      return result;
    }
    // Fill the buffer as far as the file allows, so every chunk but the last is full.
    size_t got = 0;
    int read_errno = 0;
    while (got < want) {
      ssize_t n = ::pread(file.fd(), buffer.get() + got, want - got, static_cast<off_t>(pos + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        read_errno = errno;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (got > 0) {
      sink(std::string_view(buffer.get(), got));
      pos += got;
      result.bytes += got;
    }
    if (got < want) {
      if (read_errno != 0) {
        result.error = std::string("read: ") + std::strerror(read_errno);
      } else {
        result.error = "read: file ended early";
      }
      return result;
    }
  }
  return result;
}

}  // namespace

std::optional<LogFileInfo> look_at(const std::filesystem::path& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = errno_text("stat");
    return std::nullopt;
  }
  LogFileInfo info;
  info.regular = S_ISREG(st.st_mode);
  info.size = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  info.identity = identity_of(st);
  return info;
}

ReadResult read_span(const std::filesystem::path& path, uint64_t from, uint64_t to, const ChunkFn& sink,
                     std::optional<FileIdentity> expected) {
  if (from >= to) return {};
  return read_range(path, from, to, sink, expected);
}

ReadResult read_whole(const std::filesystem::path& path, const ChunkFn& sink) {
  return read_range(path, 0, std::nullopt, sink, std::nullopt);
}

}  // namespace tracker
