#include "shell/main_window.h"

#include <filesystem>
#include <fstream>

#include "companion/toast.h"
#include "platform/atomic_file.h"
#include "platform/diagnostics.h"
#include "shell/config.h"
#include "shell/switches.h"
#include "shell/tray.h"

namespace shell {
namespace {

bool reports_fullscreen(platform::Window& window) {
  auto fs = window.is_fullscreen();
  return fs.ok() && *fs;
}

// Re-enters fullscreen a few times: the desktop may refuse it while the window is still being mapped.
void restore_fullscreen(platform::App& app, const platform::WindowPtr& window) {
  platform::Clock& clock = app.clock();
  clock.sleep_for(kRestoreFirstWait);
  if (!WANT_FULLSCREEN) return;
  (void)window->set_fullscreen(true);
  if (reports_fullscreen(*window)) return;
  clock.sleep_for(kRestoreSecondWait);
  if (!WANT_FULLSCREEN) return;
  (void)window->set_fullscreen(true);
  if (reports_fullscreen(*window)) return;
  clock.sleep_for(kRestoreThirdWait);
  if (!WANT_FULLSCREEN) return;
  (void)window->set_fullscreen(true);
}

}  // namespace

void show_main_window(platform::App& app) {
  platform::WindowPtr main = app.get_window(kMainLabel);
  if (!main) {
    // A second launch can arrive while the program is still starting. The wish is noted first and the
    // window looked for again, so either the setup step sees the wish or this call sees the window.
    SHOW_MAIN_WHEN_MADE = true;
    main = app.get_window(kMainLabel);
    if (!main) return;
  }
  const bool wish = WANT_FULLSCREEN;
  (void)main->unminimize();
  if (wish) (void)main->set_fullscreen(true);
  (void)main->show();
  (void)main->set_focus();
  if (wish && WANT_FULLSCREEN) {
    (void)main->set_fullscreen(true);
    if (!reports_fullscreen(*main)) {
      auto started = app.spawn([&app, main] { restore_fullscreen(app, main); });
      if (!started.ok()) platform::panic("failed to spawn thread");
    }
  }
  (void)app.emit(kMainShownEvent, "null");
}

void hide_to_tray(platform::Window& window) {
  auto fs = window.is_fullscreen();
  if (fs.ok() && *fs) WANT_FULLSCREEN = true;
  (void)window.set_fullscreen(false);
  (void)window.hide();
}

void notify_tray_hint_once(platform::App& app) {
  auto dir = app.app_data_dir();
  if (!dir.ok()) return;
  const std::filesystem::path marker = *dir / kTrayHintFile;
  std::error_code ec;
  if (std::filesystem::exists(marker, ec)) return;
  // The marker is written before the alert so the hint shows at most once even if the alert fails.
  (void)platform::create_private_dirs(*dir);
  (void)platform::write_file_atomic(marker, "1");
  // In the words the pages gave, so the hint speaks the language the window that was closed spoke.
  const TrayTexts texts = tray_texts();
  auto started = app.spawn([&app, title = texts.hint_title, body = texts.hint_body] {
    toast::show_toast(app, title, body);
  });
  if (!started.ok()) platform::panic("failed to spawn thread");
}

void on_window_event(platform::App& app, platform::Window& window, platform::WindowEvent& event) {
  if (window.label() != kMainLabel) return;
  switch (event.kind) {
    case platform::WindowEvent::Kind::Resized: {
      // A minimised main window does not wait in the task bar: it goes to the tray instead.
      auto minimized = window.is_minimized();
      if (minimized.ok() && *minimized) {
        (void)window.unminimize();
        hide_to_tray(window);
      }
      break;
    }
    case platform::WindowEvent::Kind::CloseRequested:
      if (QUITTING) break;
      hide_to_tray(window);
      notify_tray_hint_once(app);
      event.prevent_close();
      break;
    default:
      break;
  }
}

platform::Result<void> main_window_hide_to_tray(platform::App& app) {
  platform::WindowPtr main = app.get_window(kMainLabel);
  if (!main) return platform::make_error(kMainWindowMissing);
  hide_to_tray(*main);
  notify_tray_hint_once(app);
  return platform::ok();
}

platform::Result<void> main_window_set_fullscreen(platform::App& app, bool on) {
  WANT_FULLSCREEN = on;
  platform::WindowPtr main = app.get_window(kMainLabel);
  if (!main) return platform::make_error(kMainWindowMissing);
  return main->set_fullscreen(on);
}

}  // namespace shell
