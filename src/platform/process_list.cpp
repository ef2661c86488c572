#include "platform/process_list.h"

#include <fstream>
#include <iterator>

namespace platform {
namespace {

class ProcSource final : public ProcessSource {
 public:
  explicit ProcSource(std::filesystem::path root) : root_(std::move(root)) {}

  void list(std::vector<ProcessInfo>& out) override {
    out.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(root_, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const std::string pid = it->path().filename().string();
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string name;
      try {
        std::ifstream comm(it->path() / "comm", std::ios::binary);
        if (!comm) continue;  // the process ended meanwhile
        name.assign(std::istreambuf_iterator<char>(comm), std::istreambuf_iterator<char>());
      } catch (const std::exception&) {
        continue;  // it ended between opening and reading: the read fails with "No such process"
      }
      if (!name.empty() && name.back() == '\n') name.pop_back();
      ProcessInfo info{std::move(name), std::nullopt};
      std::error_code link_ec;
      auto exe = std::filesystem::read_symlink(it->path() / "exe", link_ec);
      if (!link_ec) info.exe = std::move(exe);
      out.push_back(std::move(info));
    }
  }

 private:
  std::filesystem::path root_;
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
