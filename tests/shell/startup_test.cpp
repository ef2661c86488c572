/*
 * Tests the start of the program: what it registers and builds, in which order, and how it ends
 * when a step fails. The tests with the fixture look at a started program from outside; the
 * ShellStartup tests make their own backend, often several in one test, and so put the
 * process-wide switches back themselves. By the failures checked here, the order is: plugins up to
 * window-state, then "main" shown, then deep-link, the game watcher and the tray. A failed run
 * ends in a platform::Panic whose text tells what failed, except when the configuration cannot be
 * assembled, which returns a status.
 */
#include <gmock/gmock.h>
#include <pthread.h>

#include <algorithm>
#include <fstream>

#include "companion/window_helpers.h"
#include "shell/config.h"
#include "shell/main_window.h"
#include "shell/tray.h"
#include "shell_fixture.h"
#include "tracker/tracker_shared.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(ShellTest, StartsWithPluginsWindowStateTrayAndTrackerState) {
  ASSERT_TRUE(start());
  EXPECT_THAT(backend.plugin_names(),
              ElementsAre("single-instance", "opener", "http", "store", "updater", "process", "autostart",
                          "window-state", "deep-link"));
  // The specs are variants; the kinds not named here are covered by the list of names alone.
  for (const auto& spec : backend.plugins()) {
    if (auto* ws = std::get_if<platform::WindowStatePlugin>(&spec)) {
      EXPECT_EQ(ws->flags, 23u);
      EXPECT_THAT(ws->denylist, ElementsAre("overlay", "presence", "presence-menu", "toast"));
      EXPECT_THAT(ws->adopt, ElementsAre("main"));
    } else if (auto* autostart = std::get_if<platform::AutostartPlugin>(&spec)) {
      // A start at login carries --hidden, so the program opens in the tray without showing its
      // window.
      EXPECT_THAT(autostart->args, ElementsAre("--hidden"));
    } else if (auto* updater = std::get_if<platform::UpdaterPlugin>(&spec)) {
      ASSERT_EQ(updater->endpoints.size(), 2u);
      EXPECT_THAT(updater->endpoints[0], ::testing::StartsWith("https://"));
      EXPECT_THAT(updater->endpoints[0], ::testing::EndsWith("/updater/latest.json"));
      EXPECT_NE(updater->endpoints[0], updater->endpoints[1]);
      EXPECT_FALSE(updater->pubkey.empty());
    } else if (auto* link = std::get_if<platform::DeepLinkPlugin>(&spec)) {
      EXPECT_THAT(link->schemes, ElementsAre("mlg"));
    }
  }

  auto main = backend.window("main");
  EXPECT_TRUE(main.exists);
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(main.title, "Marrowlight — MTG Arena Companion");
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(main.size, (platform::LogicalSize{1280, 860}));
  EXPECT_EQ(main.min_size, (platform::LogicalSize{960, 640}));
  EXPECT_FALSE(main.max_size.has_value());
  EXPECT_TRUE(main.config.center);
  EXPECT_EQ(main.config.url, "index.html");
  EXPECT_TRUE(main.config.allow_autoplay);

  auto tray = backend.tray();
  ASSERT_TRUE(tray.has_value());
  EXPECT_EQ(tray->id, "mlg-tray");
  EXPECT_EQ(tray->tooltip, "Marrowlight — MTG Arena companion");
  EXPECT_FALSE(tray->menu_on_left_click);
  EXPECT_EQ(tray->icon.width, 32u);
  EXPECT_EQ(tray->icon.height, 32u);
  // 32 by 32 pixels with four values each make 4096.
  EXPECT_EQ(tray->icon.pixels.size(), 4096u);
  ASSERT_EQ(tray->menu.size(), 4u);
  using Kind = platform::MenuItem::Kind;
  EXPECT_EQ(tray->menu[0].id, "show");
  EXPECT_EQ(tray->menu[0].text, "Open Marrowlight");
  EXPECT_EQ(tray->menu[1].id, "overlay");
  EXPECT_EQ(tray->menu[1].kind, Kind::Check);
  EXPECT_EQ(tray->menu[1].text, "In-game overlay");
  EXPECT_TRUE(tray->menu[1].checked);  // first run: the overlay is on
  EXPECT_EQ(tray->menu[2].kind, Kind::Separator);
  EXPECT_EQ(tray->menu[3].id, "quit");
  EXPECT_EQ(tray->menu[3].text, "Quit");

  // The tracker state is registered before the loop starts.
  bool managed = false;
  // Looked up on the loop thread; managed turns true only after the lookup has returned.
  ASSERT_TRUE(backend.run_on_loop([&] {
    platform::state<tracker::TrackerShared>(app());
    managed = true;
  }));
  EXPECT_TRUE(managed);
  EXPECT_TRUE(eventually([&] { return processes->reads() == 1; }));  // the first scan happens at once
}

