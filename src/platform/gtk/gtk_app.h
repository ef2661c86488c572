#pragma once
// The desktop application: the GLib main loop on the thread that calls `run`, windows with web views,
// the tray, plugins. Internal to the backend.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/app.h"
#include "platform/gtk/answer_slots.h"
#include "platform/gtk/loop_call.h"
#include "platform/runtime.h"

namespace platform::gtk {

class GtkWindowHandle;
class TrayIndicator;
class WindowStateKeeper;
class SingleInstanceServer;
class PagePlugins;

class GtkApp final : public App {
 public:
  explicit GtkApp(std::vector<std::string> args);
  ~GtkApp() override;
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

  // The backend's run (see platform::Backend::run).
  Result<int> run(Builder builder, Context context);

  // --- App ---
  bool is_loop_thread() const override;
  Result<void> post(std::function<void()> task) override;
  void exit(int code) override;
  Result<WindowPtr> create_window(const WindowConfig& config) override;
  WindowPtr get_window(const std::string& label) override;
  std::vector<WindowPtr> windows() override;
  Result<std::vector<Monitor>> available_monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<void> emit(const std::string& event, const std::string& payload_json) override;
  Result<void> emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) override;
  Result<void> create_tray(TrayConfig config) override;
  Result<void> relabel_tray(TrayLabels labels) override;
  Result<void> add_plugin(PluginSpec spec) override;
  Result<void> open_url(const std::string& url) override;
  Result<void> reveal_path(const std::filesystem::path& path) override;
  Result<std::filesystem::path> app_data_dir() override;
  Result<std::filesystem::path> download_dir() override;
  const std::vector<std::string>& args() const override { return args_; }
  std::optional<std::string> env(const std::string& name) const override;
  const Context& context() const override { return context_; }
  Clock& clock() override { return system_clock(); }
  Result<void> spawn(std::function<void()> body, ThreadOptions options = {}) override;
  std::shared_ptr<void> state_slot(const char* type_key) override;
  void set_state_slot(const char* type_key, std::shared_ptr<void> value) override;

  // --- For the backend's own parts ---
  // Runs `fn` on the loop thread and answers its result; at once when already there.
  template <class T>
  Result<T> call(std::function<Result<T>()> fn) {
    if (loop_has_ended()) return make_error(kLoopEnded);
    if (is_loop_thread()) return fn();
    auto answer = std::make_shared<LoopAnswer<T>>();
    auto guard = std::make_shared<AnswerGuard<T>>(answer);
    Result<void> posted = post([guard, fn = std::move(fn)] { guard->answer().set(fn()); });
    if (!posted) return make_error(posted.error());
    guard.reset();
    return answer->wait();
  }

  bool loop_has_ended() {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    return loop_ended_;
  }

  // Runs `fn` (a GTK signal handler's body) so that no exception crosses into C: a Panic or any other
  // escaping exception ends the loop and is rethrown from `run`.
  void guarded(const std::function<void()>& fn);

  // Loop thread only.
  WebKitWebContext* web_context() const { return web_context_; }
  // The user's preferred languages from the locale, read once at start, most wanted first (pages get
  // the whole list; the web context's own list reaches them only as its first entry).
  const std::vector<std::string>& preferred_languages() const { return languages_; }
  // Whether this launch lets a WebDriver server drive its views (the automation switch was given).
  bool automation_allowed() const { return automation_; }
  void deliver_window_event(GtkWindowHandle& window, WindowEvent& event);
  // The window whose web view is `view`, or null (a view of no window of this app).
  std::shared_ptr<GtkWindowHandle> window_of_view(WebKitWebView* view);
  void forget_window(const std::string& label);
  // The view whose web process a new window made with `config` joins: the view of a living window made
  // with the same browser arguments ("main" before the others), or null when the window gets a process
  // of its own (no arguments given, or none alike). A companion window then costs a page, not a process.
  WebKitWebView* process_partner(const WindowConfig& config);
  // `window` is being destroyed: its stored state is read one last time.
  void window_going(GtkWindowHandle& window);
  // A page's command call; `reply` receives the JSON answer or the error text. Loop thread.
  void handle_command(const std::string& label, const std::string& name, nlohmann::json args,
                      std::function<void(Result<std::string>)> reply);
  TrayIndicator* tray() const { return tray_.get(); }
  bool shutting_down() const { return shutting_down_; }
  // The pages' plugin operations (set while `run` runs).
  PagePlugins* page_plugins() const { return page_plugins_.get(); }
  // Large command answers waiting for their page's fetch. Loop thread.
  AnswerSlots& answer_slots() { return answer_slots_; }
  // This program's file, resolved at start (an update may replace the file under that name later).
  const std::filesystem::path& executable() const { return executable_; }
  // Ends the loop as an exit does, then starts this executable again with `args` (program path not
  // included). Loop thread.
  void restart(std::vector<std::string> args);
  // Stops answering later launches, so a new process started now becomes the running instance.
  void release_single_instance();

 private:
  static gboolean drain_queue(gpointer self);
  static bool open_display();
  void fail_loop(std::exception_ptr error);
  Result<WindowPtr> create_window_on_loop(const WindowConfig& config);
  Result<void> add_plugin_on_loop(PluginSpec spec);
  void dispatch_to_pages(const std::string* label, const std::string& event, const std::string& payload);
  void start_setup();
  void allow_automation();
  void shut_down_windows();

  void exec_restart();

  const std::vector<std::string> args_;
  const bool automation_;           // the launch carries the automation switch
  const std::filesystem::path executable_;  // resolved at construction
  std::optional<std::vector<std::string>> restart_args_;  // a restart was asked for (loop thread)
  Context context_;                 // set by run before any window exists
  Builder builder_;                 // handlers; set by run
  std::thread::id loop_thread_;     // the thread that runs the loop
  GMainLoop* loop_ = nullptr;
  bool loop_entered_ = false;       // g_main_loop_run was called (loop thread only)
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::string> languages_;  // language tags from the locale, set by run before any window
  AnswerSlots answer_slots_;        // served by the app scheme, filled by the page bridges

  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;  // tasks for the loop, FIFO
  bool drain_scheduled_ = false;             // an idle source is pending for the queue
  bool loop_ended_ = false;                  // no task is accepted any more

  std::atomic<int> exit_code_{0};
  std::exception_ptr loop_error_;  // the Panic that ended the loop, rethrown from run
  bool shutting_down_ = false;     // windows are being closed at exit: no events are delivered

  mutable std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<GtkWindowHandle>> windows_;  // by label

  std::mutex state_mutex_;
  std::map<std::string, std::shared_ptr<void>> state_;  // managed state by type key

  std::unique_ptr<TrayIndicator> tray_;
  std::unique_ptr<WindowStateKeeper> window_state_;
  std::unique_ptr<SingleInstanceServer> single_instance_;
  std::vector<std::string> plugins_;  // names of the plugins added, in order
  std::unique_ptr<PagePlugins> page_plugins_;  // made in run once the context is set
};

}  // namespace platform::gtk
