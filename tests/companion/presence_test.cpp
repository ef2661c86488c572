// The presence badge and its menu on the headless backend: placement on one and two monitors, the size
// the page asks for, the menu and its event, and the game ending while a window is being made.

#include <thread>

#include "companion_fixture.h"

namespace companion_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PresenceTest : public CompanionTest {
 protected:
  // Opens the menu from this (worker) thread and waits for the menu task.
  void open_menu(double w, double h) {
    presence::open_menu(app(), w, h);
    settle();
  }
  std::optional<platform::LogicalPosition> badge_at() {
    auto w = backend.window("presence");
    if (!w.exists) return std::nullopt;
    return w.position;
  }
};

TEST_F(PresenceTest, TheGameStartShowsTheBadgeBottomLeftAndItsStopRemovesIt) {
  start_on_laptop();
  game_starts();
  platform::headless::WindowRecord w = backend.window("presence");
  ASSERT_TRUE(w.exists);
  EXPECT_EQ(w.config.url, "index.html#/presence");
  EXPECT_EQ(w.config.title, "Marrowlight — Running");
  EXPECT_EQ(w.config.inner_size, (platform::LogicalSize{158, 40}));
  EXPECT_EQ(w.config.min_inner_size, (platform::LogicalSize{80, 24}));
  EXPECT_EQ(w.config.max_inner_size, (platform::LogicalSize{420, 700}));
  EXPECT_FALSE(w.config.visible || w.config.resizable || w.config.decorations || w.config.focused ||
               w.config.webview_focused);
  EXPECT_TRUE(w.config.always_on_top && w.config.skip_taskbar && w.config.transparent);
  EXPECT_EQ(w.config.type_hint, platform::WindowType::Utility);
  EXPECT_EQ(w.config.position, (platform::LogicalPosition{16, 844}));
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.focused);
  EXPECT_THAT(take_log("presence"), ElementsAre("create", "set_position(16,844)", "show", "set_always_on_top(true)"));

  game_stops();
  EXPECT_FALSE(backend.window("presence").exists);
}

TEST_F(PresenceTest, TheBadgeKeepsItsBottomEdgeWhenThePageResizesIt) {
  start_on_laptop();
  game_starts();
  take_log("presence");
  struct Step {
    std::string args;
    std::string request;
  } steps[] = {
      {R"({"width":300,"height":60})", "set_bounds(16,824,300,60)"},
      {R"({"width":500,"height":10})", "set_bounds(16,860,420,24)"},
      {R"({"width":158,"height":40,"marginX":-5,"marginY":30})", "set_bounds(0,30,158,40)"},
      {R"({"width":158,"height":80,"marginX":400})", "set_bounds(0,0,158,80)"},  // one margin: ignored
      {R"({"width":158,"height":40,"marginX":null,"marginY":null})", "set_bounds(0,40,158,40)"},
      {R"({"width":1e300,"height":-1e300,"marginX":1e300,"marginY":1e300})", "set_bounds(16383,16383,420,24)"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.args);
    ASSERT_EQ(*call("presence_set_size", s.args), "null");
    EXPECT_THAT(take_log("presence"), ElementsAre(s.request));
  }
  EXPECT_EQ(presence::badge_w(), 420);
  EXPECT_EQ(presence::badge_h(), 24);
}

TEST_F(PresenceTest, TheSizeIsKeptWithoutABadgeAndUsedByTheNextShow) {
  start_on_laptop();
  ASSERT_TRUE(call("presence_set_size", R"({"width":200,"height":50})").ok());
  EXPECT_FALSE(backend.window("presence").exists);
  game_starts();
  // Created at the stored size, in the place resolved for it: no jump once the page sizes it.
  EXPECT_EQ(backend.window("presence").config.inner_size, (platform::LogicalSize{200, 50}));
  EXPECT_EQ(backend.window("presence").config.position, (platform::LogicalPosition{16, 834}));
  EXPECT_EQ(backend.window("presence").position, (platform::LogicalPosition{16, 834}));
}

