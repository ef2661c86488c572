/*
 * Drives a backend without a display through the same App and Window calls a program makes, then
 * inspects what it recorded: window state, call logs, events and panics. Most tests run the loop
 * on a thread of its own, wait until it is ready, act from the test thread and read the records.
 * Calls that return an answer also serve as synchronisation, since the work queued before them is
 * done by then. Faults are injected by name to see how errors travel, and a fake clock moves time
 * only when told to, so sleeping threads can be checked without real waiting.
 */
#include "platform/headless/headless_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <mutex>
#include <thread>

namespace platform::headless {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A visible, centred window of known size is enough for most tests. Its 1000 x 500 logical pixels
// are the base of the position and scale checks further down.
Context context_with_main() {
  Context c;
  WindowConfig main;
  main.label = "main";
  main.title = "Main";
  main.inner_size = LogicalSize{1000, 500};
  main.center = true;
  c.windows.push_back(main);
  return c;
}

// Holds a backend together with the thread that runs its loop, so a test can stay on its own
// thread and call in from outside. Configure faults, environment and monitors on `backend` before
// start when the run should see them from the beginning.
struct Started {
  HeadlessBackend backend;
  std::optional<LoopThread> loop;
  // Starts as an error, so a run that never returned a value cannot pass for success. Read it
  // after joining the loop, which is the thread that writes it.
  Result<int> result = make_error("not run");

  void start(Builder builder = {}, Context context = context_with_main()) {
    // The builder and context move into the closure, and `mutable` lets them be moved on into run.
    // The closure also keeps `this`, so the object must stay at its address while the loop runs.
    loop.emplace(backend, [this, builder = std::move(builder), context = std::move(context)]() mutable {
      result = backend.run(std::move(builder), std::move(context));
    });
  }
};

TEST(HeadlessLoop, RunsTasksInOrderAndAnswersWindowCallsFromOtherThreads) {
  Started s;
  std::vector<int> order;
  std::thread::id setup_thread;
  Builder b;
  b.setup = [&](App& app) -> Result<void> {
    setup_thread = std::this_thread::get_id();
    EXPECT_TRUE(app.is_loop_thread());
    EXPECT_NE(app.get_window("main"), nullptr);  // configured windows exist before setup
    return ok();
  };
  s.start(b);
  // The test thread must not use the app before the loop has come up; this wait is what every test
  // with a running loop does first.
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  EXPECT_FALSE(app.is_loop_thread());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(app.post([&order, i] { order.push_back(i); }).ok());
  auto main = app.get_window("main");
  ASSERT_TRUE(main->hide().ok());
  ASSERT_TRUE(main->set_fullscreen(true).ok());
  // This query is answered by the loop after the tasks queued before it. Once it returns, the five
  // tasks are done and `order` can be read without a lock.
  auto visible = main->is_visible();
  ASSERT_TRUE(visible.ok());
  EXPECT_FALSE(*visible);
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4));  // the queries waited behind the posted tasks
  // Queries are logged as well as changes, in the order in which the loop handled them.
  EXPECT_THAT(s.backend.window_log("main"),
              ElementsAre("create", "hide", "set_fullscreen(true)", "is_visible"));
  EXPECT_TRUE(s.backend.window("main").fullscreen);
  // Centred on the 1920 x 1080 default monitor.
  EXPECT_EQ(s.backend.window("main").position, (LogicalPosition{460, 290}));

  // The exit code travels through the loop and comes out as the value of run.
  app.exit(7);
  s.loop->join();
  ASSERT_TRUE(s.result.ok());
  EXPECT_EQ(*s.result, 7);
  // After the loop ended everything fails at once instead of waiting.
  EXPECT_FALSE(app.post([] {}).ok());
  EXPECT_FALSE(main->show().ok());
  WindowConfig extra;
  extra.label = "extra";
  EXPECT_FALSE(app.create_window(extra).ok());
  EXPECT_FALSE(s.backend.invoke("main", "x").ok());
  // A thread started later may be given the ended loop thread's identity; it is not the loop either.
  std::thread later([&] {
    EXPECT_FALSE(app.is_loop_thread());
    EXPECT_FALSE(app.create_window(extra).ok());
    EXPECT_FALSE(s.backend.run_on_loop([] {}));
  });
  later.join();
  // A refused creation must not leave a half-made record under the new label.
  EXPECT_FALSE(s.backend.window("extra").exists);
}