TEST_F(ShellTest, StoredOverlaySwitchOffStartsTheMenuItemUnchecked) {
  std::filesystem::create_directories(*app().app_data_dir());
  std::ofstream(*app().app_data_dir() / "overlay-enabled") << "0";
  overlay::ENABLED = false;
  ASSERT_TRUE(start());
  ASSERT_TRUE(backend.tray().has_value());
  EXPECT_FALSE(backend.tray()->menu[1].checked);
}

// The tracker does not wait for the windows: the matches of the previous log reach the history file
// while "main" is still to be built.
TEST_F(ShellTest, TheTrackerRecordsThePreviousLogBeforeMainIsBuilt) {
  const std::filesystem::path home = backend.temp_root() / "home";
  const std::filesystem::path logs = home / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA";
  std::filesystem::create_directories(logs);
  std::filesystem::copy_file(std::string(MLG_TEST_DATA_DIR) + "/bo3_match.log", logs / "Player-prev.log");
  // HOME points into the backend's temporary folder, so the tracker finds the copied log there and
  // not the user's own.
  backend.set_env("HOME", home.string());
  const std::filesystem::path history = *app().app_data_dir() / "tracker-matches.jsonl";

  platform::Builder builder = shell::make_builder();
  ASSERT_TRUE(builder.before_windows);
  bool recorded_before_main = false;
  bool main_before = true;
  // Wraps the program's own hook. The init-capture copies the old hook before the member is
  // overwritten; a reference to builder.before_windows would make the wrapper call itself. Waiting
  // inside the hook holds the start back, so a line found in time was written before "main"
  // existed.
  builder.before_windows = [&, early = builder.before_windows](platform::App& a) {
    early(a);
    recorded_before_main = eventually([&] {
      // Opened anew at each try, since the file may not exist yet or may still be empty.
      std::ifstream in(history);
      std::string line;
      return std::getline(in, line) && line.find("a8d1e2f3-4b5c-4d7e-8f90-1a2b3c4d5e6f") != std::string::npos;
    });
    main_before = a.get_window(shell::kMainLabel) != nullptr;
  };
  // Starts through backend.run, which takes the changed builder, rather than through start, which
  // calls shell::run with the backend alone.
  loop.emplace(backend, [&] { (void)backend.run(std::move(builder), shell::build_context(nullptr, 0)); });
  ASSERT_TRUE(backend.wait_until_ready());
  EXPECT_TRUE(recorded_before_main);
  EXPECT_FALSE(main_before);
  EXPECT_TRUE(backend.window(shell::kMainLabel).exists);
}

TEST(ShellStartup, OnlyTheExactHiddenArgumentHidesMain) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  };
  // The argument may stand at any place in the list, but it must match to the letter: a capital, a
  // value after =, a blank or missing dashes make it an ordinary argument.
  const std::vector<Case> cases = {
      {{"marrowlight"}, false},
      {{"marrowlight", "--hidden"}, true},
      {{"--hidden"}, true},  // the program path counts too
      {{"marrowlight", "--x", "--hidden", "--y"}, true},
      {{"marrowlight", "--Hidden"}, false},
      {{"marrowlight", "--hidden=1"}, false},
      {{"marrowlight", " --hidden"}, false},
      {{"marrowlight", "--hidden "}, false},
      {{"marrowlight", "hidden"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Every case is a new start in the same process, so what the last one left in the switches has
    // to go first.
    reset_process_switches();
    auto processes = std::make_shared<FakeProcesses>();
    arena::set_process_source(processes);
    platform::headless::HeadlessBackend backend;
    backend.set_args(c.args);
    platform::headless::LoopThread loop(backend, [&] { (void)shell::run(backend); });
    ASSERT_TRUE(backend.wait_until_ready());
    EXPECT_EQ(backend.window("main").visible, !c.hidden);
    // "main" is made unmapped and only a start outside the tray shows it: started hidden, it never
    // appears, not even until a hide comes.
    EXPECT_FALSE(backend.window("main").config.visible);
    const auto log = backend.window_log("main");
    EXPECT_EQ(std::count(log.begin(), log.end(), "show"), c.hidden ? 0 : 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "hide"), 0);
    EXPECT_TRUE(backend.tray().has_value());
    // Stopped and joined before the scope ends, because the loop thread uses the backend and the
    // lambda holds it by reference.
    backend.stop();
    loop.join();
  }
  arena::set_process_source(nullptr);
  reset_process_switches();
}

