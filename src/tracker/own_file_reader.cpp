#include "tracker/own_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tracker {
namespace {

// The history file is read in pieces of this size, so loading holds one piece and one line besides the
// records, never the whole text.
constexpr size_t kStreamChunkBytes = 1 << 20;

// Opens a file of this program's for reading: -1 with `missing` set when there is none, -1 with `error`
// set when it cannot be opened or is no regular file (a link to a device would never end, a FIFO would
// block), else the descriptor.
int open_own_file(const std::filesystem::path& path, bool& missing, std::string& error) {
  missing = false;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      missing = true;
    } else {
      error = std::strerror(errno);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FileText read_whole_file(const std::filesystem::path& path) {
  FileText out;
  bool missing = false;
  int fd = open_own_file(path, missing, out.error);
  if (fd < 0) {
    if (!missing) out.state = FileState::kFailed;
    return out;
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.state = FileState::kFailed;
      out.error = std::strerror(errno);
      out.text.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    out.text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  out.state = FileState::kRead;
  return out;
}

StreamedFile stream_lines(const std::filesystem::path& path, const std::function<void(std::string_view)>& fn) {
  StreamedFile out;
  bool missing = false;
  int fd = open_own_file(path, missing, out.error);
  if (fd < 0) {
    if (!missing) out.state = FileState::kFailed;
    return out;
  }
  std::vector<char> buf(kStreamChunkBytes);
  std::string pending;  // the start of a line that the previous piece did not finish
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.state = FileState::kFailed;
      out.error = std::strerror(errno);
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    out.bytes += static_cast<uint64_t>(n);
    std::string_view piece(buf.data(), static_cast<size_t>(n));
    out.ends_in_line_feed = piece.back() == '\n';
    while (!piece.empty()) {
      size_t lf = piece.find('\n');
      if (lf == std::string_view::npos) {
        pending.append(piece);
        break;
      }
      if (pending.empty()) {
        fn(piece.substr(0, lf));
      } else {
        pending.append(piece.substr(0, lf));
        fn(pending);
        pending.clear();
      }
      piece.remove_prefix(lf + 1);
    }
  }
  ::close(fd);
  if (!pending.empty()) fn(pending);
  out.state = FileState::kRead;
  return out;
}

uint64_t count_line_feeds(const std::filesystem::path& path) {
  bool missing = false;
  std::string error;
  int fd = open_own_file(path, missing, error);
  if (fd < 0) return 0;
  std::vector<char> buf(kStreamChunkBytes);
  uint64_t count = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    count += static_cast<uint64_t>(std::count(buf.data(), buf.data() + n, '\n'));
  }
  ::close(fd);
  return count;
}

}  // namespace tracker
