#include "companion/window_slot.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "companion/window_helpers.h"
#include "platform/diagnostics.h"

namespace companion {
namespace {

// One creation lock per label. Held by worker threads only, from the look-up to the end of the
// creation, which waits for the event loop: the loop itself never takes one.
std::mutex& creation_lock(const std::string& label) {
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard<std::mutex> lock(guard);
  auto& slot = locks[label];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

// Waits until every task posted to the event loop before this call has run.
platform::Result<void> drain_loop(platform::App& app) {
  auto reached = std::make_shared<std::promise<void>>();
  std::future<void> done = reached->get_future();
  auto posted = app.post([reached] { reached->set_value(); });
  if (!posted.ok()) return posted;
  try {
    done.get();  // a loop that ends first drops the task, and with it the promise
  } catch (const std::future_error&) {
    return platform::make_error("event loop has ended");
  }
  return platform::ok();
}

}  // namespace

double screen_coordinate(double value) {
  if (std::isnan(value)) return 0;
  return std::min(std::max(value, kMinCoordinate), kMaxCoordinate);
}

platform::LogicalPosition screen_position(double x, double y) {
  return platform::LogicalPosition{screen_coordinate(x), screen_coordinate(y)};
}

platform::WindowConfig floating_window_config(const std::string& label, const std::string& url,
                                              const std::string& title, platform::LogicalSize size,
                                              platform::WindowType type) {
  platform::WindowConfig config;
  config.label = label;
  config.url = url;
  config.title = title;
  config.inner_size = size;
  config.resizable = false;
  config.visible = false;
  config.decorations = false;
  config.always_on_top = true;
  config.skip_taskbar = true;
  config.focused = false;
  config.webview_focused = false;
  config.transparent = true;
  config.type_hint = type;
  return config;
}

platform::Result<platform::WindowPtr> ensure_window(platform::App& app, const std::string& label,
                                                    const std::string& what,
                                                    const std::function<platform::WindowConfig()>& make_config) {
  if (app.is_loop_thread()) {
    if (platform::WindowPtr existing = app.get_window(label)) return existing;
    if (companion::refuse_if_main_thread(what)) return platform::make_error(companion::kRefusedOnMainThread);
    // Before the setup step has recorded the loop thread nothing refuses; the loop creates directly and
    // must not wait on a creation lock that a worker holds while it waits for the loop.
    return app.create_window(make_config());
  }
  std::lock_guard<std::mutex> lock(creation_lock(label));
  auto drained = drain_loop(app);
  if (!drained.ok()) return platform::make_error(drained.error());
  if (platform::WindowPtr existing = app.get_window(label)) return existing;
  return app.create_window(make_config());
}

bool drop_window(platform::App& app, const std::string& label) {
  platform::WindowPtr window = app.get_window(label);
  if (!window) return false;
  companion::drop_secondary_webview(app, window);
  return true;
}

void spawn_or_die(platform::App& app, std::function<void()> body) {
  auto started = app.spawn(std::move(body));
  if (!started.ok()) platform::panic("failed to spawn thread");
}

}  // namespace companion