TEST(ShellStartup, AShowAskedForWhileStartingIsKeptForTheSetupStep) {
  reset_process_switches();
  {
    // A second launch while the program is still starting: no "main" yet, so the wish is kept.
    platform::headless::HeadlessBackend backend;
    // A bare builder makes no window, so show_main_window finds no "main" and can only note the
    // wish.
    platform::Builder builder;
    builder.setup = [](platform::App& app) -> platform::Result<void> {
      shell::show_main_window(app);
      // Lets run return on this thread; without it the test would wait on the loop.
      app.exit(0);
      return platform::ok();
    };
    ASSERT_TRUE(backend.run(builder, {}).ok());
    // The flag belongs to the process, not to the backend, so it outlives this block and is what
    // the next one starts from.
    EXPECT_TRUE(shell::SHOW_MAIN_WHEN_MADE);
    EXPECT_TRUE(backend.emitted_payloads("main:shown").empty());
  }
  {
    // The setup step of a start in the tray then shows "main" as the second launch asked, once.
    auto processes = std::make_shared<FakeProcesses>();
    // The switches are not reset between the blocks, as that would drop the wish under test.
    arena::set_process_source(processes);
    platform::headless::HeadlessBackend backend;
    backend.set_args({"marrowlight", "--hidden"});
    platform::headless::LoopThread loop(backend, [&] { (void)shell::run(backend); });
    ASSERT_TRUE(backend.wait_until_ready());
    EXPECT_TRUE(backend.window("main").visible);
    EXPECT_EQ(backend.emitted_payloads("main:shown").size(), 1u);
    // Used up by the one show, so a later start in the tray stays hidden.
    EXPECT_FALSE(shell::SHOW_MAIN_WHEN_MADE);
    backend.stop();
    loop.join();
  }
  arena::set_process_source(nullptr);
  reset_process_switches();
}

