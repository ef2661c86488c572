#pragma once
// Diagnostics and broken invariants. Diagnostics are single lines on standard error; there are no log
// levels and no log file. A broken invariant panics: it ends the thread that meets it, and the program
// when that thread is the event loop's.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Writes `line` and a line feed to standard error in one write.
void diag(std::string_view line);

// Replaces where diagnostic lines go (tests capture them); an empty function restores standard error.
void set_diag_sink(std::function<void(std::string_view)> sink);

// Thrown by `panic`; caught at the top of every thread the framework starts.
class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& message) : std::runtime_error(message) {}
};

// Thrown out of a sleep when the application shuts down, so sleeping threads unwind and end quietly.
class ThreadCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "thread cancelled"; }
};

[[noreturn]] void panic(const std::string& message);

}  // namespace platform
