/*
 * Runs the headless backend's event loop and ties the life of its temporary folder, clock and
 * program threads to it. The constructor prepares the folder and the diagnostic sink; `run` then
 * takes tasks one at a time on the calling thread until the loop is ended or a task throws. Other
 * threads follow it through `started`, `ready`, `ended` and `run_returned`, which share
 * `loop_mutex` and `loop_cv`. `LoopThread` carries a body on a second thread and hands its
 * exception to whoever joins.
 */
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "platform/diagnostics.h"
#include "platform/headless/backend_impl.h"

namespace platform::headless {

HeadlessBackend::HeadlessBackend() : impl_(std::make_unique<Impl>()) {
  impl_->app = make_headless_app(impl_.get());
  std::filesystem::path base = std::filesystem::temp_directory_path();
  // An unset or empty variable leaves the system's temporary directory in place.
  if (const char* t = std::getenv("MLG_TEST_TMP"); t && *t) {
    base = t;
    std::error_code ec;
    // The error is not looked at here: if the directory is missing, mkdtemp below fails and
    // reports it.
    std::filesystem::create_directories(base, ec);
  }
  // mkdtemp overwrites the six X's in place, so `pattern` must be writable and afterwards holds
  // the real path, for example /tmp/mlg-headless-a1B2c3.
  std::string pattern = (base / "mlg-headless-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "headless backend: cannot create a temporary folder under %s\n", base.c_str());
    std::abort();
  }
  impl_->temp_root = pattern;
  impl_->data_dir = impl_->temp_root / "data";
  impl_->download_dir = impl_->temp_root / "Downloads";
  Impl* impl = impl_.get();
  impl->clock.set_settled_probe([impl] { return impl->settled(); });
  // Read once, here; being set is enough, even to an empty value.
  const bool echo = std::getenv("MLG_HEADLESS_ECHO") != nullptr;
  set_diag_sink([impl, echo](std::string_view line) {
    // A string_view need not end in a zero byte, hence the explicit length.
    if (echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::lock_guard<std::mutex> lock(impl->diag_mutex);
    impl->diag_lines.emplace_back(line);
  });
}

HeadlessBackend::~HeadlessBackend() {
  bool wait = false;
  {
    std::lock_guard<std::mutex> lock(impl_->loop_mutex);
    // Without a call to `run` there is nobody to set `run_returned`, so waiting for it would hang.
    wait = impl_->started && !impl_->run_returned;
  }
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
  // The sink holds a raw pointer to `impl_`, so it has to go before the members do.
  set_diag_sink({});
  std::error_code ec;
  // Passing `ec` keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(impl_->temp_root, ec);
}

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
    im.loop_thread = std::this_thread::get_id();
    im.started = true;
  }

