// Stored window state: a window taken into care gets its stored size and decorations back at once, and
// its state is written when the run ends; windows on the deny list are never stored.

#include <fstream>
#include <sstream>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::Result;
using platform::Window;
using platform::WindowEvent;

// Parsing is told not to throw: a file that is absent, empty or malformed gives a discarded value,
// which the caller's is_object() check then reports.
json read_json(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str(), nullptr, false);
}

TEST(WindowState, AdoptedWindowIsRestoredAndSavedAtExit) {
  gtk_test::TempHome home;
  std::filesystem::create_directories(home.data_dir());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // run starts. The "other" record belongs to no window of this test.
  std::ofstream(home.data_dir() / "window-state.json")
      << R"({"main":{"width":700,"height":500,"x":40,"y":30,"maximized":false,"decorated":false},"other":{"width":1}})";

  bool restored_size_seen = false;
  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    platform::WindowStatePlugin plugin;
    plugin.flags = platform::window_state::kSize | platform::window_state::kPosition |
                   platform::window_state::kMaximized | platform::window_state::kDecorations;
    plugin.denylist = {"overlay"};
    plugin.adopt = {"main"};
    Result<void> added = app.add_plugin(plugin);
    if (!added) return added;
    // The denied window really exists during the run, so its absence from the file later is due to
    // the deny list.
    platform::WindowConfig overlay = gtk_test::page_window("overlay", "index.html");
    Result<platform::WindowPtr> created = app.create_window(overlay);
    if (!created) return platform::make_error(created.error());
    return platform::ok();
  };
  builder.window_event_handler = [&](App& app, Window& window, WindowEvent& event) {
    if (window.label() != "main" || event.kind != WindowEvent::Kind::Resized) return;
    // Sizes other than the stored 700x500 are passed over, so the run ends only after the restored
    // size has been reported.
    if (event.size == platform::PhysicalSize{700, 500} && !restored_size_seen) {
      restored_size_seen = true;
      app.exit(0);
    }
  };

  // The file must be read after this call returns, because the state is written as the run ends.
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "index.html")})), 0);

  EXPECT_TRUE(restored_size_seen);
  json stored = read_json(home.data_dir() / "window-state.json");
  ASSERT_TRUE(stored.is_object()) << stored;
  EXPECT_EQ(stored["main"]["width"], 700);
  EXPECT_EQ(stored["main"]["height"], 500);
  EXPECT_EQ(stored["main"]["maximized"], false);
  EXPECT_EQ(stored["main"]["decorated"], false);
  // Only the type of the position is checked, so a placement that differs from the stored x of 40
  // still passes.
  EXPECT_TRUE(stored["main"]["x"].is_number_integer());
  EXPECT_FALSE(stored.contains("overlay"));
  EXPECT_EQ(stored["other"], json::parse(R"({"width":1})"));  // records of windows not seen are kept
}

}  // namespace
