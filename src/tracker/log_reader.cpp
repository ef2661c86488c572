#include "tracker/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

namespace tracker {
namespace {

// Opens a log for reading. Opening never blocks: a FIFO opened for reading would otherwise wait for a
// writer for ever.
int open_log(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Reads [from, to) of the open file, in chunks, until the range is done or the file ends or fails.
ReadResult read_open(int fd, uint64_t from, uint64_t to, const ChunkFn& sink) {
  ReadResult result;
  if (from >= to) return result;
  // A poll's growth is usually a few lines: no need for a whole chunk's buffer then.
  const size_t capacity = static_cast<size_t>(std::min<uint64_t>(kReadChunkBytes, to - from));
  // Not zeroed: every byte handed on was read first, and clearing it would cost a pass over the buffer.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(capacity);
  uint64_t pos = from;
  while (pos < to) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadChunkBytes, to - pos));
    if (pos > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      result.error = "read: position out of range";
      return result;
    }
    // Fill the buffer as far as the file allows, so every chunk but the last is full.
    size_t got = 0;
    int read_errno = 0;
    while (got < want) {
      ssize_t n = ::pread(fd, buffer.get() + got, want - got, static_cast<off_t>(pos + got));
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
  info.written = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return info;
}

bool same_log(const LogFingerprint& before, const LogFingerprint& now) {
  if (before.identity != now.identity) return false;
  const size_t common = std::min(before.head.size(), now.head.size());
  return std::string_view(before.head).substr(0, common) == std::string_view(now.head).substr(0, common);
}

std::optional<LogFile> LogFile::open(const std::filesystem::path& path, std::string* error) {
  int fd = open_log(path);
  if (fd < 0) {
    if (error) *error = errno_text("open");
    return std::nullopt;
  }
  struct stat st {};
  const bool queried = ::fstat(fd, &st) == 0;
  if (!queried || !S_ISREG(st.st_mode)) {
    if (error) *error = queried ? "open: not a regular file" : errno_text("stat");
    ::close(fd);
    return std::nullopt;
  }
  return LogFile(fd, identity_of(st));
}

LogFile::LogFile(LogFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    identity_ = other.identity_;
  }
  return *this;
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<uint64_t> LogFile::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
}

ReadResult LogFile::read(uint64_t from, uint64_t to, const ChunkFn& sink) const { return read_open(fd_, from, to, sink); }

std::string LogFile::head(uint64_t length) const {
  std::string head(static_cast<size_t>(std::min<uint64_t>(length, kLogHeadBytes)), '\0');
  size_t got = 0;
  while (got < head.size()) {
    ssize_t n = ::pread(fd_, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

ReadResult read_span(const std::filesystem::path& path, uint64_t from, uint64_t to, const ChunkFn& sink) {
  if (from >= to) return {};
  std::string error;
  std::optional<LogFile> file = LogFile::open(path, &error);
  if (!file) return ReadResult{0, std::move(error)};
  return file->read(from, to, sink);
}

ReadResult read_whole(const std::filesystem::path& path, const ChunkFn& sink) {
  std::string error;
  std::optional<LogFile> file = LogFile::open(path, &error);
  if (!file) return ReadResult{0, std::move(error)};
  // What lies past the size at opening was written meanwhile; the next read takes it.
  std::optional<uint64_t> size = file->size();
  if (!size) return ReadResult{0, errno_text("stat")};
  return file->read(0, *size, sink);
}

}  // namespace tracker
