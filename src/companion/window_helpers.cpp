/*
 * Keeps webview creation off the event-loop thread, hands window destruction to that thread, and
 * adjusts browser arguments and click-through for the companion windows.
 */
#include "companion/window_helpers.h"

#include "platform/context.h"
#include "platform/diagnostics.h"

namespace companion {

OnceThreadId MAIN_THREAD;

bool OnceThreadId::set_if_unset(std::thread::id id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first identity stays: a later call changes nothing until reset() empties the slot.
  if (id_) return false;
  id_ = id;
  return true;
}

std::optional<std::thread::id> OnceThreadId::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return id_;
}

void OnceThreadId::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  id_.reset();
}

bool refuse_if_main_thread(const std::string& what) {
  auto main = MAIN_THREAD.get();
  // With no identity recorded nothing is refused, so ensure_window in window_slot.cpp then creates
  // directly on the loop.
  if (!main || *main != std::this_thread::get_id()) return false;
  platform::diag("[mlg] REFUSED: " + what +
                 " tried to build a webview on the main thread — that deadlocks the Windows event loop. Do "
                 "the create on a worker thread (the web-view layer hops threads internally, so a build "
                 "from the loop waits on itself); keep only show/destroy on main.");
  return true;
}

void drop_secondary_webview(platform::App& app, const platform::WindowPtr& window) {
  // The task below captures its own copy of the pointer, because the caller's reference may be
  // gone before the loop runs it.
  if (!window) return;
  (void)app.post([window] { (void)window->destroy(); });
}

platform::WindowConfig with_main_browser_args(platform::App& app, platform::WindowConfig config) {
  for (const auto& w : app.context().windows) {
    if (w.label == platform::kMainWindowLabel) {
      // Arguments already in `config` survive when the main window has none.
      if (w.browser_args) config.browser_args = w.browser_args;
      break;
    }
  }
  return config;
}

void set_ignore_cursor_events_safe(platform::Window& window, bool ignore) {
  (void)window.set_ignore_cursor_events(ignore);
}

}  // namespace companion
