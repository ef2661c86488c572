#pragma once
// What every desktop test needs: a private home with its XDG folders, a configuration that serves the
// test pages, and a backend run that collects the pages' reports.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/assets/asset_table.h"
#include "platform/context.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/runtime.h"

namespace gtk_test {

inline constexpr const char* kTestPolicy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";
inline constexpr const char* kIdentifier = "com.marrowlight.desktop";

// A fresh folder standing in for the user's home; HOME and the XDG folders point into it.
class TempHome {
 public:
  TempHome() {
    const char* base = std::getenv("MLG_TEST_TMP");
    std::filesystem::path parent = base != nullptr ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / "home-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    set("HOME", root_);
    set("XDG_DATA_HOME", root_ / "data");
    set("XDG_CACHE_HOME", root_ / "cache");
    set("XDG_CONFIG_HOME", root_ / "config");
    set("XDG_RUNTIME_DIR", root_ / "run");
    chmod((root_ / "run").c_str(), 0700);
  }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const { return root_ / "data" / kIdentifier; }

 private:
  static void set(const char* name, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    setenv(name, dir.c_str(), 1);
  }
  std::filesystem::path root_;
};

inline platform::WindowConfig page_window(const std::string& label, const std::string& url) {
  platform::WindowConfig w;
  w.label = label;
  w.url = url;
  w.title = label;
  w.inner_size = platform::LogicalSize{640, 480};
  return w;
}

// The program's five page windows may call every operation the bridge serves; other labels nothing.
inline platform::PermissionTable test_permissions() {
  const std::vector<std::string> labels = {"main", "overlay", "presence", "presence-menu", "toast"};
  const char* const operations[] = {
      "event.emit", "event.emit_to", "window.scale_factor", "window.outer_position", "window.outer_size",
      "window.set_position", "window.set_size", "window.set_fullscreen", "window.is_fullscreen", "window.hide",
      "window.close", "window.start_dragging", "window.start_resize_dragging", "window.current_monitor",
      "window.primary_monitor", "window.composited", "app.version", "app.name", "app.identifier", "store.load", "store.get_store",
      "store.get", "store.set", "store.has", "store.delete", "store.clear", "store.reset", "store.keys",
      "store.values", "store.entries", "store.length", "store.reload", "store.save", "autostart.enable",
      "autostart.disable", "autostart.is_enabled", "opener.open_url", "opener.reveal_item_in_dir",
      "process.exit", "process.restart", "deep-link.get_current", "http.fetch", "http.cancel", "updater.check",
      "updater.download_and_install", "updater.can_install", "menu.new", "path.join"};
  platform::PermissionTable table;
  for (const char* op : operations) table.grant(op, labels);
  return table;
}

inline platform::Context test_context(std::vector<platform::WindowConfig> windows) {
  platform::Context c;
  c.product_name = "Marrowlight";
  c.version = "3.9.9";
  c.identifier = kIdentifier;
  c.windows = std::move(windows);
  c.content_security_policy = kTestPolicy;
  c.permissions = test_permissions();
  c.opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  c.assets = platform::kEmbeddedAssets;
  c.asset_count = platform::kEmbeddedAssetCount;
  return c;
}

// Runs the backend with `builder` on this thread until the application exits; the exit status. `args`
// are the program's command line, program path first.
inline int run_app(platform::Builder builder, platform::Context context,
                   std::vector<std::string> args = {"marrowlight"}) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto backend = platform::gtk::make_backend(static_cast<int>(args.size()), argv.data());
  platform::Result<int> status = backend->run(std::move(builder), std::move(context));
  EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error());
  return status.ok() ? status.value() : -1;
}

// Runs "main" on `page` until the page calls the command "report", then ends the program; answers the
// exit status and the report's arguments (null when the page never reported).
inline std::pair<int, nlohmann::json> run_until_report(const std::string& page) {
  nlohmann::json report;
  platform::Builder builder;
  builder.command_handler = [&](platform::App& app,
                                const platform::CommandCall& call) -> std::optional<platform::Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    report = call.args;
    app.exit(0);
    return platform::Result<std::string>("null");
  };
  int status = run_app(std::move(builder), test_context({page_window("main", page)}));
  return {status, report};
}

}  // namespace gtk_test
