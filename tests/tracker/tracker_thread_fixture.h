#pragma once
// The tracker thread started the way the program's setup starts it, on the headless backend with its
// fake clock: polls happen when a test moves the clock on by 1.5 s. The home folder and the game logs
// in it are real files. For the tracker thread's scenario tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "companion/overlay.h"
#include "platform/headless/headless_backend.h"
#include "tracker/notify_switch.h"
#include "tracker/tracker_shared.h"
#include "tracker/tracker_thread.h"

namespace tracker::scenario {

namespace fs = std::filesystem;
using nlohmann::json;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& p, const std::string& text, bool append = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << text;
}

inline const std::string kRecordedMatchId = "a8d1e2f3-4b5c-4d7e-8f90-1a2b3c4d5e6f";

// `text` with every match id of the recorded best of three replaced by `id`.
inline std::string with_match_id(std::string text, const std::string& id) {
  for (size_t at = text.find(kRecordedMatchId); at != std::string::npos; at = text.find(kRecordedMatchId, at + id.size())) {
    text.replace(at, kRecordedMatchId.size(), id);
  }
  return text;
}

// The recorded best of three with another match id.
inline std::string bo3_with_id(const std::string& id) {
  return with_match_id(read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log"), id);
}

// The history line the recorded best of three gives, with another match id.
inline std::string bo3_record_with_id(const std::string& id) {
  return with_match_id(read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl"), id);
}

// A log written `minutes` before now (a negative count: after now).
inline void write_log_written(const fs::path& log, const std::string& text, int minutes) {
  write_file(log, text);
  fs::last_write_time(log, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

// Waits, in real time but bounded, for something the tracker thread does on its own.
inline bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// Log folders of prefixes, relative to the home directory.
inline const std::string kProtonLogs =
    ".local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/steamuser/AppData/LocalLow/Wizards Of The "
    "Coast/MTGA";
inline const std::string kFlatpakLogs =
    ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/steamuser/"
    "AppData/LocalLow/Wizards Of The Coast/MTGA";
inline const std::string kFlatpakBottlesLogs =
    ".var/app/com.usebottles.bottles/data/bottles/bottles/Arena/drive_c/users/steamuser/AppData/LocalLow/Wizards Of "
    "The Coast/MTGA";
inline const std::string kWineLogs = ".wine/drive_c/users/steamuser/AppData/LocalLow/Wizards Of The Coast/MTGA";
inline const std::string kHomeLogs = "Library/Logs/Wizards Of The Coast/MTGA";

// True once the tracker thread sleeps until its next poll.
inline bool wait_for_poll_sleep(platform::headless::HeadlessBackend& backend) {
  auto& clock = backend.clock();
  return eventually([&] {
    auto deadlines = clock.sleeper_deadlines();
    return std::find(deadlines.begin(), deadlines.end(), clock.monotonic_ms() + 1500) != deadlines.end();
  });
}

// Starts the program's tracker on `backend` with `home` (none: no home directory), as the setup step
// does, and waits until its first poll is done.
inline void start_tracker(platform::headless::HeadlessBackend& backend, const std::shared_ptr<TrackerShared>& shared,
                          std::optional<platform::headless::LoopThread>& loop, const std::optional<fs::path>& home) {
  backend.set_env("HOME", home ? std::optional<std::string>(home->string()) : std::nullopt);
  platform::Builder builder;
  builder.manage(shared);
  builder.setup = [](platform::App& app) -> platform::Result<void> {
    tracker::start(app);
    return platform::ok();
  };
  loop.emplace(backend, [&backend, builder]() mutable { (void)backend.run(std::move(builder), platform::Context{}); });
  ASSERT_TRUE(backend.wait_until_ready());
  if (home) {
    ASSERT_TRUE(wait_for_poll_sleep(backend));
  }
}

// The payloads of every event `name` the program sent, parsed.
inline std::vector<json> events_of(platform::headless::HeadlessBackend& backend, const std::string& name) {
  std::vector<json> out;
  for (const auto& p : backend.emitted_payloads(name)) out.push_back(json::parse(p));
  return out;
}

class TrackerThreadTest : public ::testing::Test {
 protected:
  TrackerThreadTest() {
    NOTIFY_MATCH_END = false;
    overlay::reset_state();
    home_ = backend_.temp_root() / "home";
    log_dir_ = home_ / kHomeLogs;
    fs::create_directories(home_);
  }

  void start(bool with_home = true) {
    start_tracker(backend_, shared_, loop_, with_home ? std::optional<fs::path>(home_) : std::nullopt);
  }

  bool wait_for_poll_sleep() { return scenario::wait_for_poll_sleep(backend_); }

  // One more poll: 1.5 s of the fake clock.
  void next_poll() {
    backend_.clock().advance(std::chrono::milliseconds(1500));
    ASSERT_TRUE(wait_for_poll_sleep());
  }

  // Appends `text` to the current log a line per poll.
  void write_lines_per_poll(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      write_file(log_dir_ / "Player.log", text.substr(at, end - at), true);
      next_poll();
      at = end;
    }
  }

  std::vector<json> events(const std::string& name) { return events_of(backend_, name); }
  fs::path history_file() { return *backend_.app().app_data_dir() / "tracker-matches.jsonl"; }

  platform::headless::HeadlessBackend backend_;
  std::shared_ptr<TrackerShared> shared_ = std::make_shared<TrackerShared>();
  std::optional<platform::headless::LoopThread> loop_;
  fs::path home_;
  fs::path log_dir_;
};

}  // namespace tracker::scenario
