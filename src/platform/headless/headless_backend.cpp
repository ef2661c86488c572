/*
 * Simulates a windowed desktop application without a display: windows are plain records in memory,
 * and a task queue drained by `run` plays the event loop. Window methods called from other threads
 * become tasks that the caller waits on, while the same calls made on the loop run at once. Tests
 * work from outside: they plant faults, send events, then read back records, logs and panics.
 * `run` must have started before tasks are accepted, and once the loop has ended the waiting calls
 * answer an error or a fallback value instead of blocking. When it ends, `run` releases waiting
 * callers, marks windows as gone and joins the program threads before it returns.
 */
#include "platform/headless/headless_backend.h"

#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/diagnostics.h"

namespace platform::headless {
namespace {

// Also the answer before `run` has started, because `push` refuses tasks in both cases.
constexpr const char* kLoopEnded = "event loop has ended";
constexpr const char* kWindowGone = "window not found";
// Answered at once; no real timeout is waited for.
constexpr const char* kNoAnswer = "no answer from window";
// How long the end of `run` waits for program threads to end before it gives up on the test.
constexpr auto kJoinBound = std::chrono::seconds(30);

// None means that no entry was found. Fail answers the test's own message, NoAnswer a fixed one,
// and Ignore reports success without changing the record. For a query Ignore changes nothing: the
// value is read as usual.
enum class Fault { None, Fail, NoAnswer, Ignore };

struct FaultEntry {
  Fault kind;
  // Answered for Fail only; `check_locked` uses `kNoAnswer` for NoAnswer.
  std::string message;
};

// What is kept per label. A slot can come into being before its window, so that faults can be
// planted first, and it stays after the window is gone, so that the log and last record can still
// be read.
struct Slot {
  WindowRecord record;
  std::vector<std::string> log;
  // Goes up by one at each creation under this label; a handle carries the number it was created
  // with.
  uint64_t generation = 0;
  // Keyed by the bare method name, such as `set_title`, not by the log entry `set_title(x)`.
  // Creating the window again does not clear them.
  std::map<std::string, FaultEntry> faults;
};

// Stream defaults keep six significant digits and drop trailing zeros, so 800.0 is logged as `800`
// and 1.5 as `1.5`, but 1234567.0 as `1.23457e+06`. Expected log texts in tests must match this
// form.
std::string num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string flag(bool v) { return v ? "true" : "false"; }

std::string type_text(WindowType type) {
  switch (type) {
    case WindowType::Notification:
      return "notification";
    case WindowType::Utility:
      return "utility";
    case WindowType::Normal:
      break;
  }
  return "normal";
}

// The kernel's thread id is needed, not `std::thread::id`, because the entries of /proc/self/task
// are named by it.
int current_tid() { return static_cast<int>(::syscall(SYS_gettid)); }

// True when the thread is blocked (or gone): its state in /proc is not "running".
bool thread_blocked(int tid) {
  std::string text;
  try {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    if (!in) return true;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return true;  // the thread ended between opening and reading ("No such process")
  }
  // The name field before the state stands in parentheses and may itself contain spaces or `)`.
  // Searching from the end copes with that: in `12 (a) b) S 1` the last `)` is followed by a space
  // and then the state `S`.
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return true;
  char state = text[close + 2];
  // Every state but `R` counts as blocked, including a wait for the disk.
  return state != 'R';
}

}  // namespace

class HeadlessWindow;
class HeadlessApp;

// Loop fields are guarded by `loop_mutex`, records and settings by `m`, and thread bookkeeping by
// `threads_mutex`. `start_thread` takes `loop_mutex` while holding `threads_mutex`, so code that
// needs both must keep that order.
struct HeadlessBackend::Impl {
  // A task that somebody waits on sets `abandon` so that the waiter wakes; it is also called after
  // a `run` that threw. Posted tasks leave it empty and are simply dropped when the loop ends.
  struct Task {
    std::function<void()> run;
    std::function<void()> abandon;  // called instead when the loop ends before the task ran
  };

  FakeClock clock;
  std::unique_ptr<HeadlessApp> app;

  // Event loop.
  std::mutex loop_mutex;
  std::condition_variable loop_cv;
  std::deque<Task> queue;
  // Set by `run` and not cleared afterwards; `ended` and `run_returned` tell how far the shutdown
  // has come.
  bool started = false;
  // Set only after the configured windows exist and setup has succeeded.
  bool ready = false;
  // No more tasks are accepted or begun, but `run` may still be cleaning up.
  bool ended = false;
  // Set as the last step of `run`, after the program threads have been joined.
  bool run_returned = false;
  // Covers the time when a task has left the queue but is not done, when an empty queue alone
  // would look idle.
  bool running_task = false;
  std::thread::id loop_thread;
  // The first code given is kept; it stays empty when an exception ended the loop and nobody asked
  // for an exit.
  std::optional<int> exit_code;

  // Records and settings.
  std::mutex m;
  std::map<std::string, Slot> slots;
  std::map<std::string, std::shared_ptr<HeadlessWindow>> windows;  // existing windows
  std::vector<EmittedEvent> events;
  std::optional<TrayConfig> tray;
  // Holds check items only, so clicking any other menu item toggles nothing.
  std::map<std::string, bool> tray_marks;
  // Accepted plugins only, while `plugin_names` also lists the refused ones.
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
  std::vector<Monitor> monitors{Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0}};
  // Index into `monitors`. It may be out of range, so readers compare it with the size and treat a
  // bad index as no primary monitor.
  std::optional<size_t> primary = 0;
  std::optional<std::string> spawn_fault;
  // Keyed by the text of the type key, not its address, so two pointers to equal text reach the
  // same slot.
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
  // Each thread adds its own id, while `running` is raised by whoever starts the thread. A
  // difference between the two therefore shows a thread that has not reached its first line.
  std::set<int> running_tids;
  // Total ever started; it does not go down when a thread ends.
  size_t spawned = 0;
  size_t running = 0;

  // Once `run` has returned no thread is the loop: a later thread may be handed the same identity.
  bool on_loop() {
    std::lock_guard<std::mutex> lock(loop_mutex);
    return started && !run_returned && std::this_thread::get_id() == loop_thread;
  }

