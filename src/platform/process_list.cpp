#include "platform/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

// A process name is at most 15 bytes and a newline; a longer read is cut there.
constexpr size_t kNameBytes = 64;
constexpr size_t kPathBytes = 4096;

bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// The watcher lists every process every few seconds for as long as the program runs, so the listing
// stays a handful of plain system calls per process: the folder is opened once and each file is read
// relative to it into a buffer on the stack, with no stream or path objects made along the way; the
// link of a process already seen under the same name is not read again.
class ProcSource final : public ProcessSource {
 public:
  explicit ProcSource(std::filesystem::path root) : root_(std::move(root)) {}

  void list(std::vector<ProcessInfo>& out) override {
    size_t count = 0;
    DIR* dir = opendir(root_.c_str());
    if (dir != nullptr) {
      const int dir_fd = dirfd(dir);
      while (const dirent* entry = readdir(dir)) {
        if (!all_digits(entry->d_name)) continue;
        std::array<char, kNameBytes> name{};
        ssize_t name_length = read_at(dir_fd, entry->d_name, "comm", name.data(), name.size());
        if (name_length < 0) continue;  // the process ended meanwhile
        if (name_length > 0 && name[static_cast<size_t>(name_length) - 1] == '\n') --name_length;
        const std::string_view read_name(name.data(), static_cast<size_t>(name_length));
        const unsigned long pid = std::strtoul(entry->d_name, nullptr, 10);
        if (count == seen_.size()) seen_.emplace_back();
        Seen& seen = seen_[count++];
        // A process keeps its executable until it runs another one, and running another one renames
        // it: the same process under the same name at the same place in the list keeps its link.
        if (seen.pid == pid && seen.info.name == read_name) continue;
        seen.pid = pid;
        ProcessInfo& info = seen.info;
        info.name.assign(read_name);
        std::array<char, kPathBytes> exe{};
        ssize_t exe_length = link_at(dir_fd, entry->d_name, exe.data(), exe.size());
        if (exe_length > 0) {
          std::string_view target(exe.data(), static_cast<size_t>(exe_length));
          if (!info.exe || info.exe->native() != target) info.exe = std::filesystem::path(std::string(target));
        } else {
          info.exe.reset();
        }
      }
      closedir(dir);
    }
    seen_.resize(count);
    // Assigned in place: the strings of `out` keep their storage from the last scan.
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = seen_[i].info;
  }

 private:
  // Reads `<pid>/<file>` under the folder into `buf`; the byte count, or -1 when it cannot be read.
  static ssize_t read_at(int dir_fd, const char* pid, const char* file, char* buf, size_t size) {
    std::array<char, kNameBytes> path{};
    if (std::snprintf(path.data(), path.size(), "%s/%s", pid, file) >= static_cast<int>(path.size())) return -1;
    const int fd = openat(dir_fd, path.data(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t n = 0;
    do {
      n = read(fd, buf, size);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n;
  }

  // The target of `<pid>/exe`; -1 where the system does not give it (kernel threads, other users).
  static ssize_t link_at(int dir_fd, const char* pid, char* buf, size_t size) {
    std::array<char, kNameBytes> path{};
    if (std::snprintf(path.data(), path.size(), "%s/exe", pid) >= static_cast<int>(path.size())) return -1;
    ssize_t n = readlinkat(dir_fd, path.data(), buf, size);
    return n >= static_cast<ssize_t>(size) ? -1 : n;
  }

  struct Seen {
    unsigned long pid = 0;
    ProcessInfo info;
  };
  std::filesystem::path root_;
  std::vector<Seen> seen_;  // the processes of the last scan, in folder order
};

}  // namespace

std::shared_ptr<ProcessSource> proc_process_source(std::filesystem::path root) {
  return std::make_shared<ProcSource>(std::move(root));
}

ProcessSnapshot::ProcessSnapshot(std::shared_ptr<ProcessSource> source) : source_(std::move(source)) {}

void ProcessSnapshot::refresh() {
  if (source_) {
    source_->list(processes_);
  } else {
    processes_.clear();
  }
}

}  // namespace platform
