#pragma once
// Starting the framework: what the program hands a backend before the event loop starts, and the
// backend's `run`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/context.h"
#include "platform/plugins.h"
#include "platform/result.h"
#include "platform/window.h"

namespace platform {

// One call from a page: the calling window's label, the command name and its named arguments.
struct CommandCall {
  std::string window_label;
  std::string name;
  nlohmann::json args = nlohmann::json::object();
};

// Answers a call: none when the name is not one of the program's (the framework then rejects it with
// "Command {} not found"); otherwise the reply as JSON text, or the error text that rejects the call.
// Runs on the event-loop thread, one call at a time.
using CommandHandler = std::function<std::optional<Result<std::string>>(App&, const CommandCall&)>;
// Runs once on the event-loop thread after the configured windows exist. An error ends the program with
// the panic "Failed to setup app: {}".
using SetupHandler = std::function<Result<void>(App&)>;
// Runs once on the event-loop thread before the loop starts, when this launch is the program's running
// instance (a launch handed over to another one never gets here), before any web view or window is
// built: work that needs no window starts without waiting for them. Setup still follows once the windows
// exist, and everything it queues for the loop runs after the windows were made. A Panic escaping it
// comes out of `run`.
using StartHandler = std::function<void(App&)>;
// Every event of every window, on the event-loop thread.
using WindowEventHandler = std::function<void(App&, Window&, WindowEvent&)>;

// The framework's answer to a call whose name no handler knows.
std::string command_not_found(const std::string& name);

struct Builder {
  std::vector<PluginSpec> plugins;  // added in this order before the loop starts
  std::vector<std::pair<std::string, std::shared_ptr<void>>> managed;  // type key -> state
  CommandHandler command_handler;
  StartHandler before_windows;
  SetupHandler setup;
  WindowEventHandler window_event_handler;

  template <class T>
  void manage(std::shared_ptr<T> value) {
    managed.emplace_back(typeid(T).name(), std::move(value));
  }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Starts the event loop on the calling thread and returns the exit status once it ended. Before the
  // loop starts: the plugins of `builder` are added in order, the managed state registered, the windows'
  // creation queued and then `before_windows` run. When the loop is ready: every window of `context` is
  // created, then `setup` runs. A Panic escaping a task or
  // handler on the loop thread ends the loop and is rethrown from `run`. An error means the loop could
  // not start at all.
  virtual Result<int> run(Builder builder, Context context) = 0;
};

}  // namespace platform
