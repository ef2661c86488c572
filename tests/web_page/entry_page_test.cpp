// The embedded entry page in real windows: the main window mounts the application shell, whose mount
// steps ask for the overlay switch and then send it; the alert window subscribes and asks
// for its pending alert; the badge asks for the live match. Each only happens when the page's scripts
// (entry and on-demand chunks) ran under the served policy.

#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "gtk/desktop_fixture.h"

namespace {

using platform::App;
using platform::CommandCall;
using platform::Result;

TEST(EntryPage, EachWindowRunsItsRouteUnderThePolicy) {
  gtk_test::TempHome home;
  std::map<std::string, std::set<std::string>> seen;  // window label -> commands its page sent
  const std::map<std::string, std::string> awaited = {
      {"main", "overlay_set_enabled"}, {"toast", "toast_pending"}, {"presence", "tracker_live"}};

  platform::Builder builder;
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    seen[call.window_label].insert(call.name);
    bool all = true;
    for (const auto& [label, command] : awaited) all = all && seen[label].count(command) == 1;
    if (all) app.exit(0);
    if (call.name == "overlay_is_enabled") return Result<std::string>("true");
    if (call.name == "toast_pending" || call.name == "tracker_live") return Result<std::string>("null");
    return std::nullopt;  // "not found": the pages swallow it
  };

  // A page that never runs would leave the loop waiting: end it with a distinct status instead.
  builder.setup = [](App& app) -> Result<void> {
    return app.spawn([&app] {
      platform::Wakeup never;
      if (!app.clock().sleep_for(std::chrono::seconds(45), never)) (void)app.post([&app] { app.exit(7); });
    });
  };

  platform::Context context = gtk_test::test_context({gtk_test::page_window("main", "index.html"),
                                                      gtk_test::page_window("toast", "index.html#/toast"),
                                                      gtk_test::page_window("presence", "index.html#/presence")});
  ASSERT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 0);

  EXPECT_EQ(seen["main"].count("overlay_is_enabled"), 1u);
  EXPECT_EQ(seen["toast"].count("overlay_is_enabled"), 0u) << "a companion route mounted the main shell";
  EXPECT_EQ(seen["presence"].count("toast_pending"), 0u);
}

}  // namespace
