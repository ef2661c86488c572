#pragma once
// Framework plugins. The shell adds them by description; the backend supplies the behaviour. Adding a
// plugin can fail (the setup step then ends with that error).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace platform {

class App;

// A second launch of the program reached the running one: its arguments (program path first) and its
// working directory. Runs on a worker thread.
using SecondLaunchCallback =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;
// URLs of one open request of the program's own scheme, in their normalised text form. Runs on the
// event-loop thread.
using DeepLinkListener = std::function<void(App&, const std::vector<std::string>& urls)>;

struct SingleInstancePlugin {
  SecondLaunchCallback on_second_launch;
};
struct OpenerPlugin {};
struct HttpPlugin {};
struct StorePlugin {};
struct UpdaterPlugin {
  std::vector<std::string> endpoints;
  std::string pubkey;
};
struct ProcessPlugin {};
struct AutostartPlugin {
  std::vector<std::string> args;
};

// Window-state flags, in the plugin's numbering.
namespace window_state {
constexpr uint32_t kSize = 1;
constexpr uint32_t kPosition = 2;
constexpr uint32_t kMaximized = 4;
constexpr uint32_t kVisible = 8;
constexpr uint32_t kDecorations = 16;
constexpr uint32_t kFullscreen = 32;
}  // namespace window_state

struct WindowStatePlugin {
  uint32_t flags = 63;
  std::vector<std::string> denylist;
  // Labels of windows that already exist: their stored state is restored at once and tracked.
  std::vector<std::string> adopt;
};
struct DeepLinkPlugin {
  std::vector<std::string> schemes;
  DeepLinkListener on_open_urls;
};

using PluginSpec = std::variant<SingleInstancePlugin, OpenerPlugin, HttpPlugin, StorePlugin, UpdaterPlugin,
                                ProcessPlugin, AutostartPlugin, WindowStatePlugin, DeepLinkPlugin>;

// The name a plugin is known by in logs and test records ("single-instance", "opener", ...).
const char* plugin_name(const PluginSpec& spec);

}  // namespace platform