TEST_F(PresenceTest, SavedRememberedAndDefaultPositions) {
  start_on_laptop();
  // 30 x 15 of a 158 x 40 badge on the only monitor: 15 < 20, rejected.
  store("presence-geometry.json", R"({"x": 1410, "y": 885})");
  game_starts();
  EXPECT_EQ(badge_at(), (platform::LogicalPosition{16, 844}));
  EXPECT_FALSE(presence::USER_PLACED);
  game_stops();

  // The page saves a position: remembered and stored; the window is not moved.
  game_starts();
  take_log("presence");
  ASSERT_EQ(*call("presence_save_geometry", R"({"geometry":{"x":500,"y":300}})"), "null");
  EXPECT_THAT(take_log("presence"), IsEmpty());
  EXPECT_EQ(stored("presence-geometry.json"), "{\n  \"x\": 500.0,\n  \"y\": 300.0\n}");
  EXPECT_EQ(*call("presence_get_geometry"), R"({"x":500.0,"y":300.0})");
  EXPECT_TRUE(presence::USER_PLACED);
  game_stops();

  // The stored position goes off screen again: the remembered one is still good.
  store("presence-geometry.json", R"({"x": 1410, "y": 885})");
  game_starts();
  EXPECT_EQ(badge_at(), (platform::LogicalPosition{500, 300}));
  game_stops();

  // Neither is on the monitor any more: the corner.
  backend.set_monitors({monitor(0, 0, 400, 300)}, 0);
  game_starts();
  EXPECT_EQ(badge_at(), (platform::LogicalPosition{16, 244}));
  game_stops();

  // No primary monitor named: (16, 16).
  backend.set_monitors({monitor(3000, 3000, 400, 300)}, std::nullopt);
  game_starts();
  EXPECT_EQ(badge_at(), (platform::LogicalPosition{16, 16}));
}

TEST_F(PresenceTest, TheMenuOpensAboveTheBadgeOrBelowItAndAwayFromTheRightEdge) {
  struct Case {
    const char* name;
    std::string saved;  // badge position
    double w, h;
    platform::LogicalSize size;
    platform::LogicalPosition at;
  } cases[] = {
      {"default corner", "", 300, 200, {300, 200}, {16, 636}},
      {"tall request clamped", "", 300, 900, {300, 620}, {16, 216}},
      {"small request clamped", "", 10, 10, {180, 80}, {16, 756}},
      {"badge near the top: below it", R"({"x":16,"y":100})", 300, 200, {300, 200}, {16, 148}},
      {"badge near the right edge", R"({"x":1300,"y":844})", 300, 200, {300, 200}, {1124, 636}},
  };
  start_on_laptop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    presence::reset_state();
    fs::remove(data_dir() / "presence-geometry.json");
    if (!c.saved.empty()) store("presence-geometry.json", c.saved);
    if (!arena::RUNNING) {
      open_menu(c.w, c.h);  // the game is not running: nothing
      EXPECT_FALSE(backend.window("presence-menu").exists);
      game_starts();
    }
    backend.clear_emitted();
    open_menu(c.w, c.h);
    platform::headless::WindowRecord m = backend.window("presence-menu");
    ASSERT_TRUE(m.exists);
    EXPECT_EQ(m.config.title, "Marrowlight — Presence menu");
    EXPECT_EQ(m.config.url, "index.html#/presence-menu");
    EXPECT_EQ(m.config.inner_size, c.size);
    EXPECT_EQ(m.config.position, c.at);
    EXPECT_TRUE(m.visible && m.always_on_top);
    EXPECT_EQ(m.position, c.at);
    EXPECT_THAT(events("presence:menu"), ElementsAre("true"));
    ASSERT_EQ(*call("presence_close_menu"), "null");
    settle();
    EXPECT_FALSE(backend.window("presence-menu").exists);
    EXPECT_THAT(events("presence:menu"), ElementsAre("true", "false"));
    // Closing again: nothing, and no event.
    ASSERT_EQ(*call("presence_close_menu"), "null");
    EXPECT_THAT(events("presence:menu"), ElementsAre("true", "false"));
  }
}

