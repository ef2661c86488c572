// The alert window on the headless backend: its window, its presentation and its hide timer on the fake
// clock, placement mode, the stored position, and the races between an alert, its predecessor's
// removal and placement-mode changes.

#include <future>
#include <thread>

#include "companion_fixture.h"

namespace companion_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kHideMs = 7350;

constexpr int64_t kPageWaitMs = 30'000;

class ToastTest : public CompanionTest {
 protected:
  // An alert from a worker thread (this one) that its page draws at once: the window is made here, the
  // presentation posted. Waits for the timers of a shown alert to sleep.
  void alert(const std::string& title, const std::string& body) {
    if (alert_undrawn(title, body)) page_draws();
  }
  // An alert whose page has not drawn it yet; answers whether it was presented, and then waits for its
  // page-wait timer to sleep.
  bool alert_undrawn(const std::string& title, const std::string& body) {
    const size_t sleepers = backend.clock().sleepers();
    const size_t presented = events("mlg:toast").size();
    toast::show_toast(app(), title, body);
    settle();
    if (events("mlg:toast").size() == presented) return false;
    wait_timer(sleepers);
    return true;
  }
  // The alert page says it has drawn its alert; waits for the hide timer that starts.
  void page_draws() {
    const size_t sleepers = backend.clock().sleepers();
    ASSERT_EQ(*draw_report(), "null");
    wait_timer(sleepers);
  }
  platform::Result<std::string> draw_report() { return backend.invoke("toast", "toast_drawn", "{}"); }
  // A timer started since `before` (the sleepers until then) sleeps.
  void wait_timer(size_t before) {
    ASSERT_TRUE(eventually([&] { return backend.clock().sleepers() > before; }));
  }
  // The window is there `ms` − 1 after now and gone at `ms`.
  void gone_after(int64_t ms) {
    advance_ms(ms - 1);
    settle();
    EXPECT_TRUE(shown()) << ms;
    advance_ms(1);
    settle();
    EXPECT_FALSE(backend.window("toast").exists) << ms;
  }
  bool shown() { return backend.window("toast").exists && backend.window("toast").visible; }
  std::string last_payload() {
    auto all = events("mlg:toast");
    return all.empty() ? "" : all.back();
  }
  // An alert shown from this thread on `fresh`, a backend of the test's own whose loop runs, with the
  // stored position `saved` ("": none); returns once its window is made and presented.
  static void show_with_stored_position(platform::headless::HeadlessBackend& fresh, const std::string& saved,
                                        const std::string& title, const std::string& body) {
    toast::reset_state();
    if (!saved.empty()) {
      fs::create_directories(*fresh.app().app_data_dir());
      std::ofstream(*fresh.app().app_data_dir() / "toast-geometry.json") << saved;
    }
    toast::show_toast(fresh.app(), title, body);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(fresh.run_on_loop([] {}));
  }
  // Blocks the event loop until the answered promise is set.
  std::promise<void> block_loop() {
    std::promise<void> gate;
    auto opened = std::make_shared<std::shared_future<void>>(gate.get_future().share());
    EXPECT_TRUE(app().post([opened] { opened->wait(); }).ok());
    return gate;
  }
};