  // The check and the insertion share one lock with the shutdown step that sets `ended` and takes
  // the queue away. An accepted task is therefore either run or handed to that step, and cannot
  // slip in behind it.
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
    // On the loop thread the function must run directly: queueing it and waiting would block the
    // only thread that could run it.
    if (on_loop()) return fn();
    // Owned jointly by the caller and the queued task, so the mutex still exists while the task is
    // unlocking it even if the caller has already woken and returned.
    struct Shared {
      std::mutex mu;
      std::condition_variable cv;
      std::optional<R> value;
    };
    auto shared = std::make_shared<Shared>();
    auto fallback = std::make_shared<R>(on_ended);
    bool queued = push(Task{
        [shared, fn] {
          // Runs before the lock is taken. If it throws, no value is set here, and the loop calls
          // `abandon`, which supplies the fallback and wakes the caller.
          R v = fn();
          std::lock_guard<std::mutex> lock(shared->mu);
          shared->value.emplace(std::move(v));
          shared->cv.notify_all();
        },
        [shared, fallback] {
          std::lock_guard<std::mutex> lock(shared->mu);
          // A real answer, if one was already given, is not overwritten.
          if (!shared->value) shared->value.emplace(*fallback);
          shared->cv.notify_all();
        }});
    // A refused task has neither of its functions called, so waiting for a value would never end.
    if (!queued) return on_ended;
    std::unique_lock<std::mutex> lock(shared->mu);
    shared->cv.wait(lock, [&] { return shared->value.has_value(); });
    return std::move(*shared->value);
  }

  // Probe for the fake clock: true when the loop has no work and each program thread is blocked.
  // It looks at the loop first and then at the threads, releasing each lock before going on.
  bool settled() {
    {
      std::lock_guard<std::mutex> lock(loop_mutex);
      // Once the loop has ended, queued tasks will not run, so they no longer count as pending
      // work.
      if (!ended && (running_task || !queue.empty())) return false;
    }
    std::set<int> tids;
    {
      std::lock_guard<std::mutex> lock(threads_mutex);
      // A thread that was started but has not yet run its first line is not settled.
      if (running_tids.size() != running) return false;
      // Copied so that /proc is read without the lock, which threads need in order to register and
      // to finish. A thread that ends in the meantime has no entry there and counts as blocked.
      tids = running_tids;
    }
    for (int tid : tids) {
      if (!thread_blocked(tid)) return false;
    }
    return true;
  }

  // Takes `m`, which is not recursive, so it must not be called with `m` held.
  void record_panic(const std::string& message) {
    std::lock_guard<std::mutex> lock(m);
    panics.push_back(message);
  }

  Result<void> start_thread(std::function<void()> body, const std::string& name);

  // Locks and releases `m` itself, so callers ask for the fault before they take that lock.
  std::optional<std::string> app_fault(const std::string& op) {
    std::lock_guard<std::mutex> lock(m);
    auto it = app_faults.find(op);
    if (it == app_faults.end()) return std::nullopt;
    return it->second;
  }

  // Only marks the end: a task in progress finishes, and the loop stops before the next one.
  // Called before `run`, it makes `run` leave its loop without running a task.
  void end_loop(int code) {
    std::lock_guard<std::mutex> lock(loop_mutex);
    // The first caller wins: `exit(2)` followed by `stop(0)` leaves 2.
    if (!exit_code) exit_code = code;
    ended = true;
    loop_cv.notify_all();
  }

  // Must run on the loop and does not check this; other threads reach it through `call`.
  Result<WindowPtr> create_window_on_loop(const WindowConfig& config);
  // Answers true only when the handler prevented the close.
  bool deliver_event(const std::string& label, WindowEvent& event);
};

// ---------------------------------------------------------------------------------------------------

class HeadlessWindow final : public Window {
 public:
  // A handle holds no window state. It finds the record by label at each call, so one kept after
  // its window has gone gets an error, not old data.
  HeadlessWindow(HeadlessBackend::Impl* impl, std::string label, uint64_t generation)
      : impl_(impl), label_(std::move(label)), generation_(generation) {}

  const std::string& label() const override { return label_; }

  Result<void> show() override {
    return request("show", "show", [](WindowRecord& r) {
      r.visible = true;
      // A window that already has the focus keeps it. Otherwise it gains the focus only if its
      // configuration both asks for it and accepts it.
      r.focused = r.focused || (r.config.focused && r.config.accept_focus);
    });
  }
  Result<void> hide() override {
    return request("hide", "hide", [](WindowRecord& r) {
      r.visible = false;
      r.focused = false;
    });
  }
  Result<void> unminimize() override {
    return request("unminimize", "unminimize", [](WindowRecord& r) { r.minimized = false; });
  }
  // Leaves `visible` alone, and `unminimize` does not give the focus back.
  Result<void> minimize() override {
    return request("minimize", "minimize", [](WindowRecord& r) {
      r.minimized = true;
      r.focused = false;
    });
  }
  Result<void> set_focus() override {
    // A window that refuses the focus is raised but stays unfocused, as on the desktop.
    return request("set_focus", "set_focus", [](WindowRecord& r) { r.focused = r.config.accept_focus; });
  }
  // Removes the window without asking: no close event is delivered. Title, size and the other
  // fields stay in the record for tests to read.
  Result<void> destroy() override {
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<void>>(
        [impl, label, gen]() -> Result<void> {
          std::lock_guard<std::mutex> lock(impl->m);
          auto r = check_locked(impl, label, gen, "destroy", "destroy");
          if (!r.ok()) return make_error(r.error());
          if (r.value() == Fault::Ignore) return ok();
          impl->slots[label].record.exists = false;
          impl->slots[label].record.visible = false;
          // This may drop the last reference to the handle whose method is running. The task works
          // on copies of the label and generation, so nothing after this point touches the handle.
          impl->windows.erase(label);
          return ok();
        },
        make_error(kLoopEnded));
  }
  // Asks first, unlike `destroy`: the event handler may prevent the close. The answer is ok
  // whether or not the window went away.
  Result<void> close() override {
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<void>>(
        [impl, label, gen]() -> Result<void> {
          {
            // The lock is held for this check only, because `deliver_event` locks `m` itself and
            // the handler may call window methods that need it.
            std::lock_guard<std::mutex> lock(impl->m);
            auto r = check_locked(impl, label, gen, "close", "close");
            if (!r.ok()) return make_error(r.error());
            if (r.value() == Fault::Ignore) return ok();
          }
          WindowEvent event;
          event.kind = WindowEvent::Kind::CloseRequested;
          impl->deliver_event(label, event);
          return ok();
        },
        make_error(kLoopEnded));
  }
  Result<void> set_title(const std::string& title) override {
    return request("set_title", "set_title(" + title + ")", [title](WindowRecord& r) { r.title = title; });
  }
  Result<void> set_always_on_top(bool on) override {
    return request("set_always_on_top", "set_always_on_top(" + flag(on) + ")",
                   [on](WindowRecord& r) { r.always_on_top = on; });
  }
  Result<void> set_skip_taskbar(bool skip) override {
    return request("set_skip_taskbar", "set_skip_taskbar(" + flag(skip) + ")",
                   [skip](WindowRecord& r) { r.skip_taskbar = skip; });
  }
  Result<void> set_ignore_cursor_events(bool ignore) override {
    return request("set_ignore_cursor_events", "set_ignore_cursor_events(" + flag(ignore) + ")",
                   [ignore](WindowRecord& r) { r.ignore_cursor_events = ignore; });
  }
  Result<void> set_inner_size(LogicalSize size) override {
    // The size is stored as asked; the recorded minimum and maximum do not clamp it.
    return request("set_inner_size", "set_inner_size(" + num(size.width) + "," + num(size.height) + ")",
                   [size](WindowRecord& r) { r.size = size; });
  }
  Result<void> set_min_inner_size(std::optional<LogicalSize> size) override {
    return request("set_min_inner_size", "set_min_inner_size(" + size_text(size) + ")",
                   [size](WindowRecord& r) { r.min_size = size; });
  }
  Result<void> set_max_inner_size(std::optional<LogicalSize> size) override {
    return request("set_max_inner_size", "set_max_inner_size(" + size_text(size) + ")",
                   [size](WindowRecord& r) { r.max_size = size; });
  }
  Result<void> set_position(LogicalPosition position) override {
    return request("set_position", "set_position(" + num(position.x) + "," + num(position.y) + ")",
                   [position](WindowRecord& r) { r.position = position; });
  }
  // One request and one log entry, so no reader sees the new position with the old size.
  Result<void> set_bounds(LogicalPosition position, LogicalSize size) override {
    return request("set_bounds",
                   "set_bounds(" + num(position.x) + "," + num(position.y) + "," + num(size.width) + "," +
                       num(size.height) + ")",
                   [position, size](WindowRecord& r) {
                     r.position = position;
                     r.size = size;
                   });
  }
  Result<void> set_type_hint(WindowType type) override {
    return request("set_type_hint", "set_type_hint(" + type_text(type) + ")",
                   [type](WindowRecord& r) { r.type_hint = type; });
  }
  Result<void> set_fullscreen(bool on) override {
    return request("set_fullscreen", "set_fullscreen(" + flag(on) + ")",
                   [on](WindowRecord& r) { r.fullscreen = on; });
  }

