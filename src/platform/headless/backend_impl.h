#pragma once
// The shared state of the headless backend, for its own files only: the event loop (headless_loop.cpp),
// the windows (headless_window.cpp), the application handle (headless_app.cpp) and the methods tests
// call to set it up, break it, read its records and inject what the desktop would do
// (headless_hooks.cpp). Tests include headless_backend.h.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace platform::headless {

inline constexpr const char* kLoopEnded = "event loop has ended";
inline constexpr const char* kWindowGone = "window not found";
inline constexpr const char* kNoAnswer = "no answer from window";
// How long the end of `run` waits for program threads to end before it gives up on the test.
inline constexpr auto kJoinBound = std::chrono::seconds(30);

// What a window method that a test broke does: fail with a message, never answer, or succeed and change
// nothing (a window manager that ignores the request).
enum class Fault { None, Fail, NoAnswer, Ignore };

struct FaultEntry {
  Fault kind;
  std::string message;  // Fail: the error the call answers
};

// What the backend keeps for one window label, across every creation of it.
struct Slot {
  WindowRecord record;
  std::vector<std::string> log;              // every request and query, in order
  uint64_t generation = 0;                   // creations so far: tells a stale handle from the current one
  std::map<std::string, FaultEntry> faults;  // by method name, held across re-creation
};

// Numbers as the window log prints them (as C++ streams print doubles: 1280, 0.5).
std::string num(double v);
std::string flag(bool v);
std::string type_text(WindowType type);

// The calling thread's kernel id.
int current_tid();
// True when the thread is blocked (or gone): its state in /proc is not "running".
bool thread_blocked(int tid);

struct HeadlessBackend::Impl {
  struct Task {
    std::function<void()> run;
    std::function<void()> abandon;  // called instead when the loop ends before the task ran
  };

  FakeClock clock;
  std::unique_ptr<App> app;  // a HeadlessApp (headless_app.cpp)

  // Event loop.
  std::mutex loop_mutex;
  std::condition_variable loop_cv;
  std::deque<Task> queue;
  bool started = false;
  bool ready = false;
  bool ended = false;
  bool run_returned = false;
  bool running_task = false;
  std::thread::id loop_thread;
  std::optional<int> exit_code;

  // Records and settings.
  std::mutex m;
  std::map<std::string, Slot> slots;
  std::map<std::string, WindowPtr> windows;  // existing windows, each a HeadlessWindow
  std::vector<EmittedEvent> events;
  std::optional<TrayConfig> tray;
  std::map<std::string, bool> tray_marks;
  std::vector<PluginSpec> plugin_specs;
  std::vector<std::string> plugin_names;
  std::map<std::string, std::string> plugin_faults;
  std::map<std::string, std::string> app_faults;
  std::vector<std::string> panics;
  std::vector<std::string> opener_log;
  std::vector<std::string> args{"marrowlight"};
  std::map<std::string, std::string> env;
  std::filesystem::path temp_root;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> download_dir;
  std::vector<Monitor> monitors{Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0, std::nullopt}};
  std::optional<size_t> primary = 0;
  std::optional<std::string> spawn_fault;
  std::map<std::string, std::shared_ptr<void>> state_slots;

  Context context;
  CommandHandler command_handler;
  WindowEventHandler window_event_handler;

  // Diagnostics.
  std::mutex diag_mutex;
  std::vector<std::string> diag_lines;

  // Program threads.
  std::mutex threads_mutex;
  std::condition_variable threads_cv;
  std::vector<std::thread> threads;
  std::set<int> running_tids;
  size_t spawned = 0;
  size_t running = 0;

  // Once `run` has returned no thread is the loop: a later thread may be handed the same identity.
  bool on_loop() {
    std::lock_guard<std::mutex> lock(loop_mutex);
    return started && !run_returned && std::this_thread::get_id() == loop_thread;
  }

  bool push(Task task) {
    std::lock_guard<std::mutex> lock(loop_mutex);
    if (ended || !started) return false;
    queue.push_back(std::move(task));
    loop_cv.notify_all();
    return true;
  }

  // Runs `fn` on the loop and answers its value; `on_ended` when the loop has ended first.
  template <class R>
  R call(std::function<R()> fn, R on_ended) {
    if (on_loop()) return fn();
    struct Shared {
      std::mutex mu;
      std::condition_variable cv;
      std::optional<R> value;
    };
    auto shared = std::make_shared<Shared>();
    auto fallback = std::make_shared<R>(on_ended);
    bool queued = push(Task{
        [shared, fn] {
          R v = fn();
          std::lock_guard<std::mutex> lock(shared->mu);
          shared->value.emplace(std::move(v));
          shared->cv.notify_all();
        },
        [shared, fallback] {
          std::lock_guard<std::mutex> lock(shared->mu);
          if (!shared->value) shared->value.emplace(*fallback);
          shared->cv.notify_all();
        }});
    if (!queued) return on_ended;
    std::unique_lock<std::mutex> lock(shared->mu);
    shared->cv.wait(lock, [&] { return shared->value.has_value(); });
    return std::move(*shared->value);
  }

  bool settled() {
    {
      std::lock_guard<std::mutex> lock(loop_mutex);
      if (!ended && (running_task || !queue.empty())) return false;
    }
    std::set<int> tids;
    {
      std::lock_guard<std::mutex> lock(threads_mutex);
      // A thread that was started but has not yet run its first line is not settled.
      if (running_tids.size() != running) return false;
      tids = running_tids;
    }
    for (int tid : tids) {
      if (!thread_blocked(tid)) return false;
    }
    return true;
  }

  void record_panic(const std::string& message) {
    std::lock_guard<std::mutex> lock(m);
    panics.push_back(message);
  }

  Result<void> start_thread(std::function<void()> body, const std::string& name);

  std::optional<std::string> app_fault(const std::string& op) {
    std::lock_guard<std::mutex> lock(m);
    auto it = app_faults.find(op);
    if (it == app_faults.end()) return std::nullopt;
    return it->second;
  }

  void end_loop(int code) {
    std::lock_guard<std::mutex> lock(loop_mutex);
    if (!exit_code) exit_code = code;
    ended = true;
    loop_cv.notify_all();
  }

  Result<WindowPtr> create_window_on_loop(const WindowConfig& config);
  bool deliver_event(const std::string& label, WindowEvent& event);
};

// The application handle of the backend whose state is `impl`.
std::unique_ptr<App> make_headless_app(HeadlessBackend::Impl* impl);

}  // namespace platform::headless