TEST_F(ToastTest, AnAlertIsMadeHiddenShownAtTheCornerAndGoesAfterItsTime) {
  start_on_laptop();
  alert("Marrowlight", "Win vs Zed");
  platform::headless::WindowRecord w = backend.window("toast");
  EXPECT_EQ(w.config.url, "index.html#/toast");
  EXPECT_EQ(w.config.title, "Marrowlight — Alert");
  EXPECT_EQ(w.config.inner_size, (platform::LogicalSize{344, 104}));
  EXPECT_FALSE(w.config.visible || w.config.resizable || w.config.decorations || w.config.focused ||
               w.config.webview_focused || w.config.accept_focus);
  EXPECT_TRUE(w.config.always_on_top && w.config.skip_taskbar && w.config.transparent);
  EXPECT_EQ(w.config.type_hint, platform::WindowType::Notification);
  EXPECT_EQ(w.config.position, (platform::LogicalPosition{1080, 16}));
  EXPECT_FALSE(w.focused);
  EXPECT_THAT(take_log("toast"), ElementsAre("create", "set_ignore_cursor_events(true)", "set_position(1080,16)",
                                             "show", "set_always_on_top(true)", "set_ignore_cursor_events(true)"));
  for (const auto& e : backend.emitted()) {
    if (e.event == "mlg:toast") {
      EXPECT_EQ(e.target, std::optional<std::string>("toast"));
    }
  }
  EXPECT_EQ(last_payload(), R"({"title":"Marrowlight","body":"Win vs Zed","lingerMs":7000,"moving":false})");

  advance_ms(kHideMs - 1);
  settle();
  EXPECT_TRUE(shown());
  advance_ms(1);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
  EXPECT_THAT(take_log("toast"), ElementsAre("destroy"));
  EXPECT_THAT(events("toast:moving"), IsEmpty());
}

TEST_F(ToastTest, PendingAnswersTheTimeLeftUntilTheAlertsTimeIsOver) {
  start_on_laptop();
  EXPECT_EQ(*call("toast_pending"), "null");
  alert("T", "B");
  struct Step {
    int64_t advance;
    std::string answer;
  } steps[] = {
      {2500, R"({"title":"T","body":"B","lingerMs":4500,"moving":false})"},
      {4500, R"({"title":"T","body":"B","lingerMs":0,"moving":false})"},
      {1, "null"},
  };
  for (const auto& s : steps) {
    advance_ms(s.advance);
    EXPECT_EQ(*call("toast_pending"), s.answer) << s.advance;
  }
}

