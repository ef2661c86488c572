// The overlay window on the headless backend: made by the game's start or the first live match, shown
// and hidden as the live match and the window mode say, sized by its page, and one window however many
// threads ask for it at once.

#include <barrier>
#include <thread>

#include "companion/overlay_diagnostic.h"
#include "tracker/history_store.h"
#include "companion_fixture.h"

namespace companion_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

tracker::LiveMatch live(const std::string& id, const std::string& phase = "playing") {
  tracker::LiveMatch l;
  l.match_id = id;
  l.phase = phase;
  return l;
}

class OverlayTest : public CompanionTest {
 protected:
  void follow(const std::optional<tracker::LiveMatch>& l) {
    overlay::follow_live_match(app(), l);
    settle();
  }
  platform::headless::WindowRecord window() { return backend.window("overlay"); }
};

TEST_F(OverlayTest, AFirstLiveMatchMakesTheWindowAndShowsIt) {
  start_on_laptop();
  follow(live("m1"));
  platform::headless::WindowRecord w = window();
  ASSERT_TRUE(w.exists);
  EXPECT_EQ(w.config.url, "index.html#/overlay");
  EXPECT_EQ(w.config.title, "Marrowlight — Overlay");
  EXPECT_EQ(w.config.inner_size, (platform::LogicalSize{360, 34}));
  EXPECT_EQ(w.config.min_inner_size, (platform::LogicalSize{164, 32}));
  EXPECT_EQ(w.config.max_inner_size, (platform::LogicalSize{420, 900}));
  EXPECT_EQ(w.config.position, std::nullopt);
  EXPECT_TRUE(w.config.resizable && w.config.always_on_top && w.config.skip_taskbar && w.config.transparent);
  EXPECT_FALSE(w.config.visible || w.config.decorations || w.config.focused || w.config.webview_focused);
  EXPECT_EQ(w.config.type_hint, platform::WindowType::Utility);
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.focused);
  EXPECT_EQ(overlay::SHOW_REQUESTS, 1u);
  EXPECT_EQ(overlay::SHOWS_COMPLETED, 1u);
  EXPECT_EQ(overlay::BUILD_ERRORS, 0u);

  // Cleared (overlay mode): hidden; a phase the overlay does not show hides it too.
  follow(std::nullopt);
  EXPECT_FALSE(window().visible);
  follow(live("m1", "ended"));
  EXPECT_TRUE(window().visible);
  follow(live("m1", "Playing"));
  EXPECT_FALSE(window().visible);
  EXPECT_EQ(overlay::SHOW_REQUESTS, 2u);
}

TEST_F(OverlayTest, TheSavedGeometryGivesTheSizeAndAnOnScreenPosition) {
  struct Case {
    const char* name;
    std::string saved;
    platform::LogicalSize size;
    std::optional<platform::LogicalPosition> at;
  } cases[] = {
      {"collapsed", R"({"x":100,"y":200,"width":300,"height":600,"expanded":false})", {300, 34},
       platform::LogicalPosition{100, 200}},
      {"expanded", R"({"x":100,"y":200,"width":300,"height":600,"expanded":true})", {300, 600},
       platform::LogicalPosition{100, 200}},
      {"clamped", "[100, 200, 1000, 50, true]", {420, 120}, platform::LogicalPosition{100, 200}},
      // 30 px inside the right edge: less than the overlay's 40.
      {"30 px on screen", R"({"x":1410,"y":200,"width":300,"height":600})", {300, 34}, std::nullopt},
      {"40 px on screen", R"({"x":1400,"y":200,"width":300,"height":600})", {300, 34},
       platform::LogicalPosition{1400, 200}},
      {"not a geometry", R"({"x":1,"y":2,"width":3})", {360, 34}, std::nullopt},
  };
  start_on_laptop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store("overlay-geometry.json", c.saved);
    overlay::prewarm(app());
    settle();
    platform::headless::WindowRecord w = window();
    ASSERT_TRUE(w.exists);
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(w.config.inner_size, c.size);
    EXPECT_EQ(w.config.position, c.at);
    overlay::teardown(app());
    settle();
    ASSERT_FALSE(window().exists);
  }
  EXPECT_EQ(overlay::SHOW_REQUESTS, 0u);  // a prewarm is no show request
}

