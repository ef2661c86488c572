// Window requests and queries made from a program thread are carried to the loop and answered; a
// destroyed window and an ended loop answer every call with an error at once.

#include <condition_variable>
#include <mutex>

#include "gtk/desktop_fixture.h"

namespace {

using platform::App;
using platform::LogicalSize;
using platform::PhysicalSize;
using platform::Result;
using platform::WindowPtr;

// A thread started from setup drives a hidden window through its whole life and writes each
// outcome to a log, which is compared in full once the run has ended. The thread calls exit only
// after its last log entry, so the log is complete by then. A handle to another window is kept
// beyond the run to check what calls answer once no loop is left.
TEST(WindowRequests, ProgramThreadDrivesAWindowThroughTheLoop) {
  gtk_test::TempHome home;
  std::vector<std::string> log;
  WindowPtr kept;
  // The position of an entry matters as much as its text, since the whole vector is compared.
  // Calls that pass a fixed true carry their result in the text instead, as in "visible=no ok".
  auto note = [&](const std::string& what, bool ok) { log.push_back(what + (ok ? " ok" : " failed")); };

  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    // Setup returns as soon as the thread is started, which leaves the loop free to serve the
    // requests made below.
    return app.spawn([&] {
      EXPECT_FALSE(app.is_loop_thread());
      platform::WindowConfig config = gtk_test::page_window("companion", "index.html");
      config.visible = false;
      config.focused = false;
      config.skip_taskbar = true;
      config.always_on_top = true;
      config.decorations = false;
      Result<WindowPtr> created = app.create_window(config);
      note("create", created.ok());
      // Without a window the remaining steps mean nothing. The exit is still needed, or the run
      // would go on with nobody to end it; status 1 then fails the comparison with 7.
      if (!created) {
        log.push_back(created.error());
        app.exit(1);
        return;
      }
      WindowPtr w = created.value();
      // The label is still taken, so the second request has to be refused: the expected entry is
      // "create again failed".
      note("create again", app.create_window(config).ok());
      note("found", app.get_window("companion") == w);
      note(std::string("visible=") + (w->is_visible().value() ? "yes" : "no"), true);
      note("show", w->show().ok());
      note(std::string("visible=") + (w->is_visible().value() ? "yes" : "no"), true);
      note("inner size 640x480", w->inner_size().value() == PhysicalSize{640, 480});
      note("scale 1", w->scale_factor().value() == 1.0);
      note("click-through", w->set_ignore_cursor_events(true).ok());
      note("size limits", w->set_min_inner_size(LogicalSize{100, 100}).ok() && w->set_max_inner_size(std::nullopt).ok());
      auto monitors = app.available_monitors();
      auto primary = app.primary_monitor();
      bool primary_listed = false;
      // The primary monitor may be absent even when the query succeeds, so it is tested before it
      // is dereferenced.
      for (const auto& m : monitors.value()) primary_listed = primary_listed || (primary.value() && m == *primary.value());
      note("primary among monitors", monitors.ok() && !monitors.value().empty() && primary_listed);
      note("current monitor", w->current_monitor().ok() && w->current_monitor().value().has_value());
      // The result is negated: "ok" in this entry means that the width of 0 was rejected.
      note("zero size refused", !w->set_inner_size(LogicalSize{0, 10}).ok());
      note("destroy", w->destroy().ok());
      note("gone", app.get_window("companion") == nullptr);
      Result<void> after = w->show();
      // The error text itself goes into the log, so the test fixes its wording and not just the
      // failure.
      note("show after destroy: " + (after.ok() ? std::string("ok") : after.error()), true);
      kept = app.get_window("main");
      // Status 7 can be confused neither with a plain exit of 0 nor with the 1 of the failed
      // creation above.
      app.exit(7);
    }, platform::ThreadOptions{"window-driver", 0});
  };

  char arg0[] = "marrowlight";
  char* argv[] = {arg0, nullptr};
  auto backend = platform::gtk::make_backend(1, argv);
  Result<int> status =
      backend->run(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "index.html")}));
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), 7);

  EXPECT_EQ(log, (std::vector<std::string>{
                     "create ok", "create again failed", "found ok", "visible=no ok", "show ok", "visible=yes ok",
                     "inner size 640x480 ok", "scale 1 ok", "click-through ok", "size limits ok",
                     "primary among monitors ok", "current monitor ok", "zero size refused ok", "destroy ok",
                     "gone ok", "show after destroy: window destroyed ok"}));
  ASSERT_NE(kept, nullptr);
  // The handle outlives the loop, so the call must come back with an error instead of waiting for
  // an answer. The query below likewise reports an error, not a plain "not visible".
  Result<void> late = kept->show();
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "the event loop has ended");
  EXPECT_FALSE(kept->is_visible().ok());
}