// A busy machine loads the alert's page late: the alert's time starts when the page has drawn it, so
// the player sees it for its whole time; until then the page asking for it gets all of it.
TEST_F(ToastTest, AnAlertItsPageDrawsLateStaysItsWholeTimeFromThen) {
  start_on_laptop();
  for (int64_t late_ms : {int64_t{5'000}, kPageWaitMs - 1}) {
    SCOPED_TRACE(late_ms);
    ASSERT_TRUE(alert_undrawn("T", "B"));
    advance_ms(late_ms);
    settle();
    EXPECT_TRUE(shown());
    EXPECT_EQ(*call("toast_pending"), R"({"title":"T","body":"B","lingerMs":7000,"moving":false})");
    page_draws();
    advance_ms(2500);
    EXPECT_EQ(*call("toast_pending"), R"({"title":"T","body":"B","lingerMs":4500,"moving":false})");
    gone_after(kHideMs - 2500);
    // Once its time began, the page waiting bound no longer takes it down early, and a late word
    // from the page starts nothing.
    ASSERT_EQ(*draw_report(), "null");
    advance_ms(kPageWaitMs);
    settle();
    EXPECT_FALSE(backend.window("toast").exists);
  }
  auto log = backend.window_log("toast");
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroy"), 2);
}

// A page that never draws (it failed to load) does not leave an empty window above the game.
TEST_F(ToastTest, AnAlertItsPageNeverDrawsGoesAtTheWaitingBound) {
  start_on_laptop();
  ASSERT_EQ(*draw_report(), "null");  // no alert yet: nothing starts
  ASSERT_TRUE(alert_undrawn("T", "B"));
  gone_after(kPageWaitMs);
  EXPECT_EQ(*call("toast_pending"), "null");
  const size_t sleepers = backend.clock().sleepers();
  ASSERT_EQ(*draw_report(), "null");  // too late: the window is gone and stays gone
  settle();
  EXPECT_EQ(backend.clock().sleepers(), sleepers);
  EXPECT_FALSE(backend.window("toast").exists);

  // The next alert is not hurt by the last one's silence.
  alert("T", "next");
  gone_after(kHideMs);
}

TEST_F(ToastTest, ASecondAlertReusesTheWindowAndRestartsTheTime) {
  start_on_laptop();
  alert("Marrowlight", "one");
  advance_ms(3000);
  alert("Marrowlight", "two");
  EXPECT_EQ(last_payload(), R"({"title":"Marrowlight","body":"two","lingerMs":7000,"moving":false})");
  advance_ms(kHideMs - 3000);  // the first alert's time is over
  settle();
  EXPECT_TRUE(shown());
  advance_ms(3000);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
  auto log = backend.window_log("toast");
  EXPECT_EQ(std::count(log.begin(), log.end(), "create"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroy"), 1);
}

// The older alert's timer fires, but before its removal reaches the loop a newer alert comes in: the
// removal is decided on the loop against the generation then, so the newer alert stays its full time.
TEST_F(ToastTest, AnAlertArrivingAsTheOldOneEndsStaysItsFullTime) {
  start_on_laptop();
  alert("Marrowlight", "one");
  advance_ms(kHideMs - 1);
  std::promise<void> gate = block_loop();
  advance_ms(1);  // the old timer fires and posts its removal behind the blocked loop
  const size_t sleepers = backend.clock().sleepers();
  std::thread newer([this] { toast::show_toast(app(), "Marrowlight", "two"); });
  // The new alert raises the generation before it waits for the loop.
  ASSERT_TRUE(eventually([] { return toast::GENERATION.load() == 2; }));
  gate.set_value();
  newer.join();
  settle();
  wait_timer(sleepers);
  page_draws();
  EXPECT_TRUE(shown());
  EXPECT_EQ(last_payload(), R"({"title":"Marrowlight","body":"two","lingerMs":7000,"moving":false})");
  // The first alert's window was never taken down: the second uses it.
  auto log = backend.window_log("toast");
  EXPECT_EQ(std::count(log.begin(), log.end(), "create"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "destroy"), 0);
  advance_ms(kHideMs - 1);
  settle();
  EXPECT_TRUE(shown());
  advance_ms(1);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
}

// The window is destroyed after the alert found it and before its presentation ran: the presentation
// has a window made again instead of losing the alert.
TEST_F(ToastTest, APresentationThatFindsNoWindowGetsOneAgain) {
  start_on_laptop();
  alert("Marrowlight", "one");
  const size_t sleepers = backend.clock().sleepers();
  std::promise<void> gate = block_loop();
  std::thread newer([this] { toast::show_toast(app(), "Marrowlight", "two"); });
  ASSERT_TRUE(eventually([] { return toast::GENERATION.load() == 2; }));
  // Queued behind the new alert's look-up (or before it: then the look-up finds no window at all).
  ASSERT_TRUE(app().post([this] {
                     if (auto w = app().get_window("toast")) (void)w->destroy();
                   }).ok());
  gate.set_value();
  newer.join();
  ASSERT_TRUE(eventually([this] { return shown(); }));
  settle();
  wait_timer(sleepers);
  page_draws();
  EXPECT_EQ(last_payload(), R"({"title":"Marrowlight","body":"two","lingerMs":7000,"moving":false})");
  advance_ms(kHideMs);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
}

TEST_F(ToastTest, PlacementModeShowsThePreviewUntilItEnds) {
  start_on_laptop();
  ASSERT_EQ(*call("toast_move_mode", R"({"on":true})"), "null");
  ASSERT_TRUE(eventually([this] { return shown(); }));
  settle();
  EXPECT_THAT(events("toast:moving"), ElementsAre("true"));
  EXPECT_FALSE(backend.window("toast").ignore_cursor_events);  // the grip takes the mouse
  const std::string preview =
      R"({"title":"Marrowlight","body":"Drag the grip to place match alerts","lingerMs":0,"moving":true})";
  EXPECT_EQ(last_payload(), preview);
  ASSERT_EQ(*draw_report(), "null");  // the preview has no time to start
  advance_ms(60'000);  // no hide timer
  settle();
  EXPECT_TRUE(shown());
  EXPECT_EQ(*call("toast_pending"), preview);

  ASSERT_EQ(*call("toast_move_mode", R"({"on":false})"), "null");
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
  EXPECT_THAT(events("toast:moving"), ElementsAre("true", "false"));
  EXPECT_EQ(*call("toast_pending"), "null");
}

// On and off in quick succession: the generation is raised by each command in arrival order, so the
// thread of "on" never puts the preview up after "off".
TEST_F(ToastTest, PlacementModeOnThenOffLeavesNoPreview) {
  start_on_laptop();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const size_t before = backend.running_threads();
    ASSERT_TRUE(backend.run_on_loop([this] {
      toast::toast_move_mode(app(), true);
      toast::toast_move_mode(app(), false);
    }));
    ASSERT_TRUE(eventually([&] { return backend.running_threads() <= before; }));
    settle();
    EXPECT_FALSE(backend.window("toast").exists);
    EXPECT_FALSE(toast::MOVING);
    EXPECT_EQ(events("toast:moving").back(), "false");
  }
}

TEST_F(ToastTest, AnAlertEndsPlacementModeAndPlacementModeHoldsAnAlert) {
  start_on_laptop();
  // Placement mode while an alert shows: the alert's timer no longer acts.
  alert("Marrowlight", "one");
  ASSERT_TRUE(call("toast_move_mode", R"({"on":true})").ok());
  ASSERT_TRUE(eventually([this] { return !backend.window("toast").ignore_cursor_events; }));
  advance_ms(kHideMs * 2);
  settle();
  EXPECT_TRUE(shown());

  // An alert while placement mode is on: the mode ends, the alert replaces the preview and passes
  // clicks through again, and it goes after its own time.
  alert("Marrowlight", "two");
  EXPECT_THAT(events("toast:moving"), ElementsAre("true", "false"));
  EXPECT_TRUE(backend.window("toast").ignore_cursor_events);
  EXPECT_EQ(last_payload(), R"({"title":"Marrowlight","body":"two","lingerMs":7000,"moving":false})");
  advance_ms(kHideMs);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
}

TEST_F(ToastTest, SwitchedOffAlertsDoNothingAndSwitchingOffEndsAnAlertAndPlacementMode) {
  start_on_laptop();
  alert("Marrowlight", "one");
  ASSERT_TRUE(call("toast_move_mode", R"({"on":true})").ok());
  ASSERT_TRUE(eventually([this] { return !backend.window("toast").ignore_cursor_events; }));
  ASSERT_EQ(*call("toast_set_enabled", R"({"enabled":false})"), "null");
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
  EXPECT_EQ(events("toast:moving").back(), "false");
  EXPECT_EQ(stored("toast-window-enabled"), "0");

  backend.clear_emitted();
  backend.clear_window_log("toast");
  std::string pending_before = *call("toast_pending");
  alert("Marrowlight", "two");
  EXPECT_THAT(backend.emitted(), IsEmpty());
  EXPECT_THAT(backend.window_log("toast"), IsEmpty());
  EXPECT_EQ(*call("toast_pending"), pending_before);

  ASSERT_TRUE(call("toast_set_enabled", R"({"enabled":true})").ok());
  EXPECT_EQ(stored("toast-window-enabled"), "1");
  alert("Marrowlight", "three");
  EXPECT_TRUE(shown());
}

TEST_F(ToastTest, TheSavedPositionIsUsedWhileItIsOnScreen) {
  struct Case {
    const char* name;
    std::vector<platform::Monitor> monitors;
    std::optional<size_t> primary;
    std::string saved;  // "" : nothing saved
    std::optional<platform::LogicalPosition> expected;
  } cases[] = {
      {"no saved position: the corner", {monitor(0, 0, 1440, 900)}, 0, "", platform::LogicalPosition{1080, 16}},
      {"saved and visible", {monitor(0, 0, 1440, 900)}, 0, R"({"x": 200, "y": 300})",
       platform::LogicalPosition{200, 300}},
      // 20 px across the right edge: less than the 24 the alert needs.
      {"20 px on screen", {monitor(0, 0, 1440, 900)}, 0, R"({"x": 1420, "y": 300})",
       platform::LogicalPosition{1080, 16}},
      {"24 px on screen", {monitor(0, 0, 1440, 900)}, 0, "[1416, 300]", platform::LogicalPosition{1416, 300}},
      {"no monitors: as saved", {}, std::nullopt, R"({"x": -5000, "y": 7})", platform::LogicalPosition{-5000, 7}},
      {"no monitors, nothing saved: no position", {}, std::nullopt, "", std::nullopt},
      {"no primary: the first monitor's corner", {monitor(1440, 0, 1920, 1080), monitor(0, 0, 1440, 900)},
       std::nullopt, "", platform::LogicalPosition{3000, 16}},
      {"scale 2", {monitor(0, 0, 2880, 1800, 2.0)}, 0, "", platform::LogicalPosition{1080, 16}},
      {"huge numbers are clamped", {}, std::nullopt, "[1e300, -1e300]", platform::LogicalPosition{16383, -16384}},
      {"a file of another shape: the corner", {monitor(0, 0, 1440, 900)}, 0, R"({"x": "1", "y": 2})",
       platform::LogicalPosition{1080, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::headless::HeadlessBackend fresh;
    fresh.set_monitors(c.monitors, c.primary);
    platform::headless::LoopThread loop(fresh, [&] { (void)fresh.run(platform::Builder{}, platform::Context{}); });
    ASSERT_TRUE(fresh.wait_until_ready());
    ASSERT_NO_FATAL_FAILURE(show_with_stored_position(fresh, c.saved, "T", "B"));
    platform::headless::WindowRecord w = fresh.window("toast");
    EXPECT_EQ(w.config.position, c.expected);
    EXPECT_TRUE(w.visible);
    if (c.expected) {
      EXPECT_EQ(w.position, *c.expected);
    }
  }
}

// A card that needs more than the alert's own height gets all of it, up to the height of the work area
// of its monitor; where growing down would pass the bottom of that area the window moves up, never
// above it.
TEST_F(ToastTest, TheWindowTakesTheHeightItsPageNeedsWithinTheWorkArea) {
  using platform::LogicalPosition;
  using platform::LogicalSize;
  using platform::PhysicalRect;
  struct Case {
    const char* name;
    std::optional<PhysicalRect> work;
    std::string saved;  // "" : the corner
    double asked;
    LogicalSize size;
    LogicalPosition at;
  } cases[] = {
      {"a taller card at the corner grows down", std::nullopt, "", 130.2, {344, 131}, {1080, 16}},
      {"a text of many lines: all of it", std::nullopt, "", 600, {344, 600}, {1080, 16}},
      {"no taller than the monitor", std::nullopt, "", 2000, {344, 900}, {1080, 0}},
      {"no taller than the work area", PhysicalRect{{0, 24}, {1440, 836}}, "", 2000, {344, 836}, {1080, 16}},
      {"never below the alert's own height", std::nullopt, "", 40, {344, 104}, {1080, 16}},
      {"room below within the work area: stays", PhysicalRect{{0, 24}, {1440, 836}}, "[200, 600]", 150, {344, 150},
       {200, 600}},
      {"near the work area's bottom: moves up", PhysicalRect{{0, 24}, {1440, 836}}, "[200, 740]", 150, {344, 150},
       {200, 710}},
      {"a work area shorter than the text: all of the area", PhysicalRect{{0, 24}, {1440, 150}}, "[200, 30]", 184,
       {344, 150}, {200, 24}},
      {"a work area shorter than the alert: its own height where it was", PhysicalRect{{0, 24}, {1440, 80}},
       "[200, 30]", 184, {344, 104}, {200, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::headless::HeadlessBackend fresh;
    platform::Monitor laptop = monitor(0, 0, 1440, 900);
    laptop.work_area = c.work;
    fresh.set_monitors({laptop}, 0);
    platform::headless::LoopThread loop(fresh, [&] { (void)fresh.run(platform::Builder{}, platform::Context{}); });
    ASSERT_TRUE(fresh.wait_until_ready());
    ASSERT_NO_FATAL_FAILURE(show_with_stored_position(fresh, c.saved, "Arena drop expected tomorrow", "A long body"));
    ASSERT_TRUE(fresh.run_on_loop([&] { toast::toast_fit(fresh.app(), c.asked); }));
    platform::headless::WindowRecord w = fresh.window("toast");
    EXPECT_EQ(w.size, c.size);
    EXPECT_EQ(w.position, c.at);
  }
}

// The page asks through its command; the height lasts for the window it was asked of, and neither the
// preview nor the next alert's new window inherits it.
TEST_F(ToastTest, AFittedHeightBelongsToItsWindowAndNeverToThePreview) {
  start_on_laptop();
  alert("T", "A body long enough for four lines");
  take_log("toast");
  ASSERT_EQ(*backend.invoke("toast", "toast_fit", R"({"height":144})"), "null");
  settle();
  EXPECT_THAT(take_log("toast"), ElementsAre("set_inner_size(344,144)", "set_position(1080,16)"));
  ASSERT_EQ(*backend.invoke("toast", "toast_fit", R"({"height":143.5})"), "null");  // the same height
  settle();
  EXPECT_THAT(take_log("toast"), IsEmpty());
  EXPECT_FALSE(backend.invoke("toast", "toast_fit", R"({"height":"tall"})").ok());

  // Placement mode: the preview is the alert's own size and asks for nothing.
  ASSERT_EQ(*call("toast_move_mode", R"({"on":true})"), "null");
  ASSERT_TRUE(eventually([this] { return backend.window("toast").size == platform::LogicalSize{344, 104}; }));
  ASSERT_EQ(*backend.invoke("toast", "toast_fit", R"({"height":170})"), "null");
  settle();
  EXPECT_EQ(backend.window("toast").size, (platform::LogicalSize{344, 104}));
  ASSERT_EQ(*call("toast_move_mode", R"({"on":false})"), "null");
  settle();
  ASSERT_FALSE(backend.window("toast").exists);

  // Without a window the page's word changes nothing; a new alert's window starts at its own height.
  ASSERT_EQ(*backend.invoke("toast", "toast_fit", R"({"height":170})"), "null");
  alert("T", "Short");
  EXPECT_EQ(backend.window("toast").config.inner_size, (platform::LogicalSize{344, 104}));
  EXPECT_EQ(backend.window("toast").size, (platform::LogicalSize{344, 104}));
}

TEST_F(ToastTest, ResettingThePositionForgetsItAndMovesAShownAlertToTheCorner) {
  start_on_laptop();
  ASSERT_EQ(*call("toast_save_geometry", R"({"geometry":{"x":100,"y":50}})"), "null");
  EXPECT_EQ(stored("toast-geometry.json"), "{\n  \"x\": 100.0,\n  \"y\": 50.0\n}");
  alert("T", "B");
  EXPECT_EQ(backend.window("toast").position, (platform::LogicalPosition{100, 50}));
  ASSERT_EQ(*call("toast_reset_position"), R"({"x":1080.0,"y":16.0})");
  settle();
  EXPECT_FALSE(fs::exists(data_dir() / "toast-geometry.json"));
  EXPECT_EQ(backend.window("toast").position, (platform::LogicalPosition{1080, 16}));

  // Without monitors there is no corner: null, the file goes, the window stays where it is.
  ASSERT_TRUE(call("toast_save_geometry", R"({"geometry":[300,400]})").ok());
  backend.set_monitors({}, std::nullopt);
  take_log("toast");
  ASSERT_EQ(*call("toast_reset_position"), "null");
  settle();
  EXPECT_FALSE(fs::exists(data_dir() / "toast-geometry.json"));
  EXPECT_THAT(take_log("toast"), IsEmpty());
}

TEST_F(ToastTest, BodiesAreTextWhateverTheyHold) {
  start_on_laptop();
  const std::string huge(200'000, 'x');
  struct Case {
    std::string body;
    std::string json;
  } cases[] = {
      {"<b>Zed</b> & \"co\"", R"("<b>Zed</b> & \"co\"")"},
      {"line\nbreak\ttab", R"("line\nbreak\ttab")"},
      {"Zoë · 62% this season", "\"Zoë · 62% this season\""},
      {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
      {huge, "\"" + huge + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    alert("Marrowlight", c.body);
    EXPECT_TRUE(shown());
    EXPECT_EQ(last_payload(), R"({"title":"Marrowlight","body":)" + c.json + R"(,"lingerMs":7000,"moving":false})");
    EXPECT_EQ(*call("toast_pending"), last_payload());
  }
}

TEST_F(ToastTest, CreationRefusedOnTheLoopOrFailingDropsThePresentationButKeepsThePending) {
  start_on_laptop();
  ASSERT_TRUE(backend.run_on_loop([this] { toast::show_toast(app(), "T", "on the loop"); }));
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
  EXPECT_THAT(diag_lines("[toast]"), ElementsAre("[toast] ensure_window: refused: webview build on the main thread"));
  EXPECT_EQ(diag_lines("[mlg] REFUSED: toast::ensure_window").size(), 1u);

  backend.clear_diagnostics();
  backend.fail_app("create_window", "no display");
  const size_t sleepers = backend.clock().sleepers();
  alert("T", "failing");
  EXPECT_THAT(diag_lines("[toast]"), ElementsAre("[toast] ensure_window: no display"));
  EXPECT_THAT(events("mlg:toast"), IsEmpty());
  EXPECT_EQ(*call("toast_pending"), R"({"title":"T","body":"failing","lingerMs":7000,"moving":false})");
  EXPECT_EQ(backend.clock().sleepers(), sleepers);  // no hide timer

  // A preview whose window cannot be made ends placement mode again.
  ASSERT_TRUE(call("toast_move_mode", R"({"on":true})").ok());
  ASSERT_TRUE(eventually([this] { return events("toast:moving").size() == 2; }));
  EXPECT_THAT(events("toast:moving"), ElementsAre("true", "false"));
  EXPECT_FALSE(toast::MOVING);

  // Requests the window ignores or fails do not stop the alert.
  backend.fail_app("create_window", std::nullopt);
  backend.fail_window("toast", "show", "refused");
  backend.fail_window("toast", "set_position", "refused");
  alert("T", "shown anyway");
  EXPECT_EQ(last_payload(), R"({"title":"T","body":"shown anyway","lingerMs":7000,"moving":false})");
  advance_ms(kHideMs);
  settle();
  EXPECT_FALSE(backend.window("toast").exists);
}

TEST_F(ToastTest, TheCommandAndTheTrayHintShowAlertsFromThreadsOfTheirOwn) {
  start_on_laptop();
  ASSERT_EQ(*call("toast_show", R"({"title":"Test","body":"alert"})"), "null");
  ASSERT_TRUE(eventually([this] { return !events("mlg:toast").empty(); }));
  EXPECT_EQ(last_payload(), R"({"title":"Test","body":"alert","lingerMs":7000,"moving":false})");
  EXPECT_THAT(diag_lines("[toast]"), IsEmpty());

  ASSERT_TRUE(call("main_window_hide_to_tray").ok());
  ASSERT_TRUE(eventually([this] { return events("mlg:toast").size() == 2; }));
  EXPECT_EQ(last_payload(),
            R"({"title":"Still running in the tray","body":"Marrowlight keeps tracking Arena from the system tray. )"
            R"(Right-click the tray icon to quit for real.","lingerMs":7000,"moving":false})");
}

}  // namespace
}  // namespace companion_test
