#pragma once
// The native side of the pages' plugin operations: key-value store, launch at login, opener, process,
// deep link, application facts, and (through NetPlugins) HTTP and updates. Operations run on a small
// worker pool, never on the event loop. Whether a page may call an operation is decided before, by the
// page bridge against the permission table.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/plugin_call.h"
#include "platform/gtk/worker_pool.h"
#include "platform/plugins.h"

namespace platform::plugins {
class KeyValueStores;
}

namespace platform::gtk {

class GtkApp;
class NetPlugins;

class PagePlugins {
 public:
  // Made by `app` once its context is set; `executable` is this program's file.
  PagePlugins(GtkApp& app, std::filesystem::path executable);
  ~PagePlugins();
  PagePlugins(const PagePlugins&) = delete;
  PagePlugins& operator=(const PagePlugins&) = delete;

  // A plugin was added: its settings take effect. Loop thread.
  void added(const PluginSpec& spec);
  // Runs `call` on the worker pool; `reply` gets the answer there (or later, for fetches). Any thread.
  void call(PageCall call, PluginReply reply);
  // The page went away (it navigated, or its view is gone): its requests still running are cancelled.
  void page_gone(uint64_t page);
  // The program ends: pending store changes are written now, the pool and the network stop.
  void shut_down();

 private:
  Result<nlohmann::json> run(const PageCall& call);

  GtkApp& app_;
  const std::filesystem::path executable_;
  std::unique_ptr<plugins::KeyValueStores> stores_;  // none without a data folder
  std::unique_ptr<NetPlugins> net_;
  std::mutex mutex_;                                 // guards the settings below
  std::optional<std::vector<std::string>> autostart_args_;  // set when the plugin is added
  bool opener_ = false, process_ = false, store_ = false, deep_link_ = false;
  std::vector<std::string> deep_link_schemes_;
  std::vector<std::string> launch_links_;  // links of this launch, schemes in lower case
  std::unique_ptr<WorkerPool> pool_;       // last: stops first
};

}  // namespace platform::gtk
