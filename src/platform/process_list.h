#pragma once
// The machine's processes: names and executable paths. A ProcessSource lists them; a ProcessSnapshot
// keeps the latest list and is refreshed in place, so a periodic scan reuses it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessInfo {
  std::string name;                         // raw bytes; may be invalid UTF-8
  std::optional<std::filesystem::path> exe;  // none where the system does not give it
};

class ProcessSource {
 public:
  virtual ~ProcessSource() = default;
  // Replaces `out` with the current processes. Never fails: unreadable processes are left out or
  // listed without an executable.
  virtual void list(std::vector<ProcessInfo>& out) = 0;
};

// Reads `<root>/<pid>/comm` (the name) and the link `<root>/<pid>/exe` for every numeric entry.
std::shared_ptr<ProcessSource> proc_process_source(std::filesystem::path root = "/proc");

class ProcessSnapshot {
 public:
  explicit ProcessSnapshot(std::shared_ptr<ProcessSource> source);
  void refresh();
  const std::vector<ProcessInfo>& processes() const { return processes_; }

 private:
  std::shared_ptr<ProcessSource> source_;
  std::vector<ProcessInfo> processes_;  // the latest list, empty before the first refresh
};

}  // namespace platform