TEST_F(OverlayTest, ClosingInOverlayModeHidesUntilTheNextChange) {
  start_on_laptop();
  follow(live("m1"));
  ASSERT_EQ(*call("overlay_user_close"), "null");
  EXPECT_FALSE(window().visible);
  EXPECT_TRUE(overlay::USER_CLOSED);
  auto drawn = live("m1");
  drawn.turn = 3;
  follow(drawn);
  EXPECT_TRUE(window().visible);
}

TEST_F(OverlayTest, CompanionModeBringsTheWindowBackForEachNewMatch) {
  start_on_laptop();
  ASSERT_EQ(*call("overlay_set_window_mode", R"({"companion":true})"), "null");
  EXPECT_EQ(stored("overlay-window-mode"), "companion");
  EXPECT_EQ(*call("overlay_is_companion"), "true");
  follow(live("m1"));
  platform::headless::WindowRecord w = window();
  EXPECT_EQ(w.config.title, "Marrowlight — Match");
  EXPECT_FALSE(w.config.always_on_top || w.config.skip_taskbar);
  EXPECT_EQ(w.config.type_hint, platform::WindowType::Normal);
  EXPECT_TRUE(w.visible);

  // Closed: stays hidden through the same match, comes back (unminimised) with the next one.
  ASSERT_TRUE(call("overlay_user_close").ok());
  backend.update_window("overlay", [](auto& r) { r.minimized = true; });
  follow(live("m1", "ended"));
  EXPECT_FALSE(window().visible);
  take_log("overlay");
  follow(live("m2"));
  EXPECT_TRUE(window().visible);
  EXPECT_FALSE(window().minimized);
  EXPECT_FALSE(overlay::USER_CLOSED);
  EXPECT_THAT(take_log("overlay"),
              ElementsAre("set_always_on_top(false)", "set_skip_taskbar(false)", "set_title(Marrowlight — Match)",
                          "set_ignore_cursor_events(false)", "show", "unminimize", "set_ignore_cursor_events(false)"));
  ASSERT_TRUE(call("overlay_user_close").ok());
  follow(live("m2"));
  EXPECT_FALSE(window().visible);  // a further update of the same match keeps the new close

  // Cleared while not closed: stays; the game's stop keeps it too.
  follow(live("m3"));
  follow(std::nullopt);
  EXPECT_TRUE(window().visible);
  game_starts();
  game_stops();
  EXPECT_TRUE(window().exists);

  // Back to overlay mode: the chrome follows, the close is forgotten, the stop removes it.
  ASSERT_TRUE(call("overlay_set_window_mode", R"({"companion":false})").ok());
  EXPECT_EQ(window().title, "Marrowlight — Overlay");
  EXPECT_TRUE(window().always_on_top);
  EXPECT_EQ(window().type_hint, platform::WindowType::Utility);
  game_starts();
  game_stops();
  EXPECT_FALSE(window().exists);
}

TEST_F(OverlayTest, SwitchedOffTheOverlayNeitherShowsNorHides) {
  start_on_laptop();
  follow(live("m1"));
  ASSERT_EQ(*call("overlay_set_enabled", R"({"enabled":false})"), "null");
  settle();
  EXPECT_FALSE(window().exists);
  EXPECT_EQ(stored("overlay-enabled"), "0");
  take_log("overlay");
  follow(live("m2"));
  follow(std::nullopt);
  EXPECT_THAT(take_log("overlay"), IsEmpty());
  EXPECT_EQ(overlay::SHOW_REQUESTS, 1u);
  game_starts();  // no prewarm either
  EXPECT_FALSE(window().exists);
  ASSERT_TRUE(call("overlay_set_enabled", R"({"enabled":true})").ok());
  EXPECT_FALSE(window().exists);  // switching on makes nothing by itself
  EXPECT_EQ(*call("overlay_is_enabled"), "true");
}