TEST(HeadlessLoop, PanicOnTheLoopEndsItAndIsRethrownFromRun) {
  HeadlessBackend backend;
  std::atomic<bool> cancelled{false};
  Builder b;
  b.setup = [&](App& app) -> Result<void> {
    // A program thread asleep when the loop dies is cancelled and joined before run returns.
    EXPECT_TRUE(app.spawn([&] {
                     try {
                       app.clock().sleep_for(std::chrono::hours(1));
                     } catch (const ThreadCancelled&) {
                       cancelled = true;
                       // Rethrowing lets the cancellation go on unwinding to whatever runs the
                       // thread.
                       throw;
                     }
                   }).ok());
    // The post has to succeed; the panic belongs to the queued task and comes out of the loop when
    // it runs that task.
    EXPECT_TRUE(app.post([] { panic("broken invariant"); }).ok());
    return ok();
  };
  std::string message;
  try {
    (void)backend.run(b, context_with_main());
  } catch (const Panic& p) {
    message = p.what();
  }
  // `message` stays empty when run returns normally, so this check also fails if nothing was
  // thrown.
  EXPECT_EQ(message, "broken invariant");
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(backend.running_threads(), 0u);
  EXPECT_THAT(backend.panics(), ElementsAre("broken invariant"));
}

TEST(HeadlessLoop, AnythingThrownByAHandlerEndsTheLoopAndReleasesItsCaller) {
  struct Case {
    std::function<void()> fail;
    std::string message;
  };
  // The three rows cover the ways a message is found: a panic's own text, what() of a standard
  // exception, and a fixed text for a thrown value that has none. All of them leave the loop as a
  // Panic.
  const Case cases[] = {
      {[] { panic("broken invariant"); }, "broken invariant"},
      {[] { throw std::runtime_error("bad state"); }, "bad state"},
      {[] { throw 42; }, "unknown exception"},
  };
  for (const auto& c : cases) {
    Started s;
    Builder b;
    // The handler keeps a reference to the row, which is fine because `cases` outlives each
    // backend started in the loop.
    b.window_event_handler = [&c](App&, Window&, WindowEvent&) { c.fail(); };
    s.start(b);
    ASSERT_TRUE(s.backend.wait_until_ready());
    auto main = s.backend.app().get_window("main");
    WindowEvent close;
    close.kind = WindowEvent::Kind::CloseRequested;
    // The caller waiting for the handler gets its answer instead of waiting forever.
    EXPECT_FALSE(s.backend.send_window_event("main", close)) << c.message;
    std::string message;
    try {
      // What ended run on the loop thread is rethrown here, on the thread that joins.
      s.loop->join();
    } catch (const Panic& p) {
      message = p.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_THAT(s.backend.panics(), ElementsAre(c.message));
    // The handle was taken before the failure and can still be called afterwards; it returns an
    // error instead of waiting for a loop that is gone.
    EXPECT_FALSE(main->is_visible().ok());
    EXPECT_FALSE(s.backend.app().post([] {}).ok());
  }
}

// The two failures reach the caller in different ways: an error from setup is thrown as a Panic
// with a prefix, while a plugin that cannot start makes run return an error.
TEST(HeadlessLoop, SetupErrorsAndPluginFailures) {
  {
    HeadlessBackend backend;
    Builder b;
    b.setup = [](App&) -> Result<void> { return make_error("no tray"); };
    EXPECT_THROW(
        {
          try {
            (void)backend.run(b, {});
          } catch (const Panic& p) {
            // The text is checked inside and the exception thrown on, because EXPECT_THROW looks
            // only at the type.
            EXPECT_STREQ(p.what(), "Failed to setup app: no tray");
            throw;
          }
        },
        Panic);
  }
  {
    HeadlessBackend backend;
    backend.fail_plugin("http", "http down");
    Builder b;
    // Plugins start in list order and the first failure stops the rest. The failed "http" is still
    // listed among the names, the store after it is not, and setup never runs.
    b.plugins = {SingleInstancePlugin{}, HttpPlugin{}, StorePlugin{}};
    bool setup_ran = false;
    b.setup = [&](App&) -> Result<void> {
      setup_ran = true;
      return ok();
    };
    auto r = backend.run(b, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "http down");
    EXPECT_FALSE(setup_ran);
    EXPECT_THAT(backend.plugin_names(), ElementsAre("single-instance", "http"));
  }
}

// Three kinds of fault are set up: a call that returns an error, a query that gets no answer, and
// a request that reports success but changes nothing. The last is why a caller cannot take an ok
// result as proof of the new state.
TEST(HeadlessWindows, FaultsAreReportedAndCallsStillLogged) {
  Started s;
  s.backend.fail_window("main", "set_fullscreen", "refused by the window manager");
  s.backend.no_answer("main", "is_minimized");
  s.backend.ignore_request("main", "show");
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  auto main = s.backend.app().get_window("main");
  // Hiding first gives the ignored show something to miss: had it worked, the record would be
  // visible again.
  ASSERT_TRUE(main->hide().ok());
  auto fs = main->set_fullscreen(true);
  ASSERT_FALSE(fs.ok());
  EXPECT_EQ(fs.error(), "refused by the window manager");
  EXPECT_FALSE(main->is_minimized().ok());
  EXPECT_TRUE(main->show().ok());
  EXPECT_FALSE(s.backend.window("main").visible);  // ignored
  EXPECT_FALSE(s.backend.window("main").fullscreen);
  EXPECT_THAT(s.backend.window_log("main"),
              ElementsAre("create", "hide", "set_fullscreen(true)", "is_minimized", "show"));

  // A close that the handler does not prevent closes the window; its handle then fails.
  WindowEvent close;
  close.kind = WindowEvent::Kind::CloseRequested;
  EXPECT_FALSE(s.backend.send_window_event("main", close));
  // By the time the event call returns, the label is gone from the app. The handle held by the
  // test remains a usable object whose calls fail.
  EXPECT_EQ(s.backend.app().get_window("main"), nullptr);
  EXPECT_FALSE(main->hide().ok());
  EXPECT_FALSE(s.backend.window("main").exists);
}

TEST(HeadlessWindows, BoundsTypeHintsAndWindowsThatRefuseTheFocus) {
  Started s;
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  WindowConfig alert;
  alert.label = "alert";
  alert.visible = false;
  alert.accept_focus = false;
  alert.type_hint = WindowType::Notification;
  auto window = s.backend.app().create_window(alert);
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(s.backend.window("alert").type_hint, WindowType::Notification);
  // The half pixel checks that fractions are kept: the position is compared as 824.5 and the log
  // prints 824.5 beside a plain 16.
  ASSERT_TRUE((*window)->set_bounds(LogicalPosition{16, 824.5}, LogicalSize{300, 60}).ok());
  ASSERT_TRUE((*window)->set_type_hint(WindowType::Utility).ok());
  ASSERT_TRUE((*window)->show().ok());
  ASSERT_TRUE((*window)->set_focus().ok());
  // This is a copy taken at this moment, so state after later calls has to be fetched again.
  WindowRecord r = s.backend.window("alert");
  EXPECT_EQ(r.position, (LogicalPosition{16, 824.5}));
  EXPECT_EQ(r.size, (LogicalSize{300, 60}));
  EXPECT_EQ(r.type_hint, WindowType::Utility);
  EXPECT_TRUE(r.visible);
  EXPECT_FALSE(r.focused);  // neither showing nor asking gives it the focus
  EXPECT_THAT(s.backend.window_log("alert"), ElementsAre("create", "set_bounds(16,824.5,300,60)",
                                                         "set_type_hint(utility)", "show", "set_focus"));
  s.backend.fail_window("alert", "set_bounds", "refused");
  EXPECT_FALSE((*window)->set_bounds(LogicalPosition{0, 0}, LogicalSize{1, 1}).ok());
  // A refused call changes nothing: the size is still the one set before the fault was added.
  EXPECT_EQ(s.backend.window("alert").size, (LogicalSize{300, 60}));
}

// A window that refuses the focus never gets it, shown or asked; bounds and type changes are one
// request each and land in the record.
TEST(HeadlessWindows, NoFocusWindowBoundsAndTypeAreRecorded) {
  Started s;
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  WindowConfig alert;
  alert.label = "toast";
  alert.visible = false;
  alert.focused = false;
  alert.accept_focus = false;
  alert.type_hint = WindowType::Notification;
  Result<WindowPtr> created = app.create_window(alert);
  ASSERT_TRUE(created.ok());
  WindowPtr w = created.value();
  EXPECT_EQ(s.backend.window("toast").type_hint, WindowType::Notification);
  // Here the window is shown before it gets its bounds, the reverse of the order in the test
  // above, and the log must keep that order.
  ASSERT_TRUE(w->show().ok());
  ASSERT_TRUE(w->set_focus().ok());
  EXPECT_FALSE(s.backend.window("toast").focused);
  ASSERT_TRUE(w->set_bounds(LogicalPosition{16, 824}, LogicalSize{300, 60.5}).ok());
  ASSERT_TRUE(w->set_type_hint(WindowType::Utility).ok());
  WindowRecord r = s.backend.window("toast");
  EXPECT_EQ(r.position, (LogicalPosition{16, 824}));
  EXPECT_EQ(r.size, (LogicalSize{300, 60.5}));
  EXPECT_EQ(r.type_hint, WindowType::Utility);
  EXPECT_THAT(s.backend.window_log("toast"),
              ElementsAre("create", "show", "set_focus", "set_bounds(16,824,300,60.5)", "set_type_hint(utility)"));
  // The main window takes the focus as before.
  ASSERT_TRUE(app.get_window("main")->set_focus().ok());
  // Seeing `focused` become true for this window shows that the record does follow the focus, so
  // the false for "toast" means a refusal.
  EXPECT_TRUE(s.backend.window("main").focused);
  app.exit(0);
  s.loop->join();
}

TEST(HeadlessRecords, EventsTrayOpenerMonitorsAndEnvironment) {
  Started s;
  s.backend.set_env("HOME", "/home/tester");
  s.backend.set_args({"marrowlight", "--hidden"});
  // The last argument is an index into the list, which makes "right" the primary monitor.
  s.backend.set_monitors({Monitor{"left", {0, 0}, {1920, 1080}, 1.0, std::nullopt},
                          Monitor{"right", {1920, 0}, {2560, 1440}, 2.0, std::nullopt}},
                         1);
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  EXPECT_EQ(app.env("HOME"), std::optional<std::string>("/home/tester"));
  EXPECT_EQ(app.env("XDG_DATA_HOME"), std::nullopt);
  EXPECT_EQ(app.args(), (std::vector<std::string>{"marrowlight", "--hidden"}));
  EXPECT_EQ(*app.app_data_dir(), s.backend.temp_root() / "data");
  // The folder is taken away while the loop is already running, and the next call sees it: the
  // answer is looked up at each call, not fixed at the start.
  s.backend.set_download_dir(std::nullopt);
  EXPECT_FALSE(app.download_dir().ok());

  // "main" was centred on the primary monitor, in its logical pixels, and takes its scale.
  auto main = app.get_window("main");
  // The right monitor begins at 1920 physical pixels, which is 960 at scale 2, and measures 1280 x
  // 720 logical pixels. Centring adds (1280 - 1000) / 2 = 140 across and (720 - 500) / 2 = 110
  // down.
  EXPECT_EQ(s.backend.window("main").position, (LogicalPosition{960 + 140, 110}));
  EXPECT_EQ(*main->scale_factor(), 2.0);
  // The outer size is in physical pixels: 1000 x 500 times the scale of 2.
  EXPECT_EQ(*main->outer_size(), (PhysicalSize{2000, 1000}));
  EXPECT_EQ((*main->current_monitor())->name, "right");
  EXPECT_EQ(app.available_monitors()->size(), 2u);
  EXPECT_EQ((*app.primary_monitor())->name, "right");

  WindowConfig again;
  again.label = "main";
  EXPECT_FALSE(app.create_window(again).ok());  // the label is taken

  ASSERT_TRUE(app.emit("a:b", "1").ok());
  ASSERT_TRUE(app.emit_to("toast", "mlg:toast", R"({"x":1})").ok());
  // A failed emit leaves no event behind, so two events are expected after three attempts. Window
  // calls differ here, as they are logged even when they fail.
  s.backend.fail_app("emit", "no bus");
  EXPECT_EQ(app.emit("a:b", "2").error(), "no bus");
  auto events = s.backend.emitted();
  ASSERT_EQ(events.size(), 2u);
  // An event sent to everyone has no target, while emit_to records the label it was given.
  EXPECT_EQ(events[0].target, std::nullopt);
  EXPECT_EQ(events[1].target, std::optional<std::string>("toast"));
  EXPECT_EQ(events[1].payload, R"({"x":1})");

  TrayConfig tray;
  tray.id = "t";
  tray.menu = {MenuItem{"c", MenuItem::Kind::Check, "C", true, true}};
  std::vector<std::string> clicks;
  tray.on_menu_event = [&](App&, const std::string& id) { clicks.push_back(id); };
  ASSERT_TRUE(app.create_tray(tray).ok());
  // The click returns after the menu handler has run, so `clicks` can be read right away. The item
  // starts checked, hence a single click leaves it unchecked.
  s.backend.click_tray_menu("c");
  EXPECT_FALSE(s.backend.tray_checked("c"));  // the check item flips its own mark
  EXPECT_THAT(clicks, ElementsAre("c"));

  ASSERT_TRUE(app.open_url("https://example.org").ok());
  ASSERT_TRUE(app.reveal_path("/tmp/x.csv").ok());
  EXPECT_THAT(s.backend.opener_log(), ElementsAre("open_url(https://example.org)", "reveal_path(/tmp/x.csv)"));
}

// Pins down the thread on which each kind of callback runs: commands and deep links on the loop,
// the second launch off it. A launch handler therefore must not count on being on the loop thread.
TEST(HeadlessInjection, CommandsSecondLaunchAndDeepLinksRunWhereTheDesktopRunsThem) {
  Started s;
  std::thread::id loop_id, launch_id, link_id;
  std::vector<std::string> launch_args, links;
  Builder b;
  b.plugins.push_back(SingleInstancePlugin{[&](App& app, const std::vector<std::string>& args, const std::string&) {
    EXPECT_FALSE(app.is_loop_thread());
    launch_args = args;
  }});
  b.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    EXPECT_TRUE(app.is_loop_thread());
    // An empty optional means that the handler does not know the command, and the caller then gets
    // the "not found" error. Names are compared exactly, so "Echo" does not reach the "echo"
    // branch.
    if (call.name != "echo") return std::nullopt;
    // The arguments arrive as parsed JSON and are written out again in compact form, so the reply
    // equals the text sent only because that text has no spaces.
    return Result<std::string>(call.args.dump());
  };
  b.setup = [&](App& app) -> Result<void> {
    loop_id = std::this_thread::get_id();
    // This plugin is added during setup, after those of the builder, which gives the order of
    // names checked at the end.
    return app.add_plugin(DeepLinkPlugin{{"mlg"}, [&](App& a, const std::vector<std::string>& urls) {
      EXPECT_TRUE(a.is_loop_thread());
      links = urls;
    }});
  };
  s.start(b);
  ASSERT_TRUE(s.backend.wait_until_ready());

  auto echo = s.backend.invoke("main", "echo", R"({"a":1})");
  ASSERT_TRUE(echo.ok());
  EXPECT_EQ(*echo, R"({"a":1})");
  auto unknown = s.backend.invoke("main", "Echo");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "Command Echo not found");
  // The command exists, so this failure comes from the argument text, which is not valid JSON.
  EXPECT_FALSE(s.backend.invoke("main", "echo", "{not json").ok());

  // The call returns once the callback has finished; otherwise reading `launch_args` on the next
  // line would race with it. The same holds for the deep links below.
  s.backend.second_launch({"marrowlight", "--x"});
  EXPECT_THAT(launch_args, ElementsAre("marrowlight", "--x"));
  s.backend.open_deep_links({"mlg://a", "mlg://b"});
  EXPECT_THAT(links, ElementsAre("mlg://a", "mlg://b"));
  EXPECT_THAT(s.backend.plugin_names(), ElementsAre("single-instance", "deep-link"));
}

