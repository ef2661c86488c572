/*
 * Assembles the configuration on a thread of its own, passes it with the builder to the backend's
 * loop, and supplies the callbacks that loop uses. `run` makes the builder, then the context, and
 * leaves with 101 before the loop when the context failed. start_tracking loads the stored
 * switches ahead of the tracker and of setup, which reads overlay::ENABLED for the tray's check
 * mark. SHOW_MAIN_WHEN_MADE carries a show request that found no window over to setup.
 */
#include "shell/startup.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/toast.h"
#include "companion/window_helpers.h"
#include "platform/diagnostics.h"
#include "shell/command_table.h"
#include "shell/config.h"
#include "shell/deeplink.h"
#include "shell/game_watcher.h"
#include "shell/main_window.h"
#include "shell/switches.h"
#include "shell/tray.h"
#include "tracker/notify_switch.h"
#include "tracker/tracker_shared.h"
#include "tracker/tracker_thread.h"

namespace shell {
namespace {

// Lives on the stack of assemble_context, which joins the thread before reading the results, so no
// lock is needed. An empty `context` means failure, and `failure` then holds its text.
struct ContextJob {
  const ContextFactory* make;
  std::optional<platform::Context> context;
  std::string failure;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  pthread_setname_np(pthread_self(), "create-context");
  // An exception leaving a thread's start function would end the process through std::terminate,
  // so it is turned into text for the waiting caller.
  try {
    job->context = (*job->make)();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

platform::Result<platform::Context> assemble_context(const ContextFactory& make_context) {
  ContextFactory fallback = [] { return build_context(nullptr, 0); };
  // `make` points at the caller's factory or, when that is empty, at the local fallback. Both
  // outlive the thread because of the join below.
  ContextJob job{make_context ? &make_context : &fallback, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // pthread calls return their error number instead of setting errno, so `rc` carries the first
  // failure to strerror. A refused stack size skips pthread_create.
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    platform::panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  }
  pthread_join(thread, nullptr);
  // The missing context decides, not the text, so an exception with an empty message still counts
  // as a failure.
  if (!job.context) return platform::make_error(job.failure);
  return std::move(*job.context);
}

void on_second_launch(platform::App& app, const std::vector<std::string>& args, const std::string&) {
  show_main_window(app);
  deeplink::handle_argv(app, args);
}

void on_open_urls(platform::App& app, const std::vector<std::string>& urls) {
  for (const auto& url : urls) deeplink::handle_url(app, url);
}

platform::Builder make_builder() {
  platform::Builder b;
  b.plugins.push_back(platform::SingleInstancePlugin{on_second_launch});
  b.plugins.push_back(platform::OpenerPlugin{});
  b.plugins.push_back(platform::HttpPlugin{});
  b.plugins.push_back(platform::StorePlugin{});
  b.manage(std::make_shared<tracker::TrackerShared>());
  b.command_handler = handle_command;
  b.before_windows = start_tracking;
  b.setup = setup;
  b.window_event_handler = on_window_event;
  return b;
}

void start_tracking(platform::App& app) {
  companion::MAIN_THREAD.set_if_unset(std::this_thread::get_id());
  // The switches are loaded before the tracker starts, so it sees the stored values at once (the
  // game-process watcher, started by setup, too).
  overlay::load_enabled(app);
  overlay::load_post_match(app);
  overlay::load_window_mode(app);
  toast::load_enabled(app);
  presence::load_enabled(app);
  tracker::load_notify_match_end(app);

  tracker::start(app);
}

platform::Result<void> setup(platform::App& app) {
  companion::MAIN_THREAD.set_if_unset(std::this_thread::get_id());
  const platform::Context& ctx = app.context();

  // A plugin that cannot be added ends the setup at once with its error, before the watcher and
  // the tray are started.
  if (auto r = app.add_plugin(platform::UpdaterPlugin{ctx.updater_endpoints, ctx.updater_pubkey}); !r) return r;
  if (auto r = app.add_plugin(platform::ProcessPlugin{}); !r) return r;
  if (auto r = app.add_plugin(platform::AutostartPlugin{{kHiddenArg}}); !r) return r;
  // The companion windows never get stored state; "main" exists already, so it is adopted at once.
  if (auto r = app.add_plugin(platform::WindowStatePlugin{
          kWindowStateFlags, {"overlay", "presence", "presence-menu", "toast"}, {kMainLabel}});
      !r) {
    return r;
  }

  // "main" was made unmapped; a start in the tray leaves it so, any other start shows it now, after the
  // window-state plugin put it where it was left. A launch that asked for it while the program was
  // starting gets it shown as a second launch does.
  const auto& args = app.args();
  const bool hidden = std::find(args.begin(), args.end(), kHiddenArg) != args.end();
  // The wish is read and cleared in one step, so it is used once. It outranks the hidden argument:
  // with both present, the window is shown, focused and put back to fullscreen if wanted.
  if (SHOW_MAIN_WHEN_MADE.exchange(false)) {
    show_main_window(app);
  } else if (!hidden) {
    if (auto main = app.get_window(kMainLabel)) (void)main->show();
  }

  if (auto r = app.add_plugin(platform::DeepLinkPlugin{ctx.deep_link_schemes, on_open_urls}); !r) return r;

  arena::start(app);

  const bool overlay_on = overlay::ENABLED;
  // An image without pixels panics here, while a tray that cannot be created returns its error to
  // the caller.
  if (ctx.default_window_icon.pixels.empty()) {
    platform::panic(
        "the application icon is missing: the configuration has no default window icon (shell::app_icon "
        "draws it; rebuild with `cmake --build`)");
  }
  if (auto r = app.create_tray(tray_config(ctx.default_window_icon, overlay_on)); !r) return r;
  return platform::ok();
}

int run(platform::Backend& backend, ContextFactory make_context) {
  platform::Builder builder = make_builder();
  auto context = assemble_context(make_context);
  // This failure becomes an ordinary exit status, the same 101 that main gives for a panic; a loop
  // that fails panics instead.
  if (!context.ok()) {
    platform::diag("thread 'create-context' panicked: creating the generated context failed fatally: " +
                   context.error());
    return 101;
  }
  auto status = backend.run(std::move(builder), std::move(*context));
  if (!status.ok()) platform::panic("error while running Marrowlight: " + status.error());
  return *status;
}

}  // namespace shell