TEST_F(OverlayTest, ExtentAndClickThrough) {
  start_on_laptop();
  follow(live("m1"));
  take_log("overlay");
  struct Step {
    std::string args;
    std::vector<std::string> requests;
  } steps[] = {
      {R"({"width":300,"height":600,"compact":true})",
       {"set_max_inner_size(420,34)", "set_min_inner_size(164,34)", "set_inner_size(300,34)"}},
      {R"({"width":100,"height":1000,"compact":false})",
       {"set_min_inner_size(164,120)", "set_max_inner_size(420,900)", "set_inner_size(164,900)"}},
      {R"({"width":1e308,"height":-1e308,"compact":false})",
       {"set_min_inner_size(164,120)", "set_max_inner_size(420,900)", "set_inner_size(420,120)"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.args);
    ASSERT_EQ(*call("overlay_set_extent", s.args), "null");
    EXPECT_EQ(take_log("overlay"), s.requests);
  }

  ASSERT_TRUE(call("overlay_set_click_through", R"({"ignore":true})").ok());
  EXPECT_TRUE(window().ignore_cursor_events);
  follow(live("m1", "ended"));
  EXPECT_TRUE(window().ignore_cursor_events);
  // Companion mode never lets clicks through; the flag is kept for overlay mode, where the next live
  // match applies it.
  ASSERT_TRUE(call("overlay_set_window_mode", R"({"companion":true})").ok());
  EXPECT_FALSE(window().ignore_cursor_events);
  ASSERT_TRUE(call("overlay_set_click_through", R"({"ignore":true})").ok());
  EXPECT_FALSE(window().ignore_cursor_events);
  ASSERT_TRUE(call("overlay_set_window_mode", R"({"companion":false})").ok());
  EXPECT_FALSE(window().ignore_cursor_events);
  follow(live("m2"));
  EXPECT_TRUE(window().ignore_cursor_events);

  // Without a window the extent changes nothing.
  overlay::teardown(app());
  settle();
  take_log("overlay");
  ASSERT_TRUE(call("overlay_set_extent", R"({"width":300,"height":600,"compact":true})").ok());
  EXPECT_THAT(take_log("overlay"), IsEmpty());
}

TEST_F(OverlayTest, CreationRefusedOrFailingIsCountedAndPrinted) {
  start_on_laptop();
  ASSERT_TRUE(backend.run_on_loop([this] { overlay::follow_live_match(app(), live("m1")); }));
  EXPECT_EQ(overlay::BUILD_ERRORS, 1u);
  EXPECT_THAT(diag_lines("[overlay]"),
              ElementsAre("[overlay] ensure_window: refused: webview build on the main thread"));
  backend.clear_diagnostics();
  backend.fail_app("create_window", "no display");
  follow(live("m1"));
  overlay::prewarm(app());
  EXPECT_EQ(overlay::BUILD_ERRORS, 3u);
  EXPECT_EQ(overlay::SHOW_REQUESTS, 2u);
  EXPECT_EQ(overlay::SHOWS_COMPLETED, 0u);
  EXPECT_THAT(diag_lines("[overlay]"),
              ElementsAre("[overlay] ensure_window: no display", "[overlay] prewarm: no display"));

  // Window requests that fail are ignored; the counters say what was sent.
  backend.fail_app("create_window", std::nullopt);
  backend.fail_window("overlay", "show", "refused");
  follow(live("m1"));
  EXPECT_EQ(overlay::SHOWS_COMPLETED, 1u);
  nlohmann::json d = overlay::diagnostic_json(app());
  EXPECT_EQ(d["buildErrors"], 3);
  EXPECT_EQ(d["windowExists"], true);
}

// The game's start builds the overlay while the first live match asks for it: one window, no failure,
// whichever comes first.
TEST_F(OverlayTest, PrewarmAndALiveMatchAtOnceMakeOneWindow) {
  start_on_laptop();
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    std::barrier start_line(2);
    std::thread watcher([&] {
      start_line.arrive_and_wait();
      overlay::prewarm(app());
    });
    std::thread tracker([&] {
      start_line.arrive_and_wait();
      overlay::follow_live_match(app(), live("m" + std::to_string(round)));
    });
    watcher.join();
    tracker.join();
    settle();
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(overlay::BUILD_ERRORS, 0u);
    overlay::teardown(app());
    settle();
  }
  auto log = backend.window_log("overlay");
  EXPECT_EQ(std::count(log.begin(), log.end(), "create"), 30);
  EXPECT_THAT(diag_lines("[overlay]"), IsEmpty());
}