  Result<bool> is_visible() override {
    return query<bool>("is_visible", [](WindowRecord& r) { return r.visible; });
  }
  Result<bool> is_minimized() override {
    return query<bool>("is_minimized", [](WindowRecord& r) { return r.minimized; });
  }
  Result<bool> is_focused() override {
    return query<bool>("is_focused", [](WindowRecord& r) { return r.focused; });
  }
  Result<bool> is_fullscreen() override {
    return query<bool>("is_fullscreen", [](WindowRecord& r) { return r.fullscreen; });
  }
  Result<PhysicalPosition> outer_position() override {
    return query<PhysicalPosition>("outer_position", [](WindowRecord& r) {
      // The casts cut off the fraction toward zero: a logical x of 10.5 at scale 1.5 is 15.75 and
      // becomes 15, and -10.5 becomes -15.
      return PhysicalPosition{static_cast<int32_t>(r.position.x * r.scale_factor),
                              static_cast<int32_t>(r.position.y * r.scale_factor)};
    });
  }
  Result<PhysicalSize> outer_size() override {
    // Simulated windows have no frame, so the outer and inner sizes are the same.
    return query<PhysicalSize>("outer_size", [](WindowRecord& r) { return physical(r); });
  }
  Result<PhysicalSize> inner_size() override {
    return query<PhysicalSize>("inner_size", [](WindowRecord& r) { return physical(r); });
  }
  Result<double> scale_factor() override {
    return query<double>("scale_factor", [](WindowRecord& r) { return r.scale_factor; });
  }
  Result<std::optional<Monitor>> current_monitor() override {
    auto* impl = impl_;
    return query<std::optional<Monitor>>("current_monitor", [impl](WindowRecord& r) -> std::optional<Monitor> {
      // The window's top left corner, in physical pixels, decides which monitor it is on.
      const double px = r.position.x * r.scale_factor;
      const double py = r.position.y * r.scale_factor;
      // The first match wins when monitors overlap. The far edges are exclusive: on a monitor 1920
      // wide at x 0, a corner at 1919 is inside and one at 1920 is not. `query` holds `m`
      // meanwhile, which protects this list.
      for (const auto& mon : impl->monitors) {
        if (px >= mon.position.x && py >= mon.position.y && px < mon.position.x + double(mon.size.width) &&
            py < mon.position.y + double(mon.size.height)) {
          return mon;
        }
      }
      // A corner outside every monitor falls back to the primary one.
      if (impl->primary && *impl->primary < impl->monitors.size()) return impl->monitors[*impl->primary];
      return std::nullopt;
    });
  }

  // Looks up the slot, logs the call and answers the fault that applies (Fail and NoAnswer as errors).
  // Holds impl->m.
  static Result<Fault> check_locked(HeadlessBackend::Impl* impl, const std::string& label, uint64_t gen,
                                    const std::string& method, const std::string& entry) {
    auto it = impl->slots.find(label);
    if (it == impl->slots.end()) return make_error(kWindowGone);
    Slot& slot = it->second;
    // Logged before the checks below, so failed calls and calls through old handles appear in the
    // label's log too.
    slot.log.push_back(entry);
    // The generation tells windows with a reused label apart. After create, destroy and create
    // again the slot is at 2, so the first handle, with 1, is refused although a window with its
    // label exists.
    if (slot.generation != gen || !slot.record.exists) return make_error(kWindowGone);
    auto f = slot.faults.find(method);
    if (f == slot.faults.end()) return Fault::None;
    if (f->second.kind == Fault::Fail) return make_error(f->second.message);
    if (f->second.kind == Fault::NoAnswer) return make_error(kNoAnswer);
    // Answered as a value, not an error, so that the caller can report success and skip the
    // change.
    return Fault::Ignore;
  }

