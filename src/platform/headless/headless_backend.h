#pragma once
// The in-memory backend the tests run the program on. `run` turns the calling thread into the event loop
// (a FIFO task queue; tests call it on a std::thread); time is a FakeClock; windows, monitors, the tray,
// plugins and events are records that log every request and can be told to fail. Injection methods
// stand for the desktop: window events, tray clicks, second launches, deep links and page command calls.
//
// Every method may be called from any thread. Injection methods that run program code on the loop wait
// for it to finish; after the loop has ended they fail at once (`Result` errors) or do nothing.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/headless/fake_clock.h"
#include "platform/runtime.h"

namespace platform::headless {

// The state of one window as the backend keeps it. Logical and physical values agree through
// `scale_factor`.
struct WindowRecord {
  WindowConfig config;  // as created
  bool exists = false;  // false once destroyed or closed
  bool visible = false;
  bool minimized = false;
  bool fullscreen = false;
  bool focused = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool ignore_cursor_events = false;
  WindowType type_hint = WindowType::Normal;
  std::string title;
  LogicalPosition position;
  LogicalSize size{800, 600};
  std::optional<LogicalSize> min_size;
  std::optional<LogicalSize> max_size;
  double scale_factor = 1.0;
};

// One event sent by the program: its name, the window label for `emit_to` (none: all windows), payload.
struct EmittedEvent {
  std::string event;
  std::optional<std::string> target;
  std::string payload;
};

class HeadlessBackend final : public Backend {
 public:
  // Creates a private temporary folder (under $MLG_TEST_TMP when set, else /tmp) holding the default
  // application data directory "<tmp>/data" and Downloads folder "<tmp>/Downloads"; both are created
  // lazily by the program. The folder is removed by the destructor. Captures diagnostics from now on
  // (`set_diag_sink`) until destroyed.
  HeadlessBackend();
  // Ends the loop if it still runs and waits for `run` to return; restores the diagnostic sink.
  ~HeadlessBackend() override;
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  // Backend. Runs the loop on the calling thread until `exit` / `stop`; answers the exit code. Plugins
  // of the builder that are told to fail make `run` answer that error before the loop starts. A setup
  // error panics "Failed to setup app: {}". A Panic escaping a loop task or handler ends the loop and is
  // rethrown (after every program thread was cancelled and joined).
  Result<int> run(Builder builder, Context context) override;

  // --- Life cycle (for tests) ---
  // Blocks until setup has returned (or the loop ended; then answers false).
  bool wait_until_ready();
  // Blocks until the loop has ended.
  void wait_until_ended();
  bool loop_ended();
  // Ends the loop as App::exit does.
  void stop(int code = 0);
  // The application; valid from the start of `run` to the destruction of the backend.
  App& app();
  FakeClock& clock();
  // Runs `task` on the loop and waits for it; false when the loop has ended (task not run).
  bool run_on_loop(std::function<void()> task);

  // --- Environment (set before `run`) ---
  void set_args(std::vector<std::string> args);  // default {"marrowlight"}
  void set_env(const std::string& name, std::optional<std::string> value);  // default: empty
  void set_app_data_dir(std::optional<std::filesystem::path> dir);  // none: app_data_dir fails
  void set_download_dir(std::optional<std::filesystem::path> dir);  // none: download_dir fails
  std::filesystem::path temp_root() const;
  // Monitors and the primary one (its index; none: no primary), each with the work area a desktop's
  // panels would leave (none: the whole area). Default: one 1920 x 1080 at 0,0, scale 1, named
  // "headless-0", primary, without a work area of its own.
  void set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary = 0);
  // While set, App::spawn fails with `message` (none: spawning works again).
  void fail_spawn(std::optional<std::string> message);

  // --- Failure injection ---
  // Makes `add_plugin` of the plugin named `name` (platform::plugin_name) fail with `message`.
  void fail_plugin(const std::string& name, const std::string& message);
  // Makes an App operation fail with `message` (none: works again). Operations: "emit", "emit_to",
  // "create_tray", "relabel_tray", "open_url", "reveal_path", "available_monitors", "primary_monitor",
  // "create_window".
  void fail_app(const std::string& operation, std::optional<std::string> message);
  // Makes the window method `method` (its name in window.h, e.g. "set_fullscreen", "is_visible") of the
  // window `label` fail with `message`; holds across re-creation of the label. The call is still logged.
  void fail_window(const std::string& label, const std::string& method, const std::string& message);
  // A query that does not answer: it fails with "no answer from window".
  void no_answer(const std::string& label, const std::string& method);
  // The request succeeds but leaves the state unchanged (a window manager that ignores it).
  void ignore_request(const std::string& label, const std::string& method);
  void clear_window_faults(const std::string& label);

