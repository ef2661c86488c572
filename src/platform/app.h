#pragma once
// The application as the program sees it: event loop, windows by label, monitors, events, the tray,
// plugins, program threads and the application data directory. Two backends implement it: `headless`
// (tests) and `gtk` (the Linux desktop). Nothing outside src/platform/ knows which one runs.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/clock.h"
#include "platform/context.h"
#include "platform/diagnostics.h"
#include "platform/geometry.h"
#include "platform/plugins.h"
#include "platform/result.h"
#include "platform/tray.h"
#include "platform/window.h"

namespace platform {

struct ThreadOptions {
  std::string name;            // empty: unnamed
  size_t stack_size = 0;       // 0: the default stack
};

class App {
 public:
  virtual ~App() = default;

  // --- Event loop ---
  virtual bool is_loop_thread() const = 0;
  // Queues `task` to run on the event-loop thread after everything queued before it; wakes the loop.
  // Fails at once when the loop has ended.
  virtual Result<void> post(std::function<void()> task) = 0;
  // Ends the event loop; the process exits with `code`. Windows are closed without close requests.
  virtual void exit(int code) = 0;

  // --- Windows ---
  // Creates a window; waits for the loop to answer. Fails when the label is taken.
  virtual Result<WindowPtr> create_window(const WindowConfig& config) = 0;
  // The window with exactly this label, or null.
  virtual WindowPtr get_window(const std::string& label) = 0;
  virtual std::vector<WindowPtr> windows() = 0;

  // --- Monitors ---
  virtual Result<std::vector<Monitor>> available_monitors() = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;

  // --- Events (payload is JSON text). They reach the pages in the order they were emitted, whichever
  // thread emitted them. ---
  virtual Result<void> emit(const std::string& event, const std::string& payload_json) = 0;
  virtual Result<void> emit_to(const std::string& label, const std::string& event,
                               const std::string& payload_json) = 0;

  // --- Tray ---
  virtual Result<void> create_tray(TrayConfig config) = 0;
  // Gives the tray new words, as the user's language changes. Fails, changing nothing, before the tray
  // exists or when an id names no item of its menu.
  virtual Result<void> relabel_tray(TrayLabels labels) = 0;

  // --- Plugins ---
  virtual Result<void> add_plugin(PluginSpec spec) = 0;
  // The URL opener's operations.
  virtual Result<void> open_url(const std::string& url) = 0;
  virtual Result<void> reveal_path(const std::filesystem::path& path) = 0;

  // --- Environment ---
  // The per-application data directory ($XDG_DATA_HOME/<identifier> on Linux).
  virtual Result<std::filesystem::path> app_data_dir() = 0;
  // The user's Downloads folder.
  virtual Result<std::filesystem::path> download_dir() = 0;
  // The program's command-line arguments, program path first.
  virtual const std::vector<std::string>& args() const = 0;
  // An environment variable, or none.
  virtual std::optional<std::string> env(const std::string& name) const = 0;
  // The built-in configuration the application was started with.
  virtual const Context& context() const = 0;

  // --- Program threads ---
  virtual Clock& clock() = 0;
  // Starts a detached program thread. A Panic or any other exception escaping `body` ends that thread
  // with one diagnostic line; ThreadCancelled ends it quietly. Fails when the thread cannot be started.
  virtual Result<void> spawn(std::function<void()> body, ThreadOptions options = {}) = 0;

  // --- Managed state ---
  // Typed application state registered before the loop starts (see `manage` / `state` below).
  virtual std::shared_ptr<void> state_slot(const char* type_key) = 0;
  virtual void set_state_slot(const char* type_key, std::shared_ptr<void> value) = 0;
};

// Registers `value` as the application's managed state of type T.
template <class T>
void manage(App& app, std::shared_ptr<T> value) {
  app.set_state_slot(typeid(T).name(), std::move(value));
}

// The managed state of type T; panics when none was registered.
template <class T>
T& state(App& app) {
  auto slot = app.state_slot(typeid(T).name());
  if (!slot) panic(std::string("state not managed for type ") + typeid(T).name());
  return *static_cast<T*>(slot.get());
}

}  // namespace platform