 private:
  static PhysicalSize physical(const WindowRecord& r) {
    // Truncates as well: a width of 333 at scale 1.25 is 416.25 and becomes 416.
    return PhysicalSize{static_cast<uint32_t>(r.size.width * r.scale_factor),
                        static_cast<uint32_t>(r.size.height * r.scale_factor)};
  }
  static std::string size_text(const std::optional<LogicalSize>& size) {
    return size ? num(size->width) + "," + num(size->height) : "none";
  }

  // Common path of the simple setters. `method` selects the fault and `entry` is the text logged;
  // the check and the change happen under one lock on the loop.
  Result<void> request(const std::string& method, const std::string& entry,
                       std::function<void(WindowRecord&)> change) {
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<void>>(
        [impl, label, gen, method, entry, change]() -> Result<void> {
          std::lock_guard<std::mutex> lock(impl->m);
          auto r = check_locked(impl, label, gen, method, entry);
          if (!r.ok()) return make_error(r.error());
          if (r.value() != Fault::Ignore) change(impl->slots[label].record);
          return ok();
        },
        make_error(kLoopEnded));
  }

  // Common path of the getters. The method name serves as the log entry too, since there are no
  // arguments to show.
  template <class T>
  Result<T> query(const std::string& method, std::function<T(WindowRecord&)> read) {
    auto* impl = impl_;
    const std::string label = label_;
    const uint64_t gen = generation_;
    return impl->call<Result<T>>(
        [impl, label, gen, method, read]() -> Result<T> {
          std::lock_guard<std::mutex> lock(impl->m);
          auto r = check_locked(impl, label, gen, method, method);
          if (!r.ok()) return make_error(r.error());
          return read(impl->slots[label].record);
        },
        make_error(kLoopEnded));
  }

  HeadlessBackend::Impl* const impl_;
  const std::string label_;
  const uint64_t generation_;  // which creation of `label_` this handle belongs to
};

// ---------------------------------------------------------------------------------------------------

class HeadlessApp final : public App {
 public:
  // `Impl` owns this object, so the plain pointer back to it stays valid for the object's whole
  // life.
  explicit HeadlessApp(HeadlessBackend::Impl* impl) : impl_(impl) {}

  bool is_loop_thread() const override { return impl_->on_loop(); }

  // Does not wait, and even on the loop thread the task runs later, after those already queued. An
  // ok answer means queued, not done: the task is dropped if the loop ends first.
  Result<void> post(std::function<void()> task) override {
    if (!impl_->push(HeadlessBackend::Impl::Task{std::move(task), {}})) return make_error(kLoopEnded);
    return ok();
  }

  void exit(int code) override { impl_->end_loop(code); }

  Result<WindowPtr> create_window(const WindowConfig& config) override {
    auto* impl = impl_;
    return impl->call<Result<WindowPtr>>([impl, config] { return impl->create_window_on_loop(config); },
                                         make_error(kLoopEnded));
  }

  // Reads the map directly, without a trip through the loop, so it also works while the loop is
  // busy.
  WindowPtr get_window(const std::string& label) override {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto it = impl_->windows.find(label);
    if (it == impl_->windows.end()) return nullptr;
    return std::static_pointer_cast<Window>(it->second);
  }

  // In order of label, because the map is sorted, not in order of creation.
  std::vector<WindowPtr> windows() override {
    std::lock_guard<std::mutex> lock(impl_->m);
    std::vector<WindowPtr> out;
    for (auto& [label, w] : impl_->windows) out.push_back(std::static_pointer_cast<Window>(w));
    return out;
  }

