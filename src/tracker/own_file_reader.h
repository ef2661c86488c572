#pragma once
// Reading the tracker's own files: whole (the deleted ids) or line by line (the history, which can be
// tens of megabytes). A path that leads to anything but a regular file is refused before a byte is read:
// a link to a device would never end, a FIFO would block the tracker.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tracker {

// What reading a file found.
enum class FileState { kRead, kMissing, kFailed };

struct FileText {
  FileState state = FileState::kMissing;
  std::string text;   // kRead: the whole file
  std::string error;  // kFailed: the system's reason
};

// The whole file at `path`.
FileText read_whole_file(const std::filesystem::path& path);

// What streaming a file's lines found.
struct StreamedFile {
  FileState state = FileState::kMissing;
  std::string error;              // kFailed: the system's reason
  uint64_t bytes = 0;             // bytes read
  bool ends_in_line_feed = true;  // false when the last line has no line feed (a torn append)
};

// Hands every line of the file (without its line feed) to `fn`, in order, the last one too when no line
// feed ends it. The file is read in pieces of a megabyte, so only one piece and one line are held at a
// time. On a read error `fn` has seen the lines before it.
StreamedFile stream_lines(const std::filesystem::path& path, const std::function<void(std::string_view)>& fn);

// The number of line feeds in the file (0 when it cannot be read): enough to reserve its records.
uint64_t count_line_feeds(const std::filesystem::path& path);

// Cuts `text` at line feeds and hands each piece to `fn`; the piece after the last line feed is handed
// on when not empty.
template <class Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    fn(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace tracker
