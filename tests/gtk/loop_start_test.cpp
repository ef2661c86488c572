// What happens around the loop's start: the early start runs before any window is built while what it
// sends the loop arrives after the windows exist, a failing setup ends the run with its panic, and the
// links that started this launch reach the deep-link listener on the loop thread once setup has returned.
// The display opens without GDK's GL, and the switch for that is not left for the processes started
// later; a GL mode the user chose stays theirs.

#include <gtk/gtk.h>

#include "gtk/desktop_fixture.h"

namespace {

using platform::App;
using platform::Result;

std::unique_ptr<platform::Backend> backend_with_args(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return platform::gtk::make_backend(static_cast<int>(args.size()), argv.data());
}

TEST(LoopStart, TheEarlyStartRunsBeforeTheWindowsAndItsTasksAfterThem) {
  gtk_test::TempHome home;
  bool early_on_loop_thread = false;
  bool main_before = true;
  bool setup_done = false;
  bool main_for_task = false;
  bool setup_before_task = false;
  platform::Builder builder;
  builder.before_windows = [&](App& app) {
    early_on_loop_thread = app.is_loop_thread();
    main_before = app.get_window("main") != nullptr;
    // As the tracker's first status is: sent before the windows exist, delivered after them.
    (void)app.post([&] {
      main_for_task = app.get_window("main") != nullptr;
      setup_before_task = setup_done;
      app.exit(0);
    });
  };
  builder.setup = [&](App&) -> Result<void> {
    setup_done = true;
    return platform::ok();
  };
  auto backend = backend_with_args({"marrowlight"});
  Result<int> status =
      backend->run(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "index.html")}));
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(early_on_loop_thread);
  EXPECT_FALSE(main_before);
  EXPECT_TRUE(main_for_task);
  EXPECT_TRUE(setup_before_task);
}

TEST(LoopStart, TheDisplayOpensWithoutGdkGlAndLeavesTheEnvironmentAsItWas) {
  struct Case {
    const char* before;  // GDK_GL when the program starts (null: unset)
  };
  for (const Case c : {Case{nullptr}, Case{"always"}}) {
    gtk_test::TempHome home;
    if (c.before != nullptr) {
      setenv("GDK_GL", c.before, 1);
    } else {
      unsetenv("GDK_GL");
    }
    std::optional<std::string> seen = "not run";
    bool gl_refused = false;  // GDK would not make a GL context for a window
    platform::Builder builder;
    builder.before_windows = [&](App& app) {
      const char* now = std::getenv("GDK_GL");
      seen = now != nullptr ? std::optional<std::string>(now) : std::nullopt;
      (void)app.post([&app, &gl_refused] {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_realize(window);
        GError* error = nullptr;
        GdkGLContext* gl = gdk_window_create_gl_context(gtk_widget_get_window(window), &error);
        gl_refused = gl == nullptr;
        if (gl != nullptr) g_object_unref(gl);
        if (error != nullptr) g_error_free(error);
        gtk_widget_destroy(window);
        app.exit(0);
      });
    };
    auto backend = backend_with_args({"marrowlight"});
    Result<int> status =
        backend->run(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "index.html")}));
    unsetenv("GDK_GL");
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_EQ(seen, c.before != nullptr ? std::optional<std::string>(c.before) : std::nullopt);
    if (c.before == nullptr) {
      EXPECT_TRUE(gl_refused);
    }
  }
}

TEST(LoopStart, FailingSetupEndsTheRunWithItsPanic) {
  gtk_test::TempHome home;
  platform::Builder builder;
  builder.setup = [](App&) -> Result<void> { return platform::make_error("no icon"); };
  auto backend = backend_with_args({"marrowlight"});
  try {
    (void)backend->run(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "index.html")}));
    ADD_FAILURE() << "run returned";
  } catch (const platform::Panic& p) {
    EXPECT_STREQ(p.what(), "Failed to setup app: no icon");
  }
}

// A Panic in a task, or an exit, ends the loop there: tasks queued behind it never run, and a thread
// waiting on one of them is told the loop has ended.
TEST(LoopStart, NothingRunsAfterAPanicOrAnExit) {
  for (bool by_panic : {true, false}) {
    gtk_test::TempHome home;
    bool later_ran = false;
    platform::Builder builder;
    builder.setup = [&](App& app) -> Result<void> {
      Result<void> first = app.post([&app, by_panic] {
        if (by_panic) platform::panic("broken invariant");
        app.exit(3);
      });
      if (!first) return first;
      return app.post([&] { later_ran = true; });
    };
    auto backend = backend_with_args({"marrowlight"});
    try {
      Result<int> status = backend->run(std::move(builder), gtk_test::test_context({}));
      EXPECT_FALSE(by_panic) << "run returned";
      EXPECT_EQ(status.ok() ? status.value() : -1, 3);
    } catch (const platform::Panic& p) {
      EXPECT_TRUE(by_panic);
      EXPECT_STREQ(p.what(), "broken invariant");
    }
    EXPECT_FALSE(later_ran) << (by_panic ? "after a panic" : "after an exit");
  }
}

TEST(LoopStart, LaunchLinksReachTheDeepLinkListener) {
  gtk_test::TempHome home;
  std::vector<std::string> opened;
  bool setup_done = false;
  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    platform::DeepLinkPlugin links;
    links.schemes = {"mlg"};
    links.on_open_urls = [&](App& a, const std::vector<std::string>& urls) {
      EXPECT_TRUE(a.is_loop_thread());
      EXPECT_TRUE(setup_done);
      opened = urls;
      a.exit(0);
    };
    Result<void> added = app.add_plugin(links);
    setup_done = true;
    return added;
  };
  auto backend = backend_with_args({"mlg://not-the-program-path", "--hidden", "mlg://auth?code=1", "https://x", "mlgx://y"});
  Result<int> status = backend->run(std::move(builder), gtk_test::test_context({}));
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value(), 0);
  EXPECT_EQ(opened, std::vector<std::string>{"mlg://auth?code=1"});
}

}  // namespace
