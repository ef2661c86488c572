// The methods tests call: the environment, failure injection, the records and injection of what the
// desktop would do.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless/backend_impl.h"

namespace platform::headless {

void HeadlessBackend::set_args(std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->args = std::move(args);
}

void HeadlessBackend::set_env(const std::string& name, std::optional<std::string> value) {
  std::lock_guard<std::mutex> lock(impl_->m);
  // A variable set to an empty string stays in the map, while none removes the entry, so "set but
  // empty" and "not set" remain two different states.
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

// The list and the index change under one lock, so code that reads them under the same mutex
// cannot pair a new list with the old index. The index is stored as given and counts from 0 in the
// new list.
void HeadlessBackend::set_monitors(std::vector<Monitor> monitors, std::optional<size_t> primary) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->monitors = std::move(monitors);
  impl_->primary = primary;
}

void HeadlessBackend::fail_spawn(std::optional<std::string> message) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->spawn_fault = std::move(message);
}

void HeadlessBackend::fail_plugin(const std::string& name, const std::string& message) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->plugin_faults[name] = message;
}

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
  // Indexing creates the slot when the label is new, so a fault can be set before the window
  // exists. Each method name holds one entry: a later `fail_window`, `no_answer` or
  // `ignore_request` for the same method replaces the earlier one.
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
  // Only the faults go; the record and the log of the label stay.
  impl_->slots[label].faults.clear();
}

std::vector<std::string> HeadlessBackend::window_log(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  // A lookup with `find` does not create a slot for a label that was only asked about. The caller
  // gets a copy, which later requests do not change.
  auto it = impl_->slots.find(label);
  return it == impl_->slots.end() ? std::vector<std::string>{} : it->second.log;
}

void HeadlessBackend::clear_window_log(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->slots.find(label);
  if (it != impl_->slots.end()) it->second.log.clear();
}

WindowRecord HeadlessBackend::window(const std::string& label) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->slots.find(label);
  return it == impl_->slots.end() ? WindowRecord{} : it->second.record;
}

void HeadlessBackend::update_window(const std::string& label,
                                    const std::function<void(WindowRecord&)>& change) {
  std::lock_guard<std::mutex> lock(impl_->m);
  // `change` runs with the mutex held, so it must not call backend methods that take it, such as
  // `window` or `window_log`: the mutex is not recursive. A label without a slot gets a default
  // record first, so `exists` is false unless `change` sets it.
  change(impl_->slots[label].record);
}

std::vector<EmittedEvent> HeadlessBackend::emitted() {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->events;
}

std::vector<std::string> HeadlessBackend::emitted_payloads(const std::string& event) {
  std::lock_guard<std::mutex> lock(impl_->m);
  std::vector<std::string> out;
  for (const auto& e : impl_->events) {
    // The target is not compared, so payloads sent to one window and to all windows come back in
    // the same list.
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

bool HeadlessBackend::tray_checked(const std::string& item_id) {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->tray_marks.find(item_id);
  // An id without a mark, such as a plain item or an unknown one, reads as unchecked.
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
  // These lines have a mutex of their own; holding `m` does not guard them.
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
  // The two thread counts are read by separate calls, so a thread may start or end between them.
  std::lock_guard<std::mutex> lock(impl_->threads_mutex);
  return impl_->spawned;
}

size_t HeadlessBackend::running_threads() {
  std::lock_guard<std::mutex> lock(impl_->threads_mutex);
  return impl_->running;
}

bool HeadlessBackend::send_window_event(const std::string& label, WindowEvent event) {
  Impl* impl = impl_.get();
  // The lambda owns copies of the label and the event. The last argument is the answer when the
  // loop can no longer run the task.
  return impl->call<bool>([impl, label, event]() mutable { return impl->deliver_event(label, event); }, false);
}

void HeadlessBackend::click_tray_menu(const std::string& item_id) {
  Impl* impl = impl_.get();
  run_on_loop([impl, item_id] {
    // The handler is copied under the lock and called after its release, because it may call back
    // into code that takes the same mutex.
    std::function<void(App&, const std::string&)> handler;
    {
      std::lock_guard<std::mutex> lock(impl->m);
      if (!impl->tray) return;
      auto it = impl->tray_marks.find(item_id);
      // The mark flips before the handler runs, so the handler sees the new state: false becomes
      // true on the first click and false again on the second. An item without a mark still
      // reaches the handler.
      if (it != impl->tray_marks.end()) it->second = !it->second;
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

void HeadlessBackend::second_launch(std::vector<std::string> args, std::string cwd) {
  SecondLaunchCallback callback;
  {
    std::lock_guard<std::mutex> lock(impl_->m);
    for (const auto& spec : impl_->plugin_specs) {
      // The scan does not stop at a match, so with several such plugins the last one added
      // supplies the callback.
      if (auto* p = std::get_if<SingleInstancePlugin>(&spec)) callback = p->on_second_launch;
    }
  }
  if (!callback || loop_ended()) return;
  // Shared ownership keeps the mutex and condition alive for the worker, which may still be inside
  // its notification when the waiting caller wakes and returns.
  auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto finished = std::make_shared<bool>(false);
  Impl* impl = impl_.get();
  auto started = impl->start_thread(
      [impl, callback, args = std::move(args), cwd = std::move(cwd), done, finished] {
        // The destructor signals on a normal return and also when the callback throws; a plain
        // statement after the call would be skipped by an exception and leave the caller waiting
        // forever.
        struct Signal {
          std::shared_ptr<std::pair<std::mutex, std::condition_variable>> d;
          std::shared_ptr<bool> f;
          ~Signal() {
            // Setting the flag under the lock keeps the notification from falling between the
            // caller's check of the flag and its sleep.
            std::lock_guard<std::mutex> lock(d->first);
            *f = true;
            d->second.notify_all();
          }
        } signal{done, finished};
        // This runs on the worker, so the callback may wait for the loop, provided `second_launch`
        // itself was not called on the loop thread.
        callback(*impl->app, args, cwd);
      },
      "single-instance");
  // Without a worker nobody would set the flag, and the wait below would not end.
  if (!started.ok()) return;
  std::unique_lock<std::mutex> lock(done->first);
  // The predicate covers a callback that finished before the wait began, as well as spurious
  // wakeups.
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
  run_on_loop([impl, listener, urls] { listener(*impl->app, urls); });
}

Result<std::string> HeadlessBackend::invoke(const std::string& label, const std::string& name,
                                            const std::string& args_json) {
  // With exceptions turned off, bad text such as "{" yields a discarded value instead of a throw.
  // Any valid JSON passes, so "5" is accepted as well as an object.
  nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  // Checked on the calling thread before the loop is involved, so malformed arguments give this
  // error even after the loop has ended.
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
        // An empty answer means the handler does not know the name, and gives the same error as
        // having no handler. A rejection is a present answer and is returned as it is.
        if (!answer) return make_error(command_not_found(call.name));
        return *answer;
      },
      make_error(kLoopEnded));
}

}  // namespace platform::headless
