/*
 * Sends each line to the installed sink or else to standard error, under one mutex that keeps
 * lines from different threads apart.
 */
#include "platform/diagnostics.h"

#include <unistd.h>

#include <mutex>

namespace platform {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}

}  // namespace

void diag(std::string_view line) {
  std::lock_guard<std::mutex> lock(sink_mutex());
  if (sink()) {
    // Runs with the mutex held, so a sink must not call diag or set_diag_sink.
    sink()(line);
    return;
  }
  std::string text(line);
  text.push_back('\n');
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // write() may take only part of the text; the loop resumes after it.
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void set_diag_sink(std::function<void(std::string_view)> s) {
  std::lock_guard<std::mutex> lock(sink_mutex());
  sink() = std::move(s);
}

void panic(const std::string& message) { throw Panic(message); }

}  // namespace platform