// A destroyed window answers at once: a program thread gets its error even while the loop thread is
// busy waiting for that very thread.
TEST(WindowRequests, DestroyedWindowFailsWithoutTheLoop) {
  gtk_test::TempHome home;
  std::string answer;
  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    Result<WindowPtr> created = app.create_window(gtk_test::page_window("gone", "index.html"));
    if (!created) return platform::make_error(created.error());
    WindowPtr w = created.value();
    // Destroying comes before the thread starts, so its show() is certain to meet a window that is
    // already gone.
    if (Result<void> destroyed = w->destroy(); !destroyed) return destroyed;
    std::mutex mutex;
    std::condition_variable cv;
    bool answered = false;
    Result<void> spawned = app.spawn([&] {
      Result<void> shown = w->show();
      // Notifying under the lock keeps the waiter from returning, and so from destroying these
      // local variables, before the notification is done.
      std::lock_guard<std::mutex> lock(mutex);
      answer = shown.ok() ? "ok" : shown.error();
      answered = true;
      cv.notify_all();
    });
    // No thread would ever set the flag after a failed spawn, so returning here avoids an endless
    // wait.
    if (!spawned) return spawned;
    std::unique_lock<std::mutex> lock(mutex);
    // This blocks the loop thread on purpose. If show() needed the loop, each thread would wait
    // for the other and the test would hang. The predicate also covers an answer that arrives
    // before the wait begins.
    cv.wait(lock, [&] { return answered; });
    app.exit(0);
    return platform::ok();
  };
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({})), 0);
  EXPECT_EQ(answer, "window destroyed");
}

// The window-event handler may destroy the window the event is about, holding no handle of its own.
TEST(WindowRequests, HandlerDestroysTheWindowOfItsEvent) {
  gtk_test::TempHome home;
  std::vector<std::string> seen;
  platform::Builder builder;
  builder.window_event_handler = [&](App& app, platform::Window& w, platform::WindowEvent& e) {
    if (w.label() != "doomed") return;
    using Kind = platform::WindowEvent::Kind;
    if (e.kind == Kind::Destroyed) {
      seen.push_back("destroyed");
      // By the time the Destroyed event is delivered, the label must no longer lead to a window.
      bool label_free = app.get_window("doomed") == nullptr;
      seen.push_back(label_free ? "label free" : "label taken");
      app.exit(0);
      return;
    }
    // Either kind of event may come first or repeat; the lookup stops a second attempt once the
    // label is gone, so "destroying" is expected exactly once.
    if ((e.kind == Kind::Resized || e.kind == Kind::Focused) && app.get_window("doomed") != nullptr) {
      seen.push_back("destroying");
      // The handle from the lookup is a temporary that ends with this condition, while the
      // caller's references to the window and event are still in scope.
      if (!app.get_window("doomed")->destroy().ok()) seen.push_back("destroy failed");
    }
  };
  builder.setup = [&](App& app) -> Result<void> {
    Result<WindowPtr> created = app.create_window(gtk_test::page_window("doomed", "index.html"));
    if (!created) return platform::make_error(created.error());
    // Without a window manager only a change of size brings a Resized event.
    return created.value()->set_inner_size(platform::LogicalSize{500, 400});
  };
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({})), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"destroying", "destroyed", "label free"}));
}

// Small companion windows are not resizable: they still take exactly the sizes asked for, smaller
// than the web view's natural size.
TEST(WindowRequests, FixedSizeWindowTakesTheSizesAskedFor) {
  gtk_test::TempHome home;
  std::optional<PhysicalSize> created_size;
  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    return app.spawn([&] {
      platform::WindowConfig config = gtk_test::page_window("badge", "index.html");
      config.inner_size = LogicalSize{158, 40};
      config.resizable = false;
      Result<WindowPtr> w = app.create_window(config);
      if (!w) {
        app.exit(1);
        return;
      }
      // Stored before the resize is requested, and the run ends only on that resize, so the value
      // is in place when the test reads it.
      created_size = w.value()->inner_size().value();
      EXPECT_TRUE(w.value()->set_inner_size(LogicalSize{300, 100}).ok());
    });
  };
  builder.window_event_handler = [&](App& app, platform::Window& w, platform::WindowEvent& e) {
    // Events with other sizes, such as the initial 158x40, are ignored; only the exact new size
    // ends the run with 0.
    if (w.label() == "badge" && e.kind == platform::WindowEvent::Kind::Resized && e.size == PhysicalSize{300, 100}) {
      app.exit(0);
    }
  };
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({})), 0);
  EXPECT_EQ(created_size, (PhysicalSize{158, 40}));
}

}  // namespace