// A teardown posted by the game's stop and a live match right after: the live match's look-up counts
// a window whose destruction is on its way as gone, and makes a new one instead of showing a window
// about to vanish.
TEST_F(OverlayTest, ALiveMatchAfterAPostedDestructionGetsAWindowOfItsOwn) {
  start_on_laptop();
  follow(live("m1"));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(backend.run_on_loop([this] { overlay::teardown(app()); }));
    follow(live("m1"));
    EXPECT_TRUE(window().visible);
  }
}

}  // namespace
}  // namespace companion_test

namespace companion_test {
namespace {

// The tracker's own road: a recorded match shows its ended live match on the overlay and the match-end
// alert; the clear timer hides the overlay after the post-match summary.
TEST_F(OverlayTest, ARecordedMatchShowsTheOverlayAndTheAlertUntilTheirTimesEnd) {
  start_on_laptop();
  tracker::TrackedMatch m;
  m.match_id = "m1";
  m.started_at = 1'760'000'000'000 - 600'000;
  m.ended_at = 1'760'000'000'000;
  m.event_id = "Ladder";
  m.best_of = 1;
  m.my_team_id = 1;
  m.result = "win";
  m.opponent_name = "  <i>Zed</i> ";
  const size_t sleepers = backend.clock().sleepers();
  tracker::record_matches(app(), {m}, std::nullopt);
  settle();
  EXPECT_TRUE(window().visible);
  EXPECT_EQ(overlay::SHOWS_COMPLETED, 1u);
  ASSERT_TRUE(backend.window("toast").visible);
  auto alert = nlohmann::json::parse(events("mlg:toast").back());
  EXPECT_EQ(alert["title"], "Marrowlight");
  EXPECT_EQ(alert["body"].get<std::string>().rfind("Win vs <i>Zed</i>", 0), 0u);
  // The alert page draws it: the alert's page wait, its hide timer and the clear timer sleep.
  ASSERT_EQ(*backend.invoke("toast", "toast_drawn", "{}"), "null");
  ASSERT_TRUE(eventually([&] { return backend.clock().sleepers() >= sleepers + 3; }));
  advance_ms(7350);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
  EXPECT_TRUE(window().visible);
  advance_ms(12'000 - 7350);
  settle();
  EXPECT_FALSE(window().visible);
  EXPECT_EQ(events("tracker:live").back(), "null");
}

// Without monitors the saved positions are used as they are, clamped to what the display can carry.
TEST_F(OverlayTest, WithoutMonitorsSavedPositionsAreUsedAsTheyAreWithinTheDisplaysRange) {
  backend.set_monitors({}, std::nullopt);
  start_program();
  store("overlay-geometry.json", "[-50000, 70000, 300, 600]");
  store("presence-geometry.json", R"({"x": 1e300, "y": -1e300})");
  overlay::prewarm(app());
  settle();
  EXPECT_EQ(window().config.position, (platform::LogicalPosition{-16384, 16383}));
  game_starts();
  EXPECT_EQ(backend.window("presence").position, (platform::LogicalPosition{16383, -16384}));
  // No monitor to place the menu on: the platform's place, at the asked size.
  presence::open_menu(app(), 300, 200);
  settle();
  EXPECT_EQ(backend.window("presence-menu").config.position, std::nullopt);
  EXPECT_TRUE(backend.window("presence-menu").visible);
  EXPECT_EQ(backend.window("presence-menu").size, (platform::LogicalSize{300, 200}));
}

// Every companion window takes the browser arguments of "main".
TEST_F(OverlayTest, CompanionWindowsTakeTheBrowserArgumentsOfMain) {
  start_on_laptop();
  const auto main_args = backend.window("main").config.browser_args;
  ASSERT_TRUE(main_args.has_value());
  follow(live("m1"));
  game_starts();
  presence::open_menu(app(), 300, 200);
  toast::show_toast(app(), "T", "B");
  settle();
  for (const char* label : {"overlay", "presence", "presence-menu", "toast"}) {
    EXPECT_EQ(backend.window(label).config.browser_args, main_args) << label;
  }
}

}  // namespace
}  // namespace companion_test
