// The small windows that float beside the game, on a private X display with a real window manager
// (openbox), read back from a second X connection as a panel or the manager sees them: above, out of
// taskbar and pager, undecorated, typed so that tiling managers float them, 32 bits deep, exactly where
// and as large as asked, click-through as an empty input shape, and never taking the game's focus.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include <gtest/gtest-spi.h>

#include "gtk/desktop_fixture.h"
#include "gtk/x_session.h"

namespace {

using gtk_test::XReader;
using gtk_test::XRect;
using platform::App;
using platform::LogicalPosition;
using platform::LogicalSize;
using platform::Result;
using platform::WindowConfig;
using platform::WindowPtr;
using platform::WindowType;

constexpr int kScreenWidth = 1440;
constexpr int kScreenHeight = 900;

struct Companion {
  const char* label;
  const char* title;
  LogicalSize size;
  LogicalPosition position;
  WindowType type;
  bool accept_focus;  // the alert refuses the focus; the others only do not take it when shown
  bool resizable;
  bool floating;  // above everything and out of taskbar and pager
  const char* x_type;
};

// The windows as they stand on a 1440 x 900 screen: alert top-right, badge bottom-left, its menu above
// it, the overlay near the top, and the overlay in companion mode: an ordinary window, which window
// managers would focus when it appears unless it asks them not to.
const Companion kCompanions[] = {
    {"toast", "Marrowlight — Alert", {344, 104}, {1080, 16}, WindowType::Notification, false, false, true,
     "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
    {"presence", "Marrowlight — Running", {158, 40}, {16, 844}, WindowType::Utility, true, false, true,
     "_NET_WM_WINDOW_TYPE_UTILITY"},
    {"presence-menu", "Marrowlight — Presence menu", {300, 200}, {16, 636}, WindowType::Utility, true, false, true,
     "_NET_WM_WINDOW_TYPE_UTILITY"},
    {"overlay", "Marrowlight — Overlay", {360, 34}, {540, 8}, WindowType::Utility, true, true, true,
     "_NET_WM_WINDOW_TYPE_UTILITY"},
    {"companion", "Marrowlight — Match", {360, 300}, {300, 420}, WindowType::Normal, true, true, false,
     "_NET_WM_WINDOW_TYPE_NORMAL"},
};

WindowConfig companion_config(const Companion& c) {
  WindowConfig w;
  w.label = c.label;
  w.url = "index.html";
  w.title = c.title;
  w.inner_size = c.size;
  w.position = c.position;
  w.resizable = c.resizable;
  w.visible = false;
  w.decorations = false;
  w.always_on_top = c.floating;
  w.skip_taskbar = c.floating;
  w.focused = false;
  w.webview_focused = false;
  w.transparent = true;
  w.type_hint = c.type;
  w.accept_focus = c.accept_focus;
  return w;
}

XRect rect_of(LogicalPosition p, LogicalSize s) {
  return XRect{static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(s.width), static_cast<int>(s.height)};
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// "game": an ordinary focused window standing in for the game, right under the alert's corner.
WindowConfig game_window() {
  WindowConfig w = gtk_test::page_window("main", "index.html");
  w.title = "game";
  w.inner_size = LogicalSize{540, 400};
  w.position = LogicalPosition{900, 0};
  return w;
}

// Ends the application when the test's program thread is done, however it ends (a failed ASSERT
// returns early): 0 when the test has no failure so far.
struct ExitWhenDone {
  App& app;
  ~ExitWhenDone() { app.exit(testing::Test::HasFailure() ? 1 : 0); }
};

constexpr int kSkipped = 77;

// Runs `body` in a fresh process of this binary and answers its exit status: GTK opens its display
// once per process, and each of these tests brings a display of its own. The child's failures are
// printed with its output; it ends with 1 after any failure, 0 otherwise, or `kSkipped`.
int in_own_process(const std::function<void()>& body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int status = -1;
  EXPECT_EXIT(
      {
        // A death-test child reports nothing itself: its failures are collected from every thread and
        // written where the parent shows them.
        testing::TestPartResultArray results;
        {
          testing::ScopedFakeTestPartResultReporter reporter(
              testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
          body();
        }
        bool failed = false;
        for (int i = 0; i < results.size(); ++i) {
          const testing::TestPartResult& r = results.GetTestPartResult(i);
          if (!r.failed()) continue;
          failed = true;
          std::fprintf(stderr, "%s:%d: Failure\n%s\n", r.file_name() != nullptr ? r.file_name() : "?",
                       r.line_number(), r.message());
        }
        std::fflush(nullptr);
        _exit(failed ? 1 : 0);
      },
      [&status](int exit_status) {
        status = WIFEXITED(exit_status) ? WEXITSTATUS(exit_status) : -1;
        return status == 0 || status == kSkipped;
      },
      "");
  return status;
}

// Starts a 1440 x 900 display with openbox; the error text, or empty.
std::string start_desktop(gtk_test::PrivateDisplay& display) {
  std::string failed = display.start_xvfb(kScreenWidth, kScreenHeight);
  if (failed.empty()) failed = display.start_openbox();
  return failed;
}

TEST(CompanionWindows, FloatAboveUndecoratedTypedAndLeaveTheGameItsFocus) {
  in_own_process([] {
    gtk_test::TempHome home;
    gtk_test::PrivateDisplay display;
    std::string failed = start_desktop(display);
    ASSERT_EQ(failed, "");

    platform::Builder builder;
    builder.setup = [&](App& app) -> Result<void> {
      return app.spawn([&] {
        ExitWhenDone done{app};
        XReader x(display.view());
        std::optional<::Window> game = x.wait_for_client("game");
        bool game_focused = game && gtk_test::eventually([&] { return x.active_window() == game; });
        EXPECT_TRUE(game_focused) << "the stand-in game never got the focus";
        if (!game_focused) return;
        ::Window game_frame = x.frame(*game);
        auto focus_stays_with_game = [&](const std::string& after) {
          EXPECT_TRUE(x.settle(*game));
          EXPECT_EQ(x.active_window(), game) << "active window changed after " << after;
          EXPECT_EQ(x.frame(x.input_focus()), game_frame) << "keyboard focus moved after " << after;
        };

        std::vector<WindowPtr> windows;
        std::vector<::Window> clients;
        for (const Companion& c : kCompanions) {
          SCOPED_TRACE(c.label);
          Result<WindowPtr> created = app.create_window(companion_config(c));
          ASSERT_TRUE(created.ok()) << created.error();
          WindowPtr w = created.value();
          EXPECT_EQ(x.client(c.title), std::nullopt) << "created hidden";
          // The alert lets clicks through from its creation on, before it is ever shown.
          bool alert = std::string(c.label) == "toast";
          if (alert) {
            EXPECT_TRUE(w->set_ignore_cursor_events(true).ok());
          }
          ASSERT_TRUE(w->show().ok());
          std::optional<::Window> client = x.wait_for_client(c.title);
          ASSERT_TRUE(client.has_value()) << "never shown";
          std::vector<std::string> state = x.atom_names(*client, "_NET_WM_STATE");
          EXPECT_EQ(contains(state, "_NET_WM_STATE_ABOVE"), c.floating);
          EXPECT_EQ(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"), c.floating);
          EXPECT_EQ(contains(state, "_NET_WM_STATE_SKIP_PAGER"), c.floating);
          EXPECT_EQ(x.motif_decorations(*client), std::optional<unsigned long>(0));
          EXPECT_EQ(x.atom_names(*client, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{c.x_type});
          EXPECT_EQ(x.depth(*client), 32);
          EXPECT_EQ(x.rect(*client), rect_of(c.position, c.size));
          EXPECT_EQ(x.input_rectangles(*client) == 0, alert);
          focus_stays_with_game(std::string("showing ") + c.label);
          windows.push_back(w);
          clients.push_back(*client);
        }

        // Unminimising, moving and focusing on purpose still leave the keyboard with the game.
        for (size_t i = 0; i < windows.size(); ++i) {
          SCOPED_TRACE(kCompanions[i].label);
          EXPECT_TRUE(windows[i]->unminimize().ok());
          EXPECT_TRUE(windows[i]->set_position(kCompanions[i].position).ok());
          EXPECT_TRUE(windows[i]->show().ok());
        }
        focus_stays_with_game("unminimise, move and show");
        EXPECT_TRUE(windows[0]->set_focus().ok());
        focus_stays_with_game("asking the alert for the focus");

        // Click-through: the alert takes no pointer input at all, and the pointer over it reaches the game
        // (the window manager copies the shape to its frame in its own time); taking the mouse again (the
        // placement mode) and letting it through once more.
        ::Window alert = clients[0];
        int inside_x = 1200;
        int inside_y = 60;
        EXPECT_TRUE(gtk_test::eventually([&] { return x.top_level_under(inside_x, inside_y) == game_frame; }))
            << "the pointer does not pass through";
        EXPECT_TRUE(windows[0]->set_ignore_cursor_events(false).ok());
        EXPECT_TRUE(gtk_test::eventually([&] { return x.input_rectangles(alert) > 0; })) << "input shape not restored";
        EXPECT_TRUE(gtk_test::eventually([&] { return x.top_level_under(inside_x, inside_y) == x.frame(alert); }))
            << "the alert does not take the pointer";
        EXPECT_TRUE(windows[0]->set_ignore_cursor_events(true).ok());
        EXPECT_TRUE(gtk_test::eventually([&] { return x.input_rectangles(alert) == 0; })) << "input shape not empty";
        EXPECT_TRUE(gtk_test::eventually([&] { return x.top_level_under(inside_x, inside_y) == game_frame; }))
            << "the pointer does not pass through again";
      });
    };
    gtk_test::run_app(std::move(builder), gtk_test::test_context({game_window()}));
  });
}

// The badge grows upward keeping its bottom edge: one configure for place and size, so no frame ever
// shows the new place with the old size. A hidden window comes back where it was; a new type reaches
// the window manager; coordinates that X cannot carry are clamped or refused, never wrapped.
TEST(CompanionWindows, BoundsChangeInOneStepAndStayInsideTheXRange) {
  in_own_process([] {
    gtk_test::TempHome home;
    gtk_test::PrivateDisplay display;
    std::string failed = start_desktop(display);
    ASSERT_EQ(failed, "");

    platform::Builder builder;
    builder.setup = [&](App& app) -> Result<void> {
      return app.spawn([&] {
        ExitWhenDone done{app};
        XReader x(display.view());
        const Companion& badge = kCompanions[1];
        Result<WindowPtr> created = app.create_window(companion_config(badge));
        ASSERT_TRUE(created.ok()) << created.error();
        WindowPtr w = created.value();
        EXPECT_TRUE(w->show().ok());
        std::optional<::Window> client = x.wait_for_client(badge.title);
        ASSERT_TRUE(client.has_value()) << "badge never shown";
        const XRect before{16, 844, 158, 40};
        const XRect after{16, 824, 300, 60};
        EXPECT_EQ(x.rect(*client), before);

        ::Window frame = x.frame(*client);
        Display* d = display.view();
        // Every place and size the window manager gives the frame until `last` is reached and settled.
        auto frames_until = [&](const XRect& last) {
          EXPECT_TRUE(gtk_test::eventually([&] { return x.rect(*client) == last; })) << x.rect(*client);
          EXPECT_TRUE(x.settle(*client));
          std::vector<XRect> seen;
          while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ConfigureNotify && e.xconfigure.window == frame) {
              seen.push_back(XRect{e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height});
            }
          }
          return seen;
        };
        XSelectInput(d, frame, StructureNotifyMask);
        XSync(d, False);
        EXPECT_TRUE(w->set_bounds(LogicalPosition{16, 824}, LogicalSize{300, 60}).ok());
        std::vector<XRect> seen = frames_until(after);
        EXPECT_FALSE(seen.empty());
        for (const XRect& r : seen) {
          EXPECT_TRUE(r == before || r == after) << "an in-between frame " << r << " of " << testing::PrintToString(seen);
        }
        // Two changes in a row, the second before the first has arrived: the bottom edge never moves.
        const XRect middle{16, 804, 300, 80};
        const XRect last{16, 784, 320, 100};
        EXPECT_TRUE(w->set_bounds(LogicalPosition{16, 804}, LogicalSize{300, 80}).ok());
        EXPECT_TRUE(w->set_bounds(LogicalPosition{16, 784}, LogicalSize{320, 100}).ok());
        seen = frames_until(last);
        for (const XRect& r : seen) {
          EXPECT_TRUE(r == after || r == middle || r == last) << "an in-between frame " << r << " of "
                                                              << testing::PrintToString(seen);
        }
        XSelectInput(d, frame, NoEventMask);
        const XRect& after_all = last;

        // Hidden and shown again (the overlay closed by the user, say): the same place and size.
        EXPECT_TRUE(w->hide().ok());
        EXPECT_TRUE(gtk_test::eventually([&] { return !x.viewable(*client); }));
        EXPECT_TRUE(w->show().ok());
        EXPECT_TRUE(gtk_test::eventually([&] { return x.viewable(*client); }));
        EXPECT_EQ(x.rect(*client), after_all);

        // A shown window changes its type (the overlay going to companion mode) and keeps its place.
        EXPECT_TRUE(w->set_type_hint(WindowType::Normal).ok());
        EXPECT_TRUE(gtk_test::eventually([&] {
          return x.viewable(*client) &&
                 x.atom_names(*client, "_NET_WM_WINDOW_TYPE") == std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NORMAL"};
        }));
        EXPECT_EQ(x.rect(*client), after_all);

        // What X cannot carry: x 66036 would wrap to 500, on screen; clamped it lies far off to the right,
        // where the window manager keeps only a strip of the window visible.
        EXPECT_TRUE(w->set_position(LogicalPosition{66036, -1e300}).ok());
        EXPECT_TRUE(gtk_test::eventually([&] { return x.rect(*client).x != after_all.x; }));
        XRect far = x.rect(*client);
        EXPECT_GT(far.x, kScreenWidth - far.width) << far;
        EXPECT_LT(far.y, 0) << far;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        struct Refused {
          LogicalPosition position;
          LogicalSize size;
          const char* error;
        };
        const Refused refused[] = {
            {{nan, 10}, {300, 60}, "invalid window position"},
            {{10, 10}, {nan, 60}, "invalid window size"},
            {{10, 10}, {300, -inf}, "invalid window size"},
            {{10, 10}, {0, 60}, "invalid window size"},
        };
        for (const Refused& r : refused) {
          Result<void> answer = w->set_bounds(r.position, r.size);
          EXPECT_FALSE(answer.ok());
          if (!answer.ok()) {
            EXPECT_EQ(answer.error(), r.error);
          }
        }
        Result<void> no_place = w->set_position(LogicalPosition{10, nan});
        EXPECT_FALSE(no_place.ok());
        EXPECT_TRUE(w->set_bounds(LogicalPosition{-inf, inf}, LogicalSize{158, 40}).ok());
        EXPECT_TRUE(gtk_test::eventually([&] { return x.rect(*client).width == 158; })) << x.rect(*client);
        XRect clamped = x.rect(*client);
        EXPECT_LT(clamped.x, 0) << clamped;
        EXPECT_GT(clamped.y, kScreenHeight - clamped.height) << clamped;
      });
    };
    gtk_test::run_app(std::move(builder), gtk_test::test_context({}));
  });
}

// A transparent window is drawn over clear pixels: what its page paints is opaque, everything else
// keeps alpha 0, for a compositor to show what lies below.
TEST(CompanionWindows, TransparentWindowKeepsClearPixelsAroundItsPage) {
  in_own_process([] {
    gtk_test::TempHome home;
    gtk_test::PrivateDisplay display;
    ASSERT_EQ(display.start_xvfb(kScreenWidth, kScreenHeight), "");
    platform::Builder builder;
    builder.command_handler = [](App&, const platform::CommandCall& call) -> std::optional<Result<std::string>> {
      if (call.name != "report") return std::nullopt;
      return Result<std::string>("null");
    };
    builder.setup = [&](App& app) -> Result<void> {
      return app.spawn([&] {
        ExitWhenDone done{app};
        XReader x(display.view());
        WindowConfig clear = companion_config(kCompanions[0]);
        clear.label = "clear";
        clear.title = "clear";
        clear.url = "companion.html";
        ASSERT_TRUE(app.create_window(clear).ok());
        ASSERT_TRUE(app.get_window("clear")->show().ok());
        std::optional<::Window> w;
        ASSERT_TRUE(gtk_test::eventually([&] {
          w = x.top_level("clear");
          return w && x.viewable(*w);
        }));
        EXPECT_EQ(x.depth(*w), 32);
        // The page's red square at the top-left corner, opaque, once the page has painted.
        constexpr unsigned long kOpaqueRed = 0xffff0000;
        EXPECT_TRUE(gtk_test::eventually([&] { return x.pixel(*w, 5, 5) == kOpaqueRed; }))
            << std::hex << x.pixel(*w, 5, 5);
        EXPECT_EQ(x.pixel(*w, 200, 60) >> 24, 0u) << std::hex << x.pixel(*w, 200, 60);
      });
    };
    gtk_test::run_app(std::move(builder), gtk_test::test_context({}));
  });
}

// Pages ask whether a compositor runs, and hear when one starts: without one a transparent window
// shows black, so they draw opaque.
TEST(CompanionWindows, PagesLearnWhetherACompositorRuns) {
  in_own_process([] {
    gtk_test::TempHome home;
    gtk_test::PrivateDisplay display;
    ASSERT_EQ(display.start_xvfb(kScreenWidth, kScreenHeight), "");
    std::vector<nlohmann::json> reports;
    ::Window owner = None;

    platform::Builder builder;
    builder.command_handler = [&](App& app, const platform::CommandCall& call)
        -> std::optional<Result<std::string>> {
      if (call.name != "report") return std::nullopt;
      reports.push_back(call.args);
      if (call.args.contains("initial")) {
        // Taking the compositing manager's selection is what a compositor does when it starts.
        EXPECT_TRUE(app.spawn([&] {
                         Display* d = display.view();
                         XReader x(d);
                         owner = XCreateSimpleWindow(d, x.root(), 0, 0, 1, 1, 0, 0, 0);
                         XSetSelectionOwner(d, x.atom("_NET_WM_CM_S0"), owner, CurrentTime);
                         XSync(d, False);
                       })
                        .ok());
      } else if (call.args.contains("changed")) {
        app.exit(0);
      }
      return Result<std::string>("null");
    };
    platform::WindowConfig page = gtk_test::page_window("main", "companion.html");
    page.transparent = true;
    EXPECT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({page})), 0);
    EXPECT_EQ(reports, (std::vector<nlohmann::json>{{{"initial", false}}, {{"changed", true}, {"now", true}}}));
  });
}

// A window manager that keeps bands free of windows (openbox's margins, as a panel's strut would):
// the monitor answers the work area left between them, to the program and to a page, beside its whole
// area.
TEST(CompanionWindows, MonitorsAnswerTheWorkAreaPanelsLeave) {
  in_own_process([] {
    gtk_test::TempHome home;
    gtk_test::PrivateDisplay display;
    ASSERT_EQ(display.start_xvfb(kScreenWidth, kScreenHeight), "");
    ASSERT_EQ(display.start_openbox("<margins><top>24</top><bottom>60</bottom><left>0</left><right>40</right></margins>"),
              "");
    const nlohmann::json whole = {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1440}, {"height", 900}}}};
    const nlohmann::json work = {{"position", {{"x", 0}, {"y", 24}}}, {"size", {{"width", 1400}, {"height", 816}}}};
    std::optional<platform::Monitor> primary;
    nlohmann::json report;

    platform::Builder builder;
    builder.command_handler = [&](App& app, const platform::CommandCall& call) -> std::optional<Result<std::string>> {
      if (call.name != "report") return std::nullopt;
      report = call.args;
      Result<std::optional<platform::Monitor>> answer = app.primary_monitor();
      if (answer.ok()) primary = answer.value();
      app.exit(0);
      return Result<std::string>("null");
    };
    EXPECT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "monitor.html")})), 0);

    ASSERT_TRUE(primary.has_value());
    EXPECT_EQ(primary->position, (platform::PhysicalPosition{0, 0}));
    EXPECT_EQ(primary->size, (platform::PhysicalSize{1440, 900}));
    EXPECT_EQ(primary->work_area, (platform::PhysicalRect{{0, 24}, {1400, 816}}));
    for (const char* which : {"current", "primary"}) {
      const nlohmann::json& m = report[which];
      EXPECT_EQ((nlohmann::json{{"position", m["position"]}, {"size", m["size"]}}), whole) << which << ": " << m;
      EXPECT_EQ(m["workArea"], work) << which << ": " << m;
    }
  });
}

