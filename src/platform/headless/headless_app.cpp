/*
 * Gives the program an App whose calls act on the backend's shared Impl: requests to the desktop
 * become records that tests can read, and several first ask app_fault whether a test wants them to
 * fail. Records are guarded by the mutex m, while window creation and posted tasks go through the
 * loop's queue. Program threads start in start_thread, which keeps the counts and thread ids that
 * the settling check compares, and turns an escaping exception into a recorded panic.
 */
#include <pthread.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/headless/backend_impl.h"

namespace platform::headless {
namespace {

// The application handle the program is given: windows, monitors, events, tray, plugins and the
// desktop's folders are the backend's records; threads are the backend's, joined when the loop ends.
class HeadlessApp final : public App {
 public:
  explicit HeadlessApp(HeadlessBackend::Impl* impl) : impl_(impl) {}

  bool is_loop_thread() const override { return impl_->on_loop(); }

  Result<void> post(std::function<void()> task) override {
    // The abandon callback is left empty, so success means only that the task was queued. The push
    // is refused before the loop has started as well as after it ended, with the same error.
    if (!impl_->push(HeadlessBackend::Impl::Task{std::move(task), {}})) return make_error(kLoopEnded);
    return ok();
  }

  // The first code wins: exit(1) followed by exit(0) leaves 1.
  void exit(int code) override { impl_->end_loop(code); }

  Result<WindowPtr> create_window(const WindowConfig& config) override {
    auto* impl = impl_;
    // On the loop thread this runs at once; from another thread it queues the work and blocks
    // until the loop has run or abandoned it. The caller must therefore hold no lock that the loop
    // needs, m included.
    return impl->call<Result<WindowPtr>>([impl, config] { return impl->create_window_on_loop(config); },
                                         make_error(kLoopEnded));
  }

  WindowPtr get_window(const std::string& label) override {
    std::lock_guard<std::mutex> lock(impl_->m);
    auto it = impl_->windows.find(label);
    if (it == impl_->windows.end()) return nullptr;
    return std::static_pointer_cast<Window>(it->second);
  }

  std::vector<WindowPtr> windows() override {
    std::lock_guard<std::mutex> lock(impl_->m);
    std::vector<WindowPtr> out;
    for (auto& [label, w] : impl_->windows) out.push_back(std::static_pointer_cast<Window>(w));
    return out;
  }

  Result<std::vector<Monitor>> available_monitors() override {
    // app_fault locks m itself, so it has to finish before the lock below is taken; m is not
    // recursive.
    if (auto f = impl_->app_fault("available_monitors")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->monitors;
  }

  Result<std::optional<Monitor>> primary_monitor() override {
    if (auto f = impl_->app_fault("primary_monitor")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    // The primary monitor is an index into the list. With one monitor, index 0 answers it, while
    // index 1 answers "none" and not an error.
    if (!impl_->primary || *impl_->primary >= impl_->monitors.size()) return std::optional<Monitor>();
    return std::optional<Monitor>(impl_->monitors[*impl_->primary]);
  }

  Result<void> emit(const std::string& event, const std::string& payload_json) override {
    if (auto f = impl_->app_fault("emit")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    // An empty label marks an event sent to the whole application; emit_to fills it in, without
    // checking that such a window exists.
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
    // Marks of an earlier tray are dropped, and the new ones are read before config is moved away
    // below.
    impl_->tray_marks.clear();
    for (const auto& item : config.menu) {
      if (item.kind == MenuItem::Kind::Check) impl_->tray_marks[item.id] = item.checked;
    }
    impl_->tray = std::move(config);
    return ok();
  }

  Result<void> relabel_tray(TrayLabels labels) override {
    if (auto f = impl_->app_fault("relabel_tray")) return make_error(*f);
    std::lock_guard<std::mutex> lock(impl_->m);
    if (!impl_->tray) return make_error("no tray icon");
    auto item_of = [this](const std::string& id) -> MenuItem* {
      for (MenuItem& item : impl_->tray->menu) {
        if (item.kind != MenuItem::Kind::Separator && item.id == id) return &item;
      }
      return nullptr;
    };
    // All ids are checked before anything changes. Given a known "a" and an unknown "b", the call
    // fails and "a" keeps its text, as does the tooltip.
    for (const auto& [id, text] : labels.items) {
      if (item_of(id) == nullptr) return make_error("no tray menu item " + id);
    }
    for (const auto& [id, text] : labels.items) item_of(id)->text = text;
    impl_->tray->tooltip = std::move(labels.tooltip);
    return ok();
  }

  Result<void> add_plugin(PluginSpec spec) override {
    const std::string name = plugin_name(spec);
    std::lock_guard<std::mutex> lock(impl_->m);
    // The name is recorded before the fault is looked up, so plugin_names also lists refused
    // plugins, while plugin_specs holds only accepted ones.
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

  Result<void> spawn(std::function<void()> body, ThreadOptions options) override {
    {
      // The lock on m ends with this block, so it is not held while start_thread takes the thread
      // and loop mutexes.
      std::lock_guard<std::mutex> lock(impl_->m);
      if (impl_->spawn_fault) return make_error(*impl_->spawn_fault);
    }
    return impl_->start_thread(std::move(body), options.name);
  }

  std::shared_ptr<void> state_slot(const char* type_key) override {
    std::lock_guard<std::mutex> lock(impl_->m);
    // The map's keys are strings, so slots match by the key's text and not by its pointer.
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

}  // namespace

std::unique_ptr<App> make_headless_app(HeadlessBackend::Impl* impl) { return std::make_unique<HeadlessApp>(impl); }

Result<void> HeadlessBackend::Impl::start_thread(std::function<void()> body, const std::string& name) {
  // Held until the thread is stored, so the new thread cannot register its id before the counts
  // and the list are complete. The loop mutex is taken inside this one; code that needs both must
  // keep that order.
  std::lock_guard<std::mutex> lock(threads_mutex);
  {
    std::lock_guard<std::mutex> ll(loop_mutex);
    if (run_returned) return make_error(kLoopEnded);
  }
  ++spawned;
  // Counted before the thread runs: until it inserts its id, running exceeds the size of
  // running_tids and settled() answers false.
  ++running;
  threads.emplace_back([this, body = std::move(body), name]() mutable {
    const int tid = current_tid();
    {
      std::lock_guard<std::mutex> tl(threads_mutex);
      running_tids.insert(tid);
    }
    // Linux takes at most 15 characters plus the terminator and refuses longer names, so
    // "download-worker-12" becomes "download-worker". Diagnostics use the full name.
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    const std::string shown = name.empty() ? "<unnamed>" : name;
    // ThreadCancelled is how the fake clock ends sleeping threads at shutdown, so it leaves no
    // panic. It is caught first, ahead of the general handlers.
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
    // Destroys what the body captured while the thread still counts as running, and before
    // threads_mutex is taken, so that destructors run outside the lock.
    body = nullptr;
    std::lock_guard<std::mutex> tl(threads_mutex);
    // The id and the count change under one lock, so settled() cannot see them disagree because of
    // a thread that is ending.
    running_tids.erase(tid);
    --running;
    threads_cv.notify_all();
  });
  return ok();
}

}  // namespace platform::headless