TEST(HeadlessThreads, SpawnFailureAndPanicsInProgramThreads) {
  Started s;
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  s.backend.fail_spawn("no threads left");
  auto r = app.spawn([] {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no threads left");
  // The injected failure stays in force until it is cleared, so the next spawn would fail too
  // without this.
  s.backend.fail_spawn(std::nullopt);
  // The spawn itself succeeds because the thread does start. Its panic is recorded and reported
  // under the thread's name, but unlike a panic on the loop it does not come out of join.
  ASSERT_TRUE(app.spawn([] { panic("tracker lock"); }, ThreadOptions{"worker", 0}).ok());
  s.backend.stop();
  s.loop->join();  // joins the program threads too
  EXPECT_THAT(s.backend.panics(), ElementsAre("tracker lock"));
  EXPECT_THAT(s.backend.diagnostics(), ElementsAre("thread 'worker' panicked: tracker lock"));
}

TEST(FakeClock, AdvanceWakesEachSleeperAtItsDeadlineInOrder) {
  Started s;
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  FakeClock& clock = s.backend.clock();
  std::mutex mu;
  std::vector<std::pair<std::string, uint64_t>> wakes;
  // The wake time is read from the fake clock inside the sleeper. The lock is needed because two
  // program threads add to the same list.
  auto note = [&](const std::string& who) {
    std::lock_guard<std::mutex> lock(mu);
    wakes.emplace_back(who, clock.monotonic_ms());
  };
  // A ticker re-sleeping every 10 ms and two one-shot sleepers in between.
  ASSERT_TRUE(app.spawn([&] {
                   // The loop has no exit of its own; it ends when shutdown makes the sleep throw
                   // ThreadCancelled.
                   for (;;) {
                     clock.sleep_for(std::chrono::milliseconds(10));
                     note("tick");
                   }
                 }).ok());
  ASSERT_TRUE(app.spawn([&] {
                   clock.sleep_for(std::chrono::milliseconds(25));
                   note("once");
                 }).ok());
  // Both threads must be asleep before time moves. A thread that started its sleep after the
  // advance would count its deadline from 35 instead of 0.
  ASSERT_TRUE(clock.wait_for_sleepers(2));
  const uint64_t unix_before = clock.now_unix_ms();
  // Time stops at every deadline on the way: 10, 20, 25 and 30, then 35. Jumping straight to 35
  // would wake the ticker once and give it a next deadline of 45.
  clock.advance(std::chrono::milliseconds(35));
  EXPECT_EQ(clock.monotonic_ms(), 35u);
  EXPECT_EQ(clock.now_unix_ms(), unix_before + 35);
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(wakes, (std::vector<std::pair<std::string, uint64_t>>{
                         {"tick", 10}, {"tick", 20}, {"once", 25}, {"tick", 30}}));
  }
  // Only the ticker is left. It went back to sleep at 30, so it is due at 40.
  EXPECT_EQ(clock.sleeper_deadlines(), (std::vector<uint64_t>{40}));
}

TEST(FakeClock, AdvanceReturnsOnlyAfterTheWokenThreadsWindowWorkIsDone) {
  Started s;
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  FakeClock& clock = s.backend.clock();
  ASSERT_TRUE(app.spawn([&app] {
                   app.clock().sleep_for(std::chrono::milliseconds(10));
                   auto main = app.get_window("main");
                   (void)main->hide();
                   (void)app.post([main] { (void)main->set_title("posted"); });
                   // A short-lived helper thread, as the program starts for one-shot jobs.
                   (void)app.spawn([main] { (void)main->set_fullscreen(true); });
                   // The second sleep ends this thread's work for the first step. `show` lies
                   // behind it, so the window must still be hidden when the first advance returns.
                   app.clock().sleep_for(std::chrono::milliseconds(10));
                   (void)main->show();
                 }).ok());
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  // There is no other wait before the record is read. Advance itself has to cover the direct hide,
  // the task posted to the loop and the helper thread's fullscreen call, or the checks below would
  // depend on timing.
  clock.advance(std::chrono::milliseconds(10));
  auto main = s.backend.window("main");
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.title, "posted");
  EXPECT_TRUE(main.fullscreen);
  clock.advance(std::chrono::milliseconds(10));
  EXPECT_TRUE(s.backend.window("main").visible);
}