// Two monitors side by side, the primary on the right, as RandR outputs of the dummy video driver:
// both are listed with their geometry and the primary is named; an output switched off is gone.
TEST(CompanionWindows, MonitorsFollowTheRandROutputs) {
  int status = in_own_process([] {
    gtk_test::TempHome home;
    gtk_test::PrivateDisplay display;
    std::string failed = display.start_xorg_dummy();
    const char* ci = std::getenv("CI");
    bool in_ci = ci != nullptr && std::string(ci) == "true";
    if (!failed.empty() && !in_ci) _exit(kSkipped);
    ASSERT_EQ(failed, "");
    const std::string mode = "1440x900_test";
    std::vector<std::vector<std::string>> setup = {
        {"xrandr", "--newmode", mode, "106.50", "1440", "1528", "1672", "1904", "900", "903", "909", "934", "-hsync",
         "+vsync"},
        {"xrandr", "--addmode", "DUMMY0", mode},
        {"xrandr", "--addmode", "DUMMY1", mode},
        {"xrandr", "--output", "DUMMY0", "--mode", mode, "--pos", "0x0", "--output", "DUMMY1", "--mode", mode, "--pos",
         "1440x0", "--primary"},
        // A full query probes the outputs: the driver reports DUMMY1 connected only from then on, as a
        // monitor plugged in is (GTK reads the outputs without probing).
        {"xrandr", "--query"},
    };
    for (const auto& words : setup) ASSERT_EQ(display.run(words), 0) << display.last_command_output();

    struct Area {
      int x, y;
      unsigned width, height;
      bool operator==(const Area&) const = default;
      bool operator<(const Area& o) const { return x < o.x; }
    };
    auto area = [](const platform::Monitor& m) {
      return Area{m.position.x, m.position.y, m.size.width, m.size.height};
    };
    auto areas = [&](const std::vector<platform::Monitor>& monitors) {
      std::vector<Area> out;
      for (const auto& m : monitors) out.push_back(area(m));
      std::sort(out.begin(), out.end());
      return out;
    };
    const Area left{0, 0, 1440, 900};
    const Area right{1440, 0, 1440, 900};

    platform::Builder builder;
    builder.setup = [&](App& app) -> Result<void> {
      return app.spawn([&] {
        ExitWhenDone done{app};
        Result<std::vector<platform::Monitor>> both = app.available_monitors();
        Result<std::optional<platform::Monitor>> primary = app.primary_monitor();
        EXPECT_TRUE(both.ok() && primary.ok());
        if (both.ok()) {
          EXPECT_EQ(areas(both.value()), (std::vector<Area>{left, right}));
        }
        if (primary.ok() && primary.value()) {
          EXPECT_EQ(area(*primary.value()), right);
          EXPECT_EQ(primary.value()->name, "DUMMY1");
          EXPECT_EQ(primary.value()->scale_factor, 1.0);
        } else {
          ADD_FAILURE() << "no primary monitor";
        }

        EXPECT_EQ(display.run({"xrandr", "--output", "DUMMY0", "--off"}), 0) << display.last_command_output();
        bool gone = gtk_test::eventually([&] {
          Result<std::vector<platform::Monitor>> now = app.available_monitors();
          return now.ok() && now.value().size() == 1;
        });
        EXPECT_TRUE(gone) << "the switched-off output is still listed";
        // xrandr then moves the desktop's origin to the remaining output's corner.
        const Area moved{0, 0, 1440, 900};
        Result<std::vector<platform::Monitor>> one = app.available_monitors();
        if (one.ok() && one.value().size() == 1) {
          EXPECT_EQ(one.value()[0].name, "DUMMY1");
          EXPECT_EQ(area(one.value()[0]), moved);
        }
        Result<std::optional<platform::Monitor>> still = app.primary_monitor();
        EXPECT_TRUE(still.ok() && still.value() && still.value()->name == "DUMMY1" && area(*still.value()) == moved);
      });
    };
    gtk_test::run_app(std::move(builder), gtk_test::test_context({}));
  });
  // Outside CI, a machine that cannot run Xorg (no root, no dummy driver) skips; under CI it must run.
  if (status == kSkipped) GTEST_SKIP() << "Xorg with the dummy video driver cannot start here";
}

}  // namespace