// Two monitors, the primary on the right: the menu opens on the monitor holding the badge, with the
// same figures as on the primary.
TEST_F(PresenceTest, TheMenuOpensOnTheMonitorHoldingMostOfTheBadge) {
  backend.set_monitors({monitor(0, 0, 1440, 900), monitor(1440, 0, 1440, 900)}, 1);
  start_program();
  game_starts();
  EXPECT_EQ(badge_at(), (platform::LogicalPosition{1456, 844}));  // default: the primary's corner
  open_menu(300, 200);
  EXPECT_EQ(backend.window("presence-menu").position, (platform::LogicalPosition{1456, 636}));
  ASSERT_TRUE(call("presence_close_menu").ok());

  ASSERT_TRUE(call("presence_save_geometry", R"({"geometry":[16,844]})").ok());
  game_stops();
  game_starts();
  EXPECT_EQ(badge_at(), (platform::LogicalPosition{16, 844}));
  open_menu(300, 200);
  EXPECT_EQ(backend.window("presence-menu").position, (platform::LogicalPosition{16, 636}));
  ASSERT_TRUE(call("presence_close_menu").ok());

  // Mostly on the left monitor, partly on the right: still the left one.
  ASSERT_TRUE(call("presence_save_geometry", R"({"geometry":[1300,844]})").ok());
  open_menu(300, 200);
  EXPECT_EQ(backend.window("presence-menu").position, (platform::LogicalPosition{1124, 636}));
}

// "presence:menu" true means the menu is up: a menu whose show fails reports false.
TEST_F(PresenceTest, TheMenuEventSaysTrueOnlyWhenTheMenuWasShown) {
  start_on_laptop();
  game_starts();
  backend.fail_window("presence-menu", "show", "refused");
  open_menu(300, 200);
  EXPECT_THAT(events("presence:menu"), ElementsAre("false"));
  backend.clear_window_faults("presence-menu");
  backend.clear_emitted();
  open_menu(300, 200);
  EXPECT_THAT(events("presence:menu"), ElementsAre("true"));
}

TEST_F(PresenceTest, CreationRefusedOnTheLoopOrFailingIsPrintedAndTheMenuReportsFalse) {
  start_on_laptop();
  ASSERT_TRUE(backend.run_on_loop([this] {
    presence::set_game_running(true);  // as if the watcher had seen the game
    presence::show(app());
    presence::set_game_running(false);
  }));
  EXPECT_THAT(diag_lines("[presence]"),
              ElementsAre("[presence] ensure_window: refused: webview build on the main thread"));
  EXPECT_FALSE(backend.window("presence").exists);
  backend.clear_diagnostics();
  backend.fail_app("create_window", "no display");
  game_starts();
  EXPECT_THAT(diag_lines("[presence]"), ElementsAre("[presence] ensure_window: no display"));
  EXPECT_THAT(diag_lines("[overlay]"), ElementsAre("[overlay] prewarm: no display"));
  backend.fail_app("create_window", std::nullopt);
  game_stops();
  game_starts();
  ASSERT_TRUE(backend.window("presence").visible);
  backend.clear_diagnostics();
  ASSERT_TRUE(backend.run_on_loop([this] { presence::open_menu(app(), 300, 200); }));
  EXPECT_THAT(diag_lines("[presence]"),
              ElementsAre("[presence] ensure_menu_window: refused: webview build on the main thread"));
  EXPECT_THAT(events("presence:menu"), ElementsAre("false"));

  backend.clear_diagnostics();
  backend.clear_emitted();
  backend.fail_app("create_window", "no display");
  ASSERT_EQ(*call("presence_open_menu", R"({"width":300,"height":200})"), "null");
  ASSERT_TRUE(eventually([this] { return !events("presence:menu").empty(); }));
  EXPECT_THAT(diag_lines("[presence]"), ElementsAre("[presence] ensure_menu_window: no display"));
  EXPECT_THAT(events("presence:menu"), ElementsAre("false"));
  EXPECT_FALSE(backend.window("presence-menu").exists);
}

