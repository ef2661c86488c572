#pragma once
// The pages' "http" and "updater" operations: fetches through the program's HTTP client, limited by the
// allow-list at every hop, and the signed updater.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/context.h"
#include "platform/gtk/plugin_call.h"

namespace platform::gtk {

class GtkApp;

class NetPlugins {
 public:
  // `data_dir` holds the cookie jar (none: no HTTP client); `executable` is the file an update replaces.
  NetPlugins(GtkApp& app, const Context& context, std::optional<std::filesystem::path> data_dir,
             std::filesystem::path executable);
  // Cancels every request and waits for the client's thread.
  ~NetPlugins();
  NetPlugins(const NetPlugins&) = delete;
  NetPlugins& operator=(const NetPlugins&) = delete;

  // The HTTP plugin was added: fetches are served from now on.
  void enable_http();
  // The updater plugin was added with these feed endpoints and this key.
  void enable_updater(std::vector<std::string> endpoints, std::string pubkey);

  // "http.fetch" {rid, method, url, headers, body, cache}, "http.cancel" {rid}, "updater.check",
  // "updater.can_install" ({canInstall, package, reason}: whether an update could replace this copy and,
  // when not, whether its package manager owns it and why), "updater.download_and_install" (progress as
  // "mlg://update-progress" to the calling window).
  // Called on a worker thread; `reply` may run later on another thread.
  void call(const PageCall& call, const PluginReply& reply);
  // The page went away: its fetches still running are cancelled.
  void page_gone(uint64_t page);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::gtk