TEST(ShellStartup, AFailingSetupStepStopsEveryLaterStep) {
  struct Case {
    std::string fail;  // plugin name, or "tray"
    std::vector<std::string> plugins_after_run;
    bool watcher_started;
  };
  // A plugin that fails is still listed, as the last name, because it was tried; the ones after it
  // are missing. The tray comes after all nine plugins, so its failure leaves the list full.
  const std::vector<Case> cases = {
      {"updater", {"single-instance", "opener", "http", "store", "updater"}, false},
      {"process", {"single-instance", "opener", "http", "store", "updater", "process"}, false},
      {"window-state",
       {"single-instance", "opener", "http", "store", "updater", "process", "autostart", "window-state"},
       false},
      {"deep-link",
       {"single-instance", "opener", "http", "store", "updater", "process", "autostart", "window-state",
        "deep-link"},
       false},
      {"tray",
       {"single-instance", "opener", "http", "store", "updater", "process", "autostart", "window-state",
        "deep-link"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail);
    reset_process_switches();
    auto processes = std::make_shared<FakeProcesses>();
    arena::set_process_source(processes);
    platform::headless::HeadlessBackend backend;
    backend.set_args({"marrowlight"});
    if (c.fail == "tray") {
      backend.fail_app("create_tray", "no status notifier host");
    } else {
      backend.fail_plugin(c.fail, "plugin broke");
    }
    std::string panic;
    // run is called on the test's own thread here, so its panic can be caught directly.
    try {
      (void)shell::run(backend);
    } catch (const platform::Panic& p) {
      panic = p.what();
    }
    EXPECT_EQ(panic, c.fail == "tray" ? "Failed to setup app: no status notifier host"
                                      : "Failed to setup app: plugin broke");
    EXPECT_EQ(backend.plugin_names(), c.plugins_after_run);
    // A watcher that runs only in the tray case places its start after deep-link and before the
    // tray.
    EXPECT_EQ(processes->reads() > 0, c.watcher_started);
    const auto log = backend.window_log("main");
    const bool shown = std::find(log.begin(), log.end(), "show") != log.end();
    // "main" is shown only once the window-state plugin was added, so it appears where it was left.
    EXPECT_EQ(shown, c.fail == "deep-link" || c.fail == "tray");
  }
  arena::set_process_source(nullptr);
  reset_process_switches();
}

TEST(ShellStartup, FatalStartFailures) {
  reset_process_switches();
  {
    // The configuration cannot be assembled: one line on standard error and status 101.
    platform::headless::HeadlessBackend backend;
    // The second argument replaces the function that makes the configuration, here with one that
    // throws.
    int status = shell::run(backend, []() -> platform::Context { throw std::runtime_error("bad icon"); });
    EXPECT_EQ(status, 101);
    ASSERT_EQ(backend.diagnostics().size(), 1u);
    EXPECT_THAT(backend.diagnostics()[0], HasSubstr("creating the generated context failed fatally"));
    EXPECT_THAT(backend.diagnostics()[0], HasSubstr("bad icon"));
    EXPECT_TRUE(backend.plugin_names().empty());  // the loop never started
  }
  {
    // The configuration is assembled on a thread with an 8 MiB stack.
    size_t stack = 0;
    // The attributes are read inside the callable, so they describe the thread that
    // assemble_context runs it on. The size is compared with GE, since a system may round a stack
    // up.
    auto ctx = shell::assemble_context([&] {
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
      return shell::build_context(nullptr, 0);
    });
    ASSERT_TRUE(ctx.ok());
    EXPECT_GE(stack, size_t{8 * 1024 * 1024});
    EXPECT_EQ(ctx->windows.size(), 1u);
    EXPECT_EQ(ctx->assets, nullptr);
  }
  {
    // The loop cannot start.
    platform::headless::HeadlessBackend backend;
    // The text differs from that of a failing updater: http fails while the loop starts, updater
    // during the setup step.
    backend.fail_plugin("http", "no network stack");
    std::string panic;
    try {
      (void)shell::run(backend);
    } catch (const platform::Panic& p) {
      panic = p.what();
    }
    EXPECT_EQ(panic, "error while running Marrowlight: no network stack");
  }
  {
    // A thread that cannot start during setup is a broken invariant.
    auto processes = std::make_shared<FakeProcesses>();
    arena::set_process_source(processes);
    platform::headless::HeadlessBackend backend;
    backend.fail_spawn("EAGAIN");
    std::string panic;
    try {
      (void)shell::run(backend);
    } catch (const platform::Panic& p) {
      panic = p.what();
    }
    EXPECT_EQ(panic, "failed to spawn thread");
    // The panic ends the setup before the tray is made.
    EXPECT_FALSE(backend.tray().has_value());
    arena::set_process_source(nullptr);
  }
  reset_process_switches();
}

TEST_F(ShellTest, RefusesWindowCreationOnlyOnTheLoopThreadAfterSetup) {
  // Before setup nothing is recorded: even this thread is not refused.
  EXPECT_FALSE(companion::refuse_if_main_thread("toast::ensure_window"));
  ASSERT_TRUE(start());
  // After setup the test's thread is still allowed: it is not the loop thread.
  EXPECT_FALSE(companion::refuse_if_main_thread("toast::ensure_window"));
  bool refused = false;
  // The refusal is an answer, not a panic: the loop goes on and the caller has to give up the
  // create itself.
  ASSERT_TRUE(backend.run_on_loop([&] { refused = companion::refuse_if_main_thread("overlay::ensure_window"); }));
  EXPECT_TRUE(refused);
  const auto lines = backend.diagnostics();
  ASSERT_FALSE(lines.empty());
  // Start and end are compared apart, leaving open what stands between the brackets.
  EXPECT_THAT(lines.back(), ::testing::StartsWith("[mlg] REFUSED: overlay::ensure_window tried to build a "
                                                  "webview on the main thread — that deadlocks the Windows "
                                                  "event loop. Do the create on a worker thread ("));
  EXPECT_THAT(lines.back(), ::testing::EndsWith("); keep only show/destroy on main."));
}

TEST_F(ShellTest, CompanionHelpersCopyBrowserArgsAndDestroyWithoutCloseRequest) {
  ASSERT_TRUE(start());
  platform::WindowConfig badge;
  badge.label = "presence";
  badge = companion::with_main_browser_args(app(), badge);
  EXPECT_EQ(badge.browser_args, std::optional<std::string>(shell::kMainBrowserArgs));
  EXPECT_FALSE(badge.allow_autoplay);  // companion windows make no sound
  auto window = app().create_window(badge);
  ASSERT_TRUE(window.ok());
  companion::set_ignore_cursor_events_safe(**window, true);
  EXPECT_TRUE(backend.window("presence").ignore_cursor_events);
  companion::drop_secondary_webview(app(), *window);
  ASSERT_TRUE(backend.run_on_loop([] {}));  // the destroy was posted before this
  EXPECT_FALSE(backend.window("presence").exists);
  // The log is compared whole: nothing stands between the cursor call and the destroy.
  EXPECT_THAT(backend.window_log("presence"),
              ElementsAre("create", "set_ignore_cursor_events(true)", "destroy"));
}

}  // namespace
}  // namespace shell_test