  Result<std::vector<Monitor>> available_monitors() override {
    if (auto f = impl_->app_fault("available_monitors")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->monitors;
  }

  Result<std::optional<Monitor>> primary_monitor() override {
    if (auto f = impl_->app_fault("primary_monitor")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    if (!impl_->primary || *impl_->primary >= impl_->monitors.size()) return std::optional<Monitor>();
    return std::optional<Monitor>(impl_->monitors[*impl_->primary]);
  }

  Result<void> emit(const std::string& event, const std::string& payload_json) override {
    if (auto f = impl_->app_fault("emit")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    // An empty target marks a broadcast; `emit_to` stores the label there.
    impl_->events.push_back(EmittedEvent{event, std::nullopt, payload_json});
    return ok();
  }

  Result<void> emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) override {
    if (auto f = impl_->app_fault("emit_to")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->events.push_back(EmittedEvent{event, label, payload_json});
    return ok();
  }

  Result<void> create_tray(TrayConfig config) override {
    if (auto f = impl_->app_fault("create_tray")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    // Marks start afresh from the new menu, so toggles made on an earlier tray do not carry over.
    impl_->tray_marks.clear();
    for (const auto& item : config.menu) {
      if (item.kind == MenuItem::Kind::Check) impl_->tray_marks[item.id] = item.checked;
    }
    impl_->tray = std::move(config);
    return ok();
  }

  Result<void> add_plugin(PluginSpec spec) override {
    const std::string name = plugin_name(spec);
    std::lock_guard<std::mutex> lock(impl_->m);
    // Recorded before the fault is looked up, so a test can see that a refused plugin was tried.
    impl_->plugin_names.push_back(name);
    auto it = impl_->plugin_faults.find(name);
    if (it != impl_->plugin_faults.end()) return make_error(it->second);
    impl_->plugin_specs.push_back(std::move(spec));
    return ok();
  }

  Result<void> open_url(const std::string& url) override {
    if (auto f = impl_->app_fault("open_url")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->opener_log.push_back("open_url(" + url + ")");
    return ok();
  }

  Result<void> reveal_path(const std::filesystem::path& path) override {
    if (auto f = impl_->app_fault("reveal_path")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->opener_log.push_back("reveal_path(" + path.string() + ")");
    return ok();
  }

  // Answers the configured path without checking that the folder exists or creating it.
  Result<std::filesystem::path> app_data_dir() override {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (!impl_->data_dir) return make_error("no application data directory");
    return *impl_->data_dir;
  }

  Result<std::filesystem::path> download_dir() override {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (!impl_->download_dir) return make_error("no Downloads folder");
    return *impl_->download_dir;
  }

  const std::vector<std::string>& args() const override { return impl_->args; }

  std::optional<std::string> env(const std::string& name) const override {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto it = impl_->env.find(name);
    if (it == impl_->env.end()) return std::nullopt;
    return it->second;
  }

  const Context& context() const override { return impl_->context; }

  Clock& clock() override { return impl_->clock; }

  // The spawn fault applies here only; `second_launch` calls `start_thread` directly and is not
  // affected by it.
  Result<void> spawn(std::function<void()> body, ThreadOptions options) override {
    {
      std::lock_guard<std::mutex> lock(impl_->m);
      if (impl_->spawn_fault) return make_error(*impl_->spawn_fault);
    }
    return impl_->start_thread(std::move(body), options.name);
  }

  std::shared_ptr<void> state_slot(const char* type_key) override {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto it = impl_->state_slots.find(type_key);
    return it == impl_->state_slots.end() ? nullptr : it->second;
  }

  void set_state_slot(const char* type_key, std::shared_ptr<void> value) override {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->state_slots[type_key] = std::move(value);
  }

 private:
  HeadlessBackend::Impl* const impl_;
};

// ---------------------------------------------------------------------------------------------------

Result<void> HeadlessBackend::Impl::start_thread(std::function<void()> body, const std::string& name) {
  // Held until the new thread is in `threads`. The thread needs this lock for its first step, so
  // it cannot register or finish before its bookkeeping is complete.
  std::lock_guard<std::mutex> lock(threads_mutex);
  {
    std::lock_guard<std::mutex> ll(loop_mutex);
    // Threads may still start while the loop is shutting down, but not once `run` has returned.
    if (run_returned) return make_error(kLoopEnded);
  }
  ++spawned;
  // Counted here and not in the thread, so `settled` and the end of `run` know of it from the
  // moment it is started.
  ++running;
  threads.emplace_back([this, body = std::move(body), name]() mutable {
    const int tid = current_tid();
    {
      std::lock_guard<std::mutex> tl(threads_mutex);
      running_tids.insert(tid);
    }
    // Linux allows 15 characters plus the terminator and rejects longer names, so the name is cut;
    // `single-instance` just fits. Diagnostics use the full name.
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    const std::string shown = name.empty() ? "<unnamed>" : name;
    // An exception that left the thread function would terminate the process, so it is recorded as
    // a panic instead. `ThreadCancelled` is an ordinary end and leaves no record.
    try {
      body();
    } catch (const ThreadCancelled&) {
    } catch (const Panic& p) {
      record_panic(p.what());
      diag("thread '" + shown + "' panicked: " + p.what());
    } catch (const std::exception& e) {
      record_panic(e.what());
      diag("thread '" + shown + "' panicked: " + e.what());
    } catch (...) {
      record_panic("unknown exception");
      diag("thread '" + shown + "' panicked: unknown exception");
    }
    // Destroys what the body captured before the thread is counted as finished, so those objects
    // are gone by the time `run` sees no running threads.
    body = nullptr;
    std::lock_guard<std::mutex> tl(threads_mutex);
    // The id and the count change under one lock; otherwise `settled` could take the mismatch for
    // a thread that is just starting.
    running_tids.erase(tid);
    --running;
    threads_cv.notify_all();
  });
  return ok();
}

Result<WindowPtr> HeadlessBackend::Impl::create_window_on_loop(const WindowConfig& config) {
  // This fault answers before the slot is touched, so it leaves no `create` entry in the log.
  if (auto f = app_fault("create_window")) return make_error(*f);
  std::lock_guard<std::mutex> lock(m);
  Slot& slot = slots[config.label];
  // Logged even when the label is taken and the creation fails on the next line.
  slot.log.push_back("create");
  if (slot.record.exists) return make_error("a window labelled `" + config.label + "` already exists");
  // Built from scratch, so no state of an earlier window with this label carries over.
  WindowRecord r;
  r.config = config;
  r.exists = true;
  r.visible = config.visible;
  r.focused = config.visible && config.focused && config.accept_focus;
  r.always_on_top = config.always_on_top;
  r.skip_taskbar = config.skip_taskbar;
  r.type_hint = config.type_hint;
  r.title = config.title;
  if (config.inner_size) r.size = *config.inner_size;
  r.min_size = config.min_inner_size;
  r.max_size = config.max_inner_size;
  // An explicit position takes precedence over centring.
  if (config.position) {
    r.position = *config.position;
  } else if (config.center && primary && *primary < monitors.size()) {
    const Monitor& mon = monitors[*primary];
    // Centring is done in logical units. On a 1920 by 1080 monitor at the origin with scale 2, the
    // logical area is 960 by 540, so a 400 by 300 window lands at (280, 120).
    const double scale = mon.scale_factor;
    r.position = LogicalPosition{mon.position.x / scale + (mon.size.width / scale - r.size.width) / 2,
                                 mon.position.y / scale + (mon.size.height / scale - r.size.height) / 2};
  }
  // Taken from the primary monitor even when the given position lies on another one.
  if (primary && *primary < monitors.size()) r.scale_factor = monitors[*primary].scale_factor;
  slot.record = r;
  ++slot.generation;
  auto window = std::make_shared<HeadlessWindow>(this, config.label, slot.generation);
  windows[config.label] = window;
  return std::static_pointer_cast<Window>(window);
}

// Runs the handler and then carries out the default action. A label without a window answers
// false, the same as a close that was not prevented.
bool HeadlessBackend::Impl::deliver_event(const std::string& label, WindowEvent& event) {
  std::shared_ptr<HeadlessWindow> window;
  {
    std::lock_guard<std::mutex> lock(m);
    auto it = windows.find(label);
    if (it == windows.end()) return false;
    // This reference keeps the window object alive even if the handler destroys the window.
    window = it->second;
  }
  // Called without `m`, so the handler is free to use the window and the app.
  if (window_event_handler) window_event_handler(*app, *window, event);
  if (event.kind == WindowEvent::Kind::CloseRequested && !event.close_prevented) {
    std::lock_guard<std::mutex> lock(m);
    auto it = windows.find(label);
    // The handler may have destroyed the window or created another with the same label, so the
    // entry is looked up again and removed only if it is still the same object.
    if (it != windows.end() && it->second == window) {
      windows.erase(it);
      slots[label].record.exists = false;
      slots[label].record.visible = false;
    }
  }
  return event.close_prevented;
}

// ---------------------------------------------------------------------------------------------------

HeadlessBackend::HeadlessBackend() : impl_(std::make_unique<Impl>()) {
  impl_->app = std::make_unique<HeadlessApp>(impl_.get());
  std::filesystem::path base = std::filesystem::temp_directory_path();
  if (const char* t = std::getenv("MLG_TEST_TMP"); t && *t) {
    base = t;
    // The error is not examined here: if the folder is unusable, `mkdtemp` fails below and that is
    // reported.
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
  }
  // `mkdtemp` replaces the X characters in place, so the string must be writable and holds the
  // final path afterwards.
  std::string pattern = (base / "mlg-headless-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "headless backend: cannot create a temporary folder under %s\n", base.c_str());
    std::abort();
  }
  impl_->temp_root = pattern;
  // Only the paths are set here; the two folders are not created.
  impl_->data_dir = impl_->temp_root / "data";
  impl_->download_dir = impl_->temp_root / "Downloads";
  Impl* impl = impl_.get();
  impl->clock.set_settled_probe([impl] { return impl->settled(); });
  const bool echo = std::getenv("MLG_HEADLESS_ECHO") != nullptr;
  set_diag_sink([impl, echo](std::string_view line) {
    // A string view need not end in a null character, so the length is passed explicitly.
    if (echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::lock_guard<std::mutex> lock(impl->diag_mutex);
    impl->diag_lines.emplace_back(line);
  });
}

HeadlessBackend::~HeadlessBackend() {
  bool wait = false;
  {
    std::lock_guard<std::mutex> lock(impl_->loop_mutex);
    wait = impl_->started && !impl_->run_returned;
  }
  // Another thread is still inside `run`. `Impl` must outlive it, so the loop is ended and the
  // destructor waits until `run` is done with the shared state.
  if (wait) {
    impl_->end_loop(0);
    std::unique_lock<std::mutex> lock(impl_->loop_mutex);
    impl_->loop_cv.wait(lock, [&] { return impl_->run_returned; });
  }
  impl_->clock.shutdown();
  {
    std::lock_guard<std::mutex> lock(impl_->threads_mutex);
    for (auto& t : impl_->threads) {
      if (t.joinable()) t.join();
    }
  }
  // The sink captured a plain pointer to `Impl`, so it is removed before `Impl` is destroyed.
  set_diag_sink({});
  std::error_code ec;
  std::filesystem::remove_all(impl_->temp_root, ec);
}

// Turns the calling thread into the event loop and keeps it until the loop ends. Plugins and
// managed state come first, then windows and setup as a queued task, then whatever else is posted.
Result<int> HeadlessBackend::run(Builder builder, Context context) {
  Impl& im = *impl_;
  {
    std::lock_guard<std::mutex> lock(im.m);
    im.context = std::move(context);
    im.command_handler = builder.command_handler;
    im.window_event_handler = builder.window_event_handler;
  }
  {
    std::lock_guard<std::mutex> lock(im.loop_mutex);
    // Set together with `started`, so from here on calls made by this thread run directly and are
    // not queued to itself.
    im.loop_thread = std::this_thread::get_id();
    im.started = true;
  }

  // The order matters. Abandoning the queued tasks releases program threads that are blocked in
  // `call`; without that, they could not end and the wait below would run into its bound.
  auto finish = [&im]() {
    std::deque<Impl::Task> left;
    {
      std::lock_guard<std::mutex> lock(im.loop_mutex);
      im.ended = true;
      left.swap(im.queue);
    }
    for (auto& t : left) {
      if (t.abandon) t.abandon();
    }
    {
      std::lock_guard<std::mutex> lock(im.m);
      for (auto& [label, slot] : im.slots) {
        slot.record.exists = false;
        slot.record.visible = false;
      }
      im.windows.clear();
    }
    im.clock.shutdown();
    std::unique_lock<std::mutex> lock(im.threads_mutex);
    // A plain join has no time limit, so the bounded wait comes first. Once the count is 0 and the
    // lock is held, no thread needs `threads_mutex` any more, and joining under it cannot block.
    if (!im.threads_cv.wait_for(lock, kJoinBound, [&] { return im.running == 0; })) {
      std::fprintf(stderr, "headless backend: %zu program threads did not end; giving up\n", im.running);
      std::abort();
    }
    for (auto& t : im.threads) {
      if (t.joinable()) t.join();
    }
    im.threads.clear();
  };
  // Must come last. The destructor may be waiting for this flag on another thread and go on to
  // tear down `Impl`, so after this call `run` touches only its own local variables.
  auto returned = [&im]() {
    std::lock_guard<std::mutex> lock(im.loop_mutex);
    im.run_returned = true;
    im.loop_cv.notify_all();
  };

  for (auto& spec : builder.plugins) {
    // A refused plugin stops the start before any window is created. The full ending still runs,
    // so threads waiting for ready or ended are released.
    auto r = im.app->add_plugin(std::move(spec));
    if (!r.ok()) {
      finish();
      returned();
      return make_error(r.error());
    }
  }
  // In place before setup runs, so setup can already look these values up.
  for (auto& [key, value] : builder.managed) im.app->set_state_slot(key.c_str(), value);

  // The loop is ready: the configured windows, then setup.
  SetupHandler setup = builder.setup;
  // Run as a task so that a failing window or setup takes the same path as any other task that
  // throws.
  im.push(Impl::Task{[&im, setup] {
                       for (const auto& config : im.context.windows) {
                         auto w = im.create_window_on_loop(config);
                         if (!w.ok()) panic("cannot create window `" + config.label + "`: " + w.error());
                       }
                       if (setup) {
                         auto r = setup(*im.app);
                         if (!r.ok()) panic("Failed to setup app: " + r.error());
                       }
                       std::lock_guard<std::mutex> lock(im.loop_mutex);
                       im.ready = true;
                       im.loop_cv.notify_all();
                     },
                     {}});

  // Holds the exception until cleaning up is complete, and it is thrown again only then.
  std::exception_ptr failure;
  for (;;) {
    Impl::Task task;
    {
      std::unique_lock<std::mutex> lock(im.loop_mutex);
      im.loop_cv.wait(lock, [&] { return im.ended || !im.queue.empty(); });
      // Checked before the queue, so tasks still waiting at the end are abandoned, not run.
      if (im.ended) break;
      task = std::move(im.queue.front());
      im.queue.pop_front();
      // Set under the same lock that empties the queue, so `settled` cannot catch a moment when
      // the task is in neither place.
      im.running_task = true;
    }
    try {
      // Runs without the loop lock, since tasks may push further tasks or end the loop.
      task.run();
    } catch (const Panic& p) {
      im.record_panic(p.what());
      failure = std::current_exception();
    } catch (const ThreadCancelled&) {
      // Becomes a `Panic` for the caller of `run`, but is not added to the recorded panics as the
      // others are.
      failure = std::make_exception_ptr(Panic("thread cancelled on the event loop"));
    } catch (const std::exception& e) {
      im.record_panic(e.what());
      failure = std::make_exception_ptr(Panic(e.what()));
    } catch (...) {
      // Whatever a task throws ends the loop the same way, so no caller waiting on it is left hanging.
      im.record_panic("unknown exception");
      failure = std::make_exception_ptr(Panic("unknown exception"));
    }
    // The failed task has left the queue, so `finish` will not see it; its waiting caller must be
    // released here.
    if (failure && task.abandon) task.abandon();
    std::lock_guard<std::mutex> lock(im.loop_mutex);
    im.running_task = false;
    if (failure) {
      im.ended = true;
      break;
    }
  }
  finish();
  std::optional<int> code;
  {
    std::lock_guard<std::mutex> lock(im.loop_mutex);
    // Read after `finish`, so an exit code set by a program thread during the shutdown still
    // counts if none was set before. It is copied because `Impl` must not be used after
    // `returned`.
    code = im.exit_code;
    im.loop_cv.notify_all();
  }
  returned();
  if (failure) std::rethrow_exception(failure);
  return code.value_or(0);
}

// For a thread other than the one in `run`. It also wakes when `run` has returned, so a failed
// start answers false and does not hang.
bool HeadlessBackend::wait_until_ready() {
  std::unique_lock<std::mutex> lock(impl_->loop_mutex);
  impl_->loop_cv.wait(lock, [&] { return impl_->ready || impl_->run_returned; });
  return impl_->ready && !impl_->ended;
}

// Waits for `run` to be done, not just for the loop to stop, so the program threads have ended by
// then.
void HeadlessBackend::wait_until_ended() {
  std::unique_lock<std::mutex> lock(impl_->loop_mutex);
  impl_->loop_cv.wait(lock, [&] { return impl_->run_returned; });
}

bool HeadlessBackend::loop_ended() {
  std::lock_guard<std::mutex> lock(impl_->loop_mutex);
  return impl_->ended;
}

void HeadlessBackend::stop(int code) { impl_->end_loop(code); }

App& HeadlessBackend::app() { return *impl_->app; }

FakeClock& HeadlessBackend::clock() { return impl_->clock; }

// False means that the task did not complete: the loop was not running, ended first, or the task
// threw. Called on the loop thread itself, an exception goes straight to the caller.
bool HeadlessBackend::run_on_loop(std::function<void()> task) {
  return impl_->call<bool>(
      [task] {
        task();
        return true;
      },
      false);
}

void HeadlessBackend::set_args(std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->args = std::move(args);
}

// An empty value removes the variable. The app sees only this map; the real process environment is
// not consulted.
void HeadlessBackend::set_env(const std::string& name, std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (value) {
    impl_->env[name] = *value;
  } else {
    impl_->env.erase(name);
  }
}

void HeadlessBackend::set_app_data_dir(std::optional<std::filesystem::path> dir) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->data_dir = std::move(dir);
}

void HeadlessBackend::set_download_dir(std::optional<std::filesystem::path> dir) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->download_dir = std::move(dir);
}

std::filesystem::path HeadlessBackend::temp_root() const { return impl_->temp_root; }

// Windows that already exist keep the scale factor they were created with.
void HeadlessBackend::set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->monitors = std::move(monitors);
  impl_->primary = primary;
}

void HeadlessBackend::fail_spawn(std::optional<std::string> message) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->spawn_fault = std::move(message);
}

// Looked up when the plugin is added, so for plugins in the builder it has to be set before `run`.
void HeadlessBackend::fail_plugin(const std::string& name, const std::string& message) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->plugin_faults[name] = message;
}

// The operation must match a name passed to `app_fault`, such as `emit` or `create_window`; an
// empty message removes the fault.
void HeadlessBackend::fail_app(const std::string& operation, std::optional<std::string> message) {
  std::lock_guard<std::mutex> lock(impl_->m);
  if (message) {
    impl_->app_faults[operation] = *message;
  } else {
    impl_->app_faults.erase(operation);
  }
}

void HeadlessBackend::fail_window(const std::string& label, const std::string& method,
                                  const std::string& message) {
  std::lock_guard<std::mutex> lock(impl_->m);
  // Indexing creates the slot if needed, so a fault can be set before its window exists. A method
  // has one fault at a time, and a later one of any kind replaces it.
  impl_->slots[label].faults[method] = FaultEntry{Fault::Fail, message};
}

void HeadlessBackend::no_answer(const std::string& label, const std::string& method) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->slots[label].faults[method] = FaultEntry{Fault::NoAnswer, kNoAnswer};
}

void HeadlessBackend::ignore_request(const std::string& label, const std::string& method) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->slots[label].faults[method] = FaultEntry{Fault::Ignore, ""};
}