TEST(FakeClock, WakeupCutsASleepShortAndShutdownCancels) {
  Started s;
  s.start();
  ASSERT_TRUE(s.backend.wait_until_ready());
  App& app = s.backend.app();
  FakeClock& clock = s.backend.clock();
  Wakeup wakeup;
  // -1 stands for a sleep that has not returned yet, apart from 1 for woken early and 0 for the
  // full time.
  std::atomic<int> early{-1};
  std::atomic<bool> cancelled{false};
  ASSERT_TRUE(app.spawn([&] { early = clock.sleep_for(std::chrono::seconds(5), wakeup) ? 1 : 0; }).ok());
  ASSERT_TRUE(app.spawn([&] {
                   try {
                     clock.sleep_for(std::chrono::seconds(60));
                   } catch (const ThreadCancelled&) {
                     cancelled = true;
                     throw;
                   }
                 }).ok());
  ASSERT_TRUE(clock.wait_for_sleepers(2));
  wakeup.wake();
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  while (early.load() < 0) std::this_thread::yield();
  EXPECT_EQ(early.load(), 1);
  // The five-second sleeper came back without any time passing, so the wakeup alone ended its
  // sleep.
  EXPECT_EQ(clock.monotonic_ms(), 0u);
  // Stopping the backend cancels the sleeper that still has its 60 seconds to go; without that,
  // join would wait for a clock nobody advances.
  s.backend.stop();
  s.loop->join();
  EXPECT_TRUE(cancelled);
  // After shutdown a new sleep throws at once, here even on the test's own thread, instead of
  // waiting for time that will not move again.
  EXPECT_THROW(clock.sleep_for(std::chrono::milliseconds(1)), ThreadCancelled);
}

}  // namespace
}  // namespace platform::headless
