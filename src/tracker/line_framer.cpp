#include "tracker/line_framer.h"

#include <cstring>

#include "platform/unicode_text.h"
#include "tracker/utf8_lossy.h"

namespace tracker {

void LineFramer::append_unfinished(std::string_view bytes) {
  // pending_ never holds more than kMaxLineBytes, so each round drops one whole over-long run.
  while (pending_.size() + bytes.size() > kMaxLineBytes) {
    size_t completes_run = kMaxLineBytes + 1 - pending_.size();
    bytes.remove_prefix(completes_run);
    pending_.clear();
  }
  pending_.append(bytes);
}

void LineFramer::emit(std::string_view raw, const LineFn& on_line) {
  if (platform::is_valid_utf8(raw)) {
    on_line(raw);
    return;
  }
  decoded_ = decode_utf8_lossy(raw);
  on_line(decoded_);
}

void LineFramer::push(std::string_view bytes, const LineFn& on_line) {
  while (!bytes.empty()) {
    if (pending_.empty()) {
      // NUL bytes in front of a line are what a crash leaves where writes were lost, often megabytes
      // of them: they are no part of the line and must not count towards its length limit.
      size_t nuls = 0;
      while (nuls < bytes.size() && bytes[nuls] == '\0') ++nuls;
      bytes.remove_prefix(nuls);
      if (bytes.empty()) return;
    }
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    if (lf == nullptr) {
      append_unfinished(bytes);
      return;
    }
    size_t len = static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
    std::string_view piece = bytes.substr(0, len);
    bytes.remove_prefix(len + 1);
    if (pending_.empty() && piece.size() <= kMaxLineBytes) {
      emit(piece, on_line);  // the common case: the whole line lies inside this read, no copy
      continue;
    }
    append_unfinished(piece);
    std::string line = std::move(pending_);
    pending_.clear();
    emit(line, on_line);
  }
}

void LineFramer::finish(const LineFn& on_line) {
  if (pending_.empty()) return;
  std::string line = std::move(pending_);
  pending_.clear();
  emit(line, on_line);
}

}  // namespace tracker
