#pragma once
// Cutting a byte stream into log lines. Bytes arrive in pieces of any size (one poll's growth, read in
// bounded chunks); only complete lines leave, each decoded on its own, so a character whose bytes were
// split between two reads stays whole. A line feed byte never occurs inside a multi-byte UTF-8
// character, which is what makes cutting before decoding safe.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tracker {

// The longest unfinished line kept: 8 MiB. A line that grows past it loses everything gathered so far
// (kMaxLineBytes + 1 bytes); whatever follows, up to the next line feed, is handed on as a line of its
// own. The same rule holds however the bytes were split between reads, for the previous log and the
// polled log alike, so memory stays bounded by one chunk plus this limit.
constexpr size_t kMaxLineBytes = 8 * 1024 * 1024;

class LineFramer {
 public:
  // Receives one complete line: decoded text without its line feed (a carriage return before the line
  // feed stays; the parser strips it). The view is valid only during the call.
  using LineFn = std::function<void(std::string_view line)>;

  // Takes the next bytes of the stream and hands every line they complete to `on_line`, in order. NUL
  // bytes at the start of a line are skipped.
  void push(std::string_view bytes, const LineFn& on_line);

  // End of stream: hands the unfinished line on as a last line, when there is one, and empties it.
  void finish(const LineFn& on_line);

  // Forgets the unfinished line (the log was truncated or replaced).
  void clear() { pending_.clear(); }

  // Bytes of the unfinished line held (never above kMaxLineBytes).
  size_t pending_bytes() const { return pending_.size(); }

 private:
  // Adds bytes that contain no line feed to the unfinished line, applying the length limit.
  void append_unfinished(std::string_view bytes);
  void emit(std::string_view raw, const LineFn& on_line);

  std::string pending_;  // raw bytes of the unfinished line, at most kMaxLineBytes
  std::string decoded_;  // scratch for lines that need replacement characters
};

}  // namespace tracker