TEST_F(PresenceTest, TheMenuClosesWhenNeitherWindowHasTheFocus) {
  start_on_laptop();
  game_starts();
  struct Case {
    const char* name;
    bool badge_focused;
    bool menu_focused;
    bool query_fails;
    bool closes;
  } cases[] = {
      {"badge focused", true, false, false, false},
      {"menu focused", false, true, false, false},
      {"neither", false, false, false, true},
      {"the queries fail", true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_menu(300, 200);
    backend.update_window("presence", [&](auto& r) { r.focused = c.badge_focused; });
    backend.update_window("presence-menu", [&](auto& r) { r.focused = c.menu_focused; });
    if (c.query_fails) {
      backend.no_answer("presence", "is_focused");
      backend.fail_window("presence-menu", "is_focused", "gone");
    }
    ASSERT_EQ(*call("presence_close_menu_if_unfocused"), "null");
    settle();
    EXPECT_EQ(backend.window("presence-menu").exists, !c.closes);
    backend.clear_window_faults("presence");
    backend.clear_window_faults("presence-menu");
  }
}

TEST_F(PresenceTest, SwitchingTheBadgeOnAndOff) {
  start_on_laptop();
  // On while the game is not running: stored, nothing made; the next game start shows it.
  ASSERT_EQ(*call("presence_set_enabled", R"({"enabled":false})"), "null");
  EXPECT_EQ(stored("presence-enabled"), "0");
  EXPECT_EQ(*call("presence_is_enabled"), "false");
  game_starts();
  EXPECT_FALSE(backend.window("presence").exists);
  game_stops();
  ASSERT_EQ(*call("presence_set_enabled", R"({"enabled":true})"), "null");
  EXPECT_EQ(stored("presence-enabled"), "1");
  settle();
  EXPECT_FALSE(backend.window("presence").exists);
  game_starts();
  EXPECT_TRUE(backend.window("presence").visible);

  // Off destroys the menu (with its event) and the badge; on again while the game runs shows it.
  open_menu(300, 200);
  backend.clear_emitted();
  ASSERT_TRUE(call("presence_set_enabled", R"({"enabled":false})").ok());
  settle();
  EXPECT_FALSE(backend.window("presence").exists);
  EXPECT_FALSE(backend.window("presence-menu").exists);
  EXPECT_THAT(events("presence:menu"), ElementsAre("false"));
  ASSERT_TRUE(call("presence_set_enabled", R"({"enabled":true})").ok());
  ASSERT_TRUE(eventually([this] { return backend.window("presence").visible; }));
}

// Switched off and on, or the game gone, while the badge or the menu is being made on another thread:
// nothing is left behind that is not wanted, and what is wanted is there.
TEST_F(PresenceTest, NoStaleWindowWhenTheGameGoesWhileOneIsBeingMade) {
  start_on_laptop();
  game_starts();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const size_t before = backend.running_threads();
    ASSERT_TRUE(backend.run_on_loop([this] {
      presence::presence_set_enabled(app(), false);
      presence::presence_set_enabled(app(), true);
    }));
    ASSERT_TRUE(eventually([&] { return backend.running_threads() <= before; }));
    settle();
    EXPECT_TRUE(backend.window("presence").visible);
  }
  // The menu on its way when the game stops.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    if (!arena::RUNNING) game_starts();
    std::thread maker([this] { presence::open_menu(app(), 300, 200); });
    processes->set_game_running(false);
    backend.clock().advance(arena::kScanInterval);
    maker.join();
    settle();
    EXPECT_FALSE(backend.window("presence-menu").exists);
    EXPECT_FALSE(backend.window("presence").exists);
  }
}

// Position and size are one record: a reader never sees the x of one placement with the y of another.
TEST(BadgeRecord, PositionIsNeverTorn) {
  presence::reset_state();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200'000; ++i) presence::remember_xy(i, -i);
    done = true;
  });
  size_t torn = 0;
  while (!done) {
    auto p = presence::badge_place().position;
    if (p && p->y != -p->x) ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0u);
  presence::reset_state();
}

}  // namespace
}  // namespace companion_test