void HeadlessBackend::clear_window_faults(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->slots[label].faults.clear();
}

std::vector<std::string> HeadlessBackend::window_log(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->slots.find(label);
  return it == impl_->slots.end() ? std::vector<std::string>{} : it->second.log;
}

void HeadlessBackend::clear_window_log(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->slots.find(label);
  if (it != impl_->slots.end()) it->second.log.clear();
}

// An unknown label gives a default record, while a closed window gives its last one with `exists`
// false.
WindowRecord HeadlessBackend::window(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->slots.find(label);
  return it == impl_->slots.end() ? WindowRecord{} : it->second.record;
}

void HeadlessBackend::update_window(const std::string& label,
                                    const std::function<void(WindowRecord&)>& change) {
  std::lock_guard<std::mutex> lock(impl_->m);
  // Runs with `m` held, so the callback must not call the backend or a window, which would lock it
  // again. The change bypasses the log and the faults.
  change(impl_->slots[label].record);
}

std::vector<EmittedEvent> HeadlessBackend::emitted() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->events;
}

// Broadcast and targeted events both count, in the order they were emitted.
std::vector<std::string> HeadlessBackend::emitted_payloads(const std::string& event) {
  std::lock_guard<std::mutex> lock(impl_->m);
  std::vector<std::string> out;
  for (const auto& e : impl_->events) {
    if (e.event == event) out.push_back(e.payload);
  }
  return out;
}

