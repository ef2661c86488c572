#pragma once
// A throw-away home for one benchmark run, so no run touches a real profile or finds an earlier run's
// web data.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace bench_desktop {

class ScratchHome {
 public:
  ScratchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mlg-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      std::filesystem::path dir = std::string(name) == "HOME" ? root_ : root_ / name;
      std::filesystem::create_directories(dir);
      setenv(name, dir.c_str(), 1);
    }
    std::filesystem::permissions(root_ / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
  }
  ~ScratchHome() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace bench_desktop
