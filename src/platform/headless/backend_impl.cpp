/*
 * Formats values as text and reads a thread's state from /proc, by which the backend judges
 * whether its program threads have come to rest.
 */
#include "platform/headless/backend_impl.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform::headless {

std::string num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string flag(bool v) { return v ? "true" : "false"; }

std::string type_text(WindowType type) {
  switch (type) {
    case WindowType::Notification:
      return "notification";
    case WindowType::Utility:
      return "utility";
    case WindowType::Normal:
      break;
  }
  return "normal";
}

int current_tid() { return static_cast<int>(::syscall(SYS_gettid)); }

bool thread_blocked(int tid) {
  std::string text;
  try {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    if (!in) return true;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return true;  // the thread ended between opening and reading ("No such process")
  }
  // A thread name may itself contain spaces or parentheses, so the search is for the last one: in
  // "42 (a) b) S 1" the state S stands two characters after it.
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return true;
  char state = text[close + 2];
  return state != 'R';
}

}  // namespace platform::headless
