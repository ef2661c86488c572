#pragma once
// The whole program on the headless backend, as the companion windows see it: the shell started with
// its watcher reading a fake process list, monitors chosen per test, and helpers to read the window
// logs, the setting files and the events.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/toast.h"
#include "shell/shell_fixture.h"

namespace companion_test {

namespace fs = std::filesystem;

inline platform::Monitor monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, double scale = 1.0) {
  return platform::Monitor{"m" + std::to_string(x) + "x" + std::to_string(y), {x, y}, {w, h}, scale, std::nullopt};
}

class CompanionTest : public shell_test::ShellTest {
 protected:
  // Starts the program on one 1440 x 900 monitor (the figures the windows are laid out for).
  void start_on_laptop() {
    backend.set_monitors({monitor(0, 0, 1440, 900)}, 0);
    start_program();
  }
  // Starts the program and waits for the watcher's first scan.
  void start_program() {
    ASSERT_TRUE(start());
    ASSERT_TRUE(backend.clock().wait_for_sleepers(1));
    backend.clear_diagnostics();
  }

  // Every task posted to the loop so far has run, and the tasks those posted too.
  void settle() {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(backend.run_on_loop([] {}));
  }

  // The window log of `label` since the last call.
  std::vector<std::string> take_log(const std::string& label) {
    auto log = backend.window_log(label);
    backend.clear_window_log(label);
    return log;
  }

  // The game is seen at the next scan (the watcher shows the badge and builds the overlay).
  void game_starts() {
    processes->set_game_running(true);
    backend.clock().advance(arena::kScanInterval);
    settle();
  }
  void game_stops() {
    processes->set_game_running(false);
    backend.clock().advance(arena::kScanInterval);
    settle();
  }

  fs::path data_dir() { return *app().app_data_dir(); }
  void store(const std::string& name, const std::string& text) {
    fs::create_directories(data_dir());
    std::ofstream(data_dir() / name, std::ios::binary) << text;
  }
  std::string stored(const std::string& name) {
    std::ifstream in(data_dir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  platform::Result<std::string> call(const std::string& name, const std::string& args = "{}") {
    return backend.invoke("main", name, args);
  }

  std::vector<std::string> events(const std::string& name) { return backend.emitted_payloads(name); }

  // Diagnostic lines that start with `prefix`.
  std::vector<std::string> diag_lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : backend.diagnostics()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }

  void advance_ms(int64_t ms) { backend.clock().advance(std::chrono::milliseconds(ms)); }
};

}  // namespace companion_test