void HeadlessBackend::clear_emitted() {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->events.clear();
}

std::optional<TrayConfig> HeadlessBackend::tray() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->tray;
}

// False also for an unknown id or an item that is not a check item.
bool HeadlessBackend::tray_checked(const std::string& item_id) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->tray_marks.find(item_id);
  return it != impl_->tray_marks.end() && it->second;
}

std::vector<std::string> HeadlessBackend::plugin_names() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->plugin_names;
}

std::vector<PluginSpec> HeadlessBackend::plugins() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->plugin_specs;
}

std::vector<std::string> HeadlessBackend::diagnostics() {
  std::lock_guard<std::mutex> lock(impl_->diag_mutex);
  return impl_->diag_lines;
}

void HeadlessBackend::clear_diagnostics() {
  std::lock_guard<std::mutex> lock(impl_->diag_mutex);
  impl_->diag_lines.clear();
}

std::vector<std::string> HeadlessBackend::panics() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->panics;
}

std::optional<int> HeadlessBackend::exit_code() {
  std::lock_guard<std::mutex> lock(impl_->loop_mutex);
  return impl_->exit_code;
}

std::vector<std::string> HeadlessBackend::opener_log() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->opener_log;
}

size_t HeadlessBackend::spawned_threads() {
  std::lock_guard<std::mutex> lock(impl_->threads_mutex);
  return impl_->spawned;
}

