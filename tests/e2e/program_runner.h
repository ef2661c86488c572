#pragma once
// Running the real program in a temporary home for end-to-end tests: its environment (every folder it
// could touch inside one temporary root, no session bus, the test's X display), and a started copy of it
// in a process group of its own whose standard error goes to a file.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits, in real time but bounded by `limit`, for `condition`.
inline bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A temporary root with the folders the program uses, and the environment that points it there.
class ProgramHome {
 public:
  ProgramHome() {
    const char* base = std::getenv("MLG_TEST_TMP");
    fs::path parent = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(parent);
    std::string templ = (parent / "e2e-XXXXXX").string();
    root_ = mkdtemp(templ.data());
    fs::create_directories(log_dir());
    fs::create_directories(root_ / "data");
    fs::create_directories(runtime_dir());
    fs::permissions(runtime_dir(), fs::perms::owner_all, fs::perm_options::replace);
  }
  ~ProgramHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  const fs::path& root() const { return root_; }
  fs::path home() const { return root_ / "home"; }
  fs::path log_dir() const { return home() / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA"; }
  fs::path runtime_dir() const { return root_ / "run"; }
  fs::path data_dir() const { return root_ / "data" / "com.marrowlight.desktop"; }
  fs::path history_file() const { return data_dir() / "tracker-matches.jsonl"; }
  fs::path instance_socket() const { return runtime_dir() / "com.marrowlight.desktop.instance"; }

  std::map<std::string, std::string> env() const {
    std::map<std::string, std::string> env = {
        {"HOME", home().string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_STATE_HOME", (root_ / "state").string()},
        {"XDG_RUNTIME_DIR", runtime_dir().string()},
        {"USER", "e2e"},
        // A bus address that leads nowhere: the program runs without a tray icon and starts no bus.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (runtime_dir() / "no-session-bus").string()},
        {"GDK_BACKEND", "x11"},
        {"NO_AT_BRIDGE", "1"},
        {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
        {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
    };
    if (const char* display = std::getenv("DISPLAY")) env["DISPLAY"] = display;
    if (const char* auth = std::getenv("XAUTHORITY")) env["XAUTHORITY"] = auth;
    return env;
  }

 private:
  fs::path root_;
};

// The program, started directly (the test needs its own exit status), in a process group of its own;
// its standard output goes to `stdout_file` when one is given.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const fs::path& stderr_file, const std::optional<fs::path>& stdout_file = std::nullopt) {
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (err >= 0) ::dup2(err, 2);
      if (stdout_file) {
        int out = ::open(stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) ::dup2(out, 1);
      }
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~Program() { stop(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  // Whether it still runs; records its wait status once it ended.
  bool running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return false;
    }
    return true;
  }

  // Its wait status once it has ended by itself within `limit`; none otherwise.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    wait_until([&] { return !running(); }, limit);
    return status_;
  }

  // Sends SIGTERM to the program alone and answers its wait status, or none when it did not end
  // within `limit`.
  std::optional<int> terminate(std::chrono::milliseconds limit) {
    if (!running()) return status_;
    kill(pid_, SIGTERM);
    return wait_for_exit(limit);
  }

  // Ends its process group for good.
  void stop() {
    if (pid_ <= 0) return;
    if (running()) {
      kill(-pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    kill(-pid_, SIGKILL);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

inline bool exited_with(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

}  // namespace e2e
