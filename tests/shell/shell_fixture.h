#pragma once
// Runs the whole program on the headless backend: `start` calls shell::run on its own thread and waits
// for the setup step; the process-wide switches are put back before and after every test.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/toast.h"
#include "platform/headless/headless_backend.h"
#include "shell/game_watcher.h"
#include "shell/install_id.h"
#include "shell/startup.h"
#include "shell/switches.h"
#include "tracker/notify_switch.h"

namespace shell_test {

// A process list the test writes; counts how often it was read.
class FakeProcesses final : public platform::ProcessSource {
 public:
  void list(std::vector<platform::ProcessInfo>& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++reads_;
    out = processes_;
  }
  void set(std::vector<platform::ProcessInfo> processes) {
    std::lock_guard<std::mutex> lock(mutex_);
    processes_ = std::move(processes);
  }
  void set_game_running(bool running) {
    if (running) {
      set({{"bash", std::nullopt}, {"MTGA.exe", std::filesystem::path("/opt/wine/wine64-preloader")}});
    } else {
      set({{"bash", std::nullopt}});
    }
  }
  int reads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  std::vector<platform::ProcessInfo> processes_;
  int reads_ = 0;
};

inline void reset_process_switches() {
  shell::reset_switches();
  overlay::reset_state();
  toast::reset_state();
  presence::reset_state();
  tracker::NOTIFY_MATCH_END = true;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_process_switches();
    processes = std::make_shared<FakeProcesses>();
    arena::set_process_source(processes);
  }

  void TearDown() override {
    loop.reset();
    arena::set_process_source(nullptr);
    install_id::set_random_source({});
    reset_process_switches();
  }

  // Starts the program with `args` and waits for setup; answers whether setup completed.
  bool start(std::vector<std::string> args = {"marrowlight"}) {
    backend.set_args(std::move(args));
    loop.emplace(backend, [this] { status = shell::run(backend); });
    return backend.wait_until_ready();
  }

  // Waits for `run` to return and answers the panic message it ended with ("" when none).
  std::string finish() {
    try {
      loop->join();
    } catch (const platform::Panic& p) {
      return p.what();
    }
    return "";
  }

  // Entries of the window log of "main" since the last call.
  std::vector<std::string> main_log() {
    auto log = backend.window_log("main");
    backend.clear_window_log("main");
    return log;
  }

  platform::App& app() { return backend.app(); }

  // Waits (in real time, bounded) until `done` holds: for effects of program threads that no clock
  // deadline orders, such as the watcher's first scan right after start.
  template <class Pred>
  static bool eventually(Pred done) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > bound) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  platform::headless::HeadlessBackend backend;
  std::optional<platform::headless::LoopThread> loop;
  std::shared_ptr<FakeProcesses> processes;
  std::atomic<int> status{-1};
};

}  // namespace shell_test