size_t HeadlessBackend::running_threads() {
  std::lock_guard<std::mutex> lock(impl_->threads_mutex);
  return impl_->running;
}

// False covers several cases: the close was not prevented, there is no such window, or the loop is
// not running. The handler changes a copy, so the caller's event stays as it was.
bool HeadlessBackend::send_window_event(const std::string& label, WindowEvent event) {
  Impl* impl = impl_.get();
  return impl->call<bool>([impl, label, event]() mutable { return impl->deliver_event(label, event); }, false);
}

void HeadlessBackend::click_tray_menu(const std::string& item_id) {
  Impl* impl = impl_.get();
  run_on_loop([impl, item_id] {
    std::function<void(App&, const std::string&)> handler;
    {
      std::lock_guard<std::mutex> lock(impl->m);
      if (!impl->tray) return;
      auto it = impl->tray_marks.find(item_id);
      // Flipped before the handler runs, so a handler that reads the mark sees the new state.
      if (it != impl->tray_marks.end()) it->second = !it->second;
      // Copied out so that it runs without `m`, which many app calls need.
      handler = impl->tray->on_menu_event;
    }
    if (handler) handler(*impl->app, item_id);
  });
}

void HeadlessBackend::send_tray_event(TrayEvent event) {
  Impl* impl = impl_.get();
  run_on_loop([impl, event] {
    std::function<void(App&, const TrayEvent&)> handler;
    {
      std::lock_guard<std::mutex> lock(impl->m);
      if (!impl->tray) return;
      handler = impl->tray->on_tray_event;
    }
    if (handler) handler(*impl->app, event);
  });
}

// Runs the callback on a program thread of its own and waits for it to finish. Called on the loop
// thread, it would block the very loop that the callback may need.
void HeadlessBackend::second_launch(std::vector<std::string> args, std::string cwd) {
  SecondLaunchCallback callback;
  {
    std::lock_guard<std::mutex> lock(impl_->m);
    for (const auto& spec : impl_->plugin_specs) {
      // The search does not stop at the first match, so the last plugin of this kind supplies the
      // callback.
      if (auto* p = std::get_if<SingleInstancePlugin>(&spec)) callback = p->on_second_launch;
    }
  }
  if (!callback || loop_ended()) return;
  auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto finished = std::make_shared<bool>(false);
  Impl* impl = impl_.get();
  auto started = impl->start_thread(
      [impl, callback, args = std::move(args), cwd = std::move(cwd), done, finished] {
        // Signals from its destructor, so the waiting thread is released even when the callback
        // throws. The shared pointers keep the mutex alive until the signal is complete.
        struct Signal {
          std::shared_ptr<std::pair<std::mutex, std::condition_variable>> d;
          std::shared_ptr<bool> f;
          ~Signal() {
            std::lock_guard<std::mutex> lock(d->first);
            *f = true;
            d->second.notify_all();
          }
        } signal{done, finished};
        callback(*impl->app, args, cwd);
      },
      "single-instance");
  // No thread means that no signal will come, so it must not wait.
  if (!started.ok()) return;
  std::unique_lock<std::mutex> lock(done->first);
  done->second.wait(lock, [&] { return *finished; });
}

void HeadlessBackend::open_deep_links(std::vector<std::string> urls) {
  DeepLinkListener listener;
  {
    std::lock_guard<std::mutex> lock(impl_->m);
    for (const auto& spec : impl_->plugin_specs) {
      if (auto* p = std::get_if<DeepLinkPlugin>(&spec)) listener = p->on_open_urls;
    }
  }
  if (!listener) return;
  Impl* impl = impl_.get();
  // Unlike a second launch, the listener runs on the loop.
  run_on_loop([impl, listener, urls] { listener(*impl->app, urls); });
}

Result<std::string> HeadlessBackend::invoke(const std::string& label, const std::string& name,
                                            const std::string& args_json) {
  // Parsed on the calling thread; with exceptions turned off, bad input gives a discarded value,
  // so it is reported as an error without reaching the loop.
  nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (args.is_discarded()) return make_error("arguments are not JSON: " + args_json);
  Impl* impl = impl_.get();
  CommandCall call{label, name, std::move(args)};
  return impl->call<Result<std::string>>(
      [impl, call]() -> Result<std::string> {
        CommandHandler handler;
        {
          std::lock_guard<std::mutex> lock(impl->m);
          handler = impl->command_handler;
        }
        if (!handler) return make_error(command_not_found(call.name));
        auto answer = handler(*impl->app, call);
        // An empty answer means that the handler does not know the command, and it gives the same
        // error as having no handler at all.
        if (!answer) return make_error(command_not_found(call.name));
        return *answer;
      },
      make_error(kLoopEnded));
}

// ---------------------------------------------------------------------------------------------------

LoopThread::LoopThread(HeadlessBackend& backend, std::function<void()> body) : backend_(backend) {
  thread_ = std::thread([this, body = std::move(body)] {
    // An exception leaving the thread would terminate the process, so it is kept for `join`. It is
    // read only after the thread has been joined, so it needs no lock.
    try {
      body();
    } catch (...) {
      error_ = std::current_exception();
    }
  });
}

LoopThread::~LoopThread() {
  // Stops a loop that nobody joined. An exception kept from the body is dropped here, since it is
  // rethrown only by `join`.
  if (thread_.joinable()) {
    backend_.stop(0);
    thread_.join();
  }
}

void LoopThread::join() {
  // Does not stop the loop, so this blocks until something else ends it.
  if (thread_.joinable()) thread_.join();
  if (error_) {
    auto e = error_;
    // Cleared first, so the exception is thrown once and a second `join` returns quietly.
    error_ = nullptr;
    std::rethrow_exception(e);
  }
}

}  // namespace platform::headless
