// Windows made with the browser arguments of a living window run their pages in that window's web
// process; a window with other arguments gets a process of its own. Sharing a process changes nothing
// about what a page may do: each view keeps its own bridge, token and the permissions of its label.
// Every view draws without accelerated compositing and its page still gets WebGL2.

#include <map>

#include "gtk/desktop_fixture.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_window.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;

constexpr const char* kSharedArgs = "--shared-browser-args";

platform::WindowConfig window(const std::string& label, std::optional<std::string> browser_args) {
  platform::WindowConfig w = gtk_test::page_window(label, "process.html");
  w.browser_args = std::move(browser_args);
  return w;
}

struct Watch {
  App* app = nullptr;
  std::set<std::string> terminated;  // labels whose view lost its web process
  bool pinged = false;
};

WebKitWebView* view_of(App& app, const std::string& label) {
  platform::WindowPtr w = static_cast<platform::gtk::GtkApp&>(app).get_window(label);
  return w ? static_cast<platform::gtk::GtkWindowHandle&>(*w).web_view() : nullptr;
}

TEST(WebProcesses, WindowsWithTheSameBrowserArgumentsShareOneProcessAndKeepTheirOwnPermissions) {
  gtk_test::TempHome home;
  std::map<std::string, json> ready;  // label -> what its page's scaleFactor() gave
  std::map<std::string, bool> webgl2;  // label -> whether its page got a WebGL2 context
  std::map<std::string, WebKitHardwareAccelerationPolicy> policy;
  std::set<std::string> ponged;
  Watch watch;
  // Owned by the test: the labels stay alive for the signal handlers.
  const std::vector<std::string> labels = {"main", "overlay", "stranger", "toast"};

  platform::Builder builder;
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    if (call.args.contains("ready")) {
      const std::string from = call.args["ready"].get<std::string>();
      ready[from] = call.args["scale"];
      webgl2[from] = call.args.value("webgl2", false);
      policy[from] = webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view_of(app, from)));
      if (ready.size() < labels.size()) return Result<std::string>("null");
      watch.app = &app;
      for (const std::string& label : labels) {
        auto on_terminated = +[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
          auto* entry = static_cast<std::pair<Watch*, const std::string*>*>(data);
          Watch* w = entry->first;
          w->terminated.insert(*entry->second);
          if (w->pinged) return;
          w->pinged = true;
          // Every view of the process hears of its end in this one dispatch; the alert's page is asked
          // afterwards whether it still answers.
          App* owner = w->app;
          (void)owner->post([w, owner] {
            if (w->terminated.count("toast") != 0) {
              owner->exit(0);
              return;
            }
            (void)owner->emit_to("toast", "ping", "null");
          });
        };
        auto* entry = new std::pair<Watch*, const std::string*>(&watch, &label);
        g_signal_connect_data(view_of(app, label), "web-process-terminated", G_CALLBACK(on_terminated), entry,
                              +[](gpointer data, GClosure*) { delete static_cast<std::pair<Watch*, const std::string*>*>(data); },
                              GConnectFlags(0));
      }
      webkit_web_view_terminate_web_process(view_of(app, "main"));
    } else if (call.args.contains("pong")) {
      ponged.insert(call.args["pong"].get<std::string>());
      app.exit(0);
    }
    return Result<std::string>("null");
  };

  // "stranger" is in no line of the permission table.
  auto context = gtk_test::test_context({window("main", kSharedArgs), window("overlay", kSharedArgs),
                                         window("stranger", kSharedArgs), window("toast", std::nullopt)});
  ASSERT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 0);

  EXPECT_EQ(ready["main"], "number");
  EXPECT_EQ(ready["overlay"], "number");
  EXPECT_EQ(ready["stranger"], "window.scale_factor not allowed");
  EXPECT_EQ(ready["toast"], "number");
  for (const std::string& label : labels) {
    EXPECT_TRUE(webgl2[label]) << label;
    EXPECT_EQ(policy[label], WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) << label;
  }
  EXPECT_EQ(watch.terminated, (std::set<std::string>{"main", "overlay", "stranger"}));
  EXPECT_EQ(ponged, std::set<std::string>{"toast"});
}

}  // namespace
