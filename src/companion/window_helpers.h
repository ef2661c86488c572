#pragma once
// Small window helpers of the companion windows, which the game-process watcher uses too, and the
// event-loop thread they are never created on.

#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/app.h"

namespace companion {

// A thread identity that can be set once (until reset).
class OnceThreadId {
 public:
  // Records `id` unless an identity is already recorded; answers whether it recorded.
  bool set_if_unset(std::thread::id id);
  std::optional<std::thread::id> get() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  std::optional<std::thread::id> id_;
};

// The event-loop thread, recorded by the shell's setup step; read only by refuse_if_main_thread.
extern OnceThreadId MAIN_THREAD;

// The text a companion window's creation fails with when refuse_if_main_thread refused it.
inline constexpr const char* kRefusedOnMainThread = "refused: webview build on the main thread";

// Answers true (refused) when called on the event-loop thread recorded by the setup step, after writing
// one "[mlg] REFUSED: …" line naming `what`; false before setup ran or on any other thread. Companion
// windows are never created on the event-loop thread.
bool refuse_if_main_thread(const std::string& what);

// Posts the destruction of `window` to the event loop and returns at once; the window gets no close
// request. Ignored when the loop has ended.
void drop_secondary_webview(platform::App& app, const platform::WindowPtr& window);

// `config` with the browser arguments of the configured window "main" (unchanged when it has none).
platform::WindowConfig with_main_browser_args(platform::App& app, platform::WindowConfig config);

// Lets mouse events pass through `window` (true) or not; a failure is ignored.
void set_ignore_cursor_events_safe(platform::Window& window, bool ignore);

}  // namespace companion