  // --- Records ---
  // Every request and query made on the window, in order: "create", "show", "hide", "unminimize",
  // "minimize", "set_focus", "destroy", "close", "set_title(t)", "set_always_on_top(true)",
  // "set_skip_taskbar(true)", "set_ignore_cursor_events(true)", "set_inner_size(w,h)",
  // "set_min_inner_size(w,h|none)", "set_max_inner_size(w,h|none)", "set_position(x,y)",
  // "set_bounds(x,y,w,h)", "set_type_hint(normal|notification|utility)", "set_fullscreen(true)", "is_visible", "is_minimized", "is_focused", "is_fullscreen",
  // "outer_position", "outer_size", "inner_size", "scale_factor", "current_monitor". Numbers print as
  // C++ streams print doubles (1280, 0.5).
  std::vector<std::string> window_log(const std::string& label);
  void clear_window_log(const std::string& label);
  // The record of `label` (a default record with exists=false when there never was one).
  WindowRecord window(const std::string& label);
  // Changes the record directly (e.g. to make a window minimised before an event), not logged.
  void update_window(const std::string& label, const std::function<void(WindowRecord&)>& change);

  std::vector<EmittedEvent> emitted();
  // The payloads of every event named `event`, in order.
  std::vector<std::string> emitted_payloads(const std::string& event);
  void clear_emitted();

  // The tray as created and relabelled since (none before create_tray); `tray_checked` is the current
  // mark of a check item.
  std::optional<TrayConfig> tray();
  bool tray_checked(const std::string& item_id);

  // Names of the plugins added, in order (failed ones included), and the specs themselves.
  std::vector<std::string> plugin_names();
  std::vector<PluginSpec> plugins();

  // Lines written with platform::diag since construction (or the last clear).
  std::vector<std::string> diagnostics();
  void clear_diagnostics();
  // Messages of panics that ended a program thread or the loop.
  std::vector<std::string> panics();
  // The code passed to App::exit / stop, none while the loop runs.
  std::optional<int> exit_code();
  // URL opener calls: "open_url(u)", "reveal_path(p)".
  std::vector<std::string> opener_log();
  // Number of threads started through App::spawn (and the backend's own workers), and still running.
  size_t spawned_threads();
  size_t running_threads();

  // --- Injection ---
  // Delivers a window event of `label` to the window-event handler on the loop; answers whether the
  // handler prevented the close (CloseRequested). A CloseRequested that is not prevented closes the window.
  // False when the window does not exist or the loop has ended.
  bool send_window_event(const std::string& label, WindowEvent event);
  // A tray menu click: flips the mark of a check item, then calls the menu handler on the loop.
  void click_tray_menu(const std::string& item_id);
  // A tray icon event, delivered to the tray-icon handler on the loop.
  void send_tray_event(TrayEvent event);
  // A second launch: calls the single-instance plugin's callback on a backend worker thread and waits
  // for it to return. Nothing happens without that plugin.
  void second_launch(std::vector<std::string> args, std::string cwd = "/");
  // URLs opened through the program's scheme: calls the deep-link plugin's listener on the loop.
  void open_deep_links(std::vector<std::string> urls);
  // A page command call from the window `label`: runs the command handler on the loop and answers its
  // reply (JSON text) or its rejection text; platform::command_not_found(name) for names that no handler
  // knows; an error when `args_json` is not JSON or the loop has ended.
  Result<std::string> invoke(const std::string& label, const std::string& name,
                             const std::string& args_json = "{}");

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Runs `body` (typically `backend.run(...)` or the shell's `run`) on a thread of its own, as the tests
// need: the calling thread stays free to inject and to advance the clock. The destructor stops the loop
// and joins.
class LoopThread {
 public:
  LoopThread(HeadlessBackend& backend, std::function<void()> body);
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  // Waits for `body` to return; rethrows what it threw (once).
  void join();

 private:
  HeadlessBackend& backend_;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace platform::headless