  // Shared ending for every way out of `run`. `ended` is set in the same locked step that empties
  // the queue; the tasks left over are abandoned instead of run, outside the lock.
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
      // The slots themselves stay, with their logs, while handles still held elsewhere now fail as
      // "window not found".
      for (auto& [label, slot] : im.slots) {
        slot.record.exists = false;
        slot.record.visible = false;
      }
      im.windows.clear();
    }
    im.clock.shutdown();
    std::unique_lock<std::mutex> lock(im.threads_mutex);
    // `join` has no time limit, so the count of running threads is awaited first, with a bound; a
    // stuck thread then aborts the process with a message instead of hanging it.
    if (!im.threads_cv.wait_for(lock, kJoinBound, [&] { return im.running == 0; })) {
      std::fprintf(stderr, "headless backend: %zu program threads did not end; giving up\n", im.running);
      std::abort();
    }
    for (auto& t : im.threads) {
      if (t.joinable()) t.join();
    }
    im.threads.clear();
  };
  // Must come last: the destructor waits for `run_returned` and may free `im` once it is set.
  auto returned = [&im]() {
    std::lock_guard<std::mutex> lock(im.loop_mutex);
    im.run_returned = true;
    im.loop_cv.notify_all();
  };

  for (auto& spec : builder.plugins) {
    auto r = im.app->add_plugin(std::move(spec));
    if (!r.ok()) {
      // `started` is already set, so even this early exit has to go through both steps, or the
      // destructor would wait forever.
      finish();
      returned();
      return make_error(r.error());
    }
  }
  for (auto& [key, value] : builder.managed) im.app->set_state_slot(key.c_str(), value);

  // The loop is ready: the configured windows, then setup.
  SetupHandler setup = builder.setup;
  // Only queued here: the loop below runs it, so `before_windows` is called before the configured
  // windows exist.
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
                       // Set after setup has succeeded. If a window or setup fails, the panic
                       // skips this and `wait_until_ready` is released by `run_returned` instead.
                       im.ready = true;
                       im.loop_cv.notify_all();
                     },
                     {}});
  if (builder.before_windows) {
    try {
      builder.before_windows(*im.app);
    } catch (...) {
      finish();
      returned();
      throw;
    }
  }

  std::exception_ptr failure;
  for (;;) {
    Impl::Task task;
    {
      std::unique_lock<std::mutex> lock(im.loop_mutex);
      im.loop_cv.wait(lock, [&] { return im.ended || !im.queue.empty(); });
      // Ending wins over queued work: tasks still waiting are left for `finish` to abandon.
      if (im.ended) break;
      task = std::move(im.queue.front());
      im.queue.pop_front();
      // Set under the same lock as the pop, so no observer finds the queue empty and the task not
      // yet marked as running.
      im.running_task = true;
    }
    try {
      task.run();
    } catch (const Panic& p) {
      im.record_panic(p.what());
      failure = std::current_exception();
    } catch (const ThreadCancelled&) {
      failure = std::make_exception_ptr(Panic("thread cancelled on the event loop"));
    } catch (const std::exception& e) {
      im.record_panic(e.what());
      failure = std::make_exception_ptr(Panic(e.what()));
    } catch (...) {
      // Whatever a task throws ends the loop the same way, so no caller waiting on it is left hanging.
      im.record_panic("unknown exception");
      failure = std::make_exception_ptr(Panic("unknown exception"));
    }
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
    // Copied to a local because `im` must not be touched after `returned()`.
    code = im.exit_code;
    im.loop_cv.notify_all();
  }
  returned();
  // A failure takes precedence over an exit code; with neither, the result is 0.
  if (failure) std::rethrow_exception(failure);
  return code.value_or(0);
}

// Answers false both when startup failed and when the loop was ready but has ended since.
bool HeadlessBackend::wait_until_ready() {
  std::unique_lock<std::mutex> lock(impl_->loop_mutex);
  impl_->loop_cv.wait(lock, [&] { return impl_->ready || impl_->run_returned; });
  return impl_->ready && !impl_->ended;
}

void HeadlessBackend::wait_until_ended() {
  std::unique_lock<std::mutex> lock(impl_->loop_mutex);
  impl_->loop_cv.wait(lock, [&] { return impl_->run_returned; });
}

// Turns true before `run` has returned, while threads may still be winding down;
// `wait_until_ended` waits for the full end.
bool HeadlessBackend::loop_ended() {
  std::lock_guard<std::mutex> lock(impl_->loop_mutex);
  return impl_->ended;
}

void HeadlessBackend::stop(int code) { impl_->end_loop(code); }

App& HeadlessBackend::app() { return *impl_->app; }

FakeClock& HeadlessBackend::clock() { return impl_->clock; }

// True means `task` has run; false is the fallback answer handed to `call`.
bool HeadlessBackend::run_on_loop(std::function<void()> task) {
  return impl_->call<bool>(
      [task] {
        task();
        return true;
      },
      false);
}

LoopThread::LoopThread(HeadlessBackend& backend, std::function<void()> body) : backend_(backend) {
  thread_ = std::thread([this, body = std::move(body)] {
    try {
      body();
    } catch (...) {
      error_ = std::current_exception();
    }
  });
}

// Reached with a joinable thread when `join` was not called: the loop is stopped so the body can
// end, and an exception it left is dropped.
LoopThread::~LoopThread() {
  if (thread_.joinable()) {
    backend_.stop(0);
    thread_.join();
  }
}

void LoopThread::join() {
  if (thread_.joinable()) thread_.join();
  if (error_) {
    auto e = error_;
    // Cleared before the rethrow, so a second `join` does not throw the same exception again.
    error_ = nullptr;
    std::rethrow_exception(e);
  }
}

}  // namespace platform::headless
