/*
 * Creates, shows, hides and removes the overlay window as live matches come and go and as the user
 * changes its settings. The window has two modes, a floating overlay and an ordinary companion
 * window, and COMPANION selects between them wherever behaviour differs. Setters update the flag
 * in memory first and then the setting file or the window. Matches arrive through
 * follow_live_match, which decides whether to show, and show_live then builds the window if needed
 * and applies the mode.
 */
#include "companion/overlay.h"

#include <algorithm>
#include <cmath>

#include "companion/monitor_rects.h"
#include "companion/settings_file.h"
#include "companion/window_helpers.h"
#include "companion/window_slot.h"
#include "platform/diagnostics.h"

namespace overlay {

std::atomic<bool> ENABLED{true};
std::atomic<bool> POST_MATCH{true};
std::atomic<bool> COMPANION{false};
std::atomic<bool> CLICK_THROUGH{false};
std::atomic<bool> USER_CLOSED{false};
// A request that ends early, through a build error, the switch being off or a window already gone,
// raises SHOW_REQUESTS but not SHOWS_COMPLETED.
std::atomic<uint32_t> SHOW_REQUESTS{0};
std::atomic<uint32_t> SHOWS_COMPLETED{0};
std::atomic<uint32_t> BUILD_ERRORS{0};
std::mutex LAST_MATCH_MUTEX;
std::string LAST_MATCH;

namespace {

constexpr const char* kUrl = "index.html#/overlay";
constexpr double kDefaultWidth = 360;
constexpr double kMinBarHeight = 32;

double clamp_or(double v, double lo, double hi, double fallback) {
  // NaN must be caught first: it fails every comparison, so max and min would hand it through. An
  // infinite value needs no such care and lands on a limit.
  if (std::isnan(v)) return fallback;
  return std::min(std::max(v, lo), hi);
}

platform::WindowConfig window_config(platform::App& app) {
  const bool companion = COMPANION;
  // In companion mode it is an ordinary window: in the taskbar, not above the others.
  platform::WindowConfig config = companion::floating_window_config(
      kLabel, kUrl, companion ? kCompanionTitle : kOverlayTitle, platform::LogicalSize{kDefaultWidth, kBarHeight},
      companion ? platform::WindowType::Normal : platform::WindowType::Utility);
  config.min_inner_size = platform::LogicalSize{kMinWidth, kMinBarHeight};
  config.max_inner_size = platform::LogicalSize{kMaxWidth, kMaxHeight};
  config.resizable = true;
  config.always_on_top = !companion;
  config.skip_taskbar = !companion;
  if (auto saved = load_geometry(app)) {
    config.inner_size = platform::LogicalSize{saved->width, saved->expanded ? saved->height : kBarHeight};
    auto monitors = monitor_rects(app);
    // Only the bar strip at the top is tested, not the saved height, so a tall window whose bar
    // lies off screen does not count as visible. The saved size is then kept but the position is
    // left unset.
    if (monitors.empty() || on_screen(saved->x, saved->y, saved->width, kBarHeight, monitors, kOverlayThresholds)) {
      config.position = companion::screen_position(saved->x, saved->y);
    }
  }
  return companion::with_main_browser_args(app, std::move(config));
}

// The live match is one the overlay shows.
bool showable(const std::optional<companion::LiveMatch>& live) {
  return live && (live->phase == "playing" || live->phase == "ended");
}

void show_live(platform::App& app) {
  SHOW_REQUESTS += 1;
  auto built = ensure_window(app);
  if (!built.ok()) {
    BUILD_ERRORS += 1;
    platform::diag("[overlay] ensure_window: " + built.error());
    return;
  }
  // Switched off while the window was made: the switch already looked for a window to remove.
  if (!ENABLED) {
    companion::drop_window(app, kLabel);
    return;
  }
  apply_chrome(app);
  platform::WindowPtr window = app.get_window(kLabel);
  // The window is looked up again and may be gone by now, since another call can drop it in
  // between.
  if (!window) return;
  (void)window->show();
  SHOWS_COMPLETED += 1;
  const bool companion = COMPANION;
  if (companion) (void)window->unminimize();
  companion::set_ignore_cursor_events_safe(*window, !companion && CLICK_THROUGH);
}

}  // namespace

std::optional<std::filesystem::path> enabled_path(platform::App& app) {
  return companion::data_file(app, "overlay-enabled");
}
std::optional<std::filesystem::path> post_match_path(platform::App& app) {
  return companion::data_file(app, "overlay-post-match");
}
std::optional<std::filesystem::path> mode_path(platform::App& app) {
  return companion::data_file(app, "overlay-window-mode");
}

void load_enabled(platform::App& app) { ENABLED = companion::read_switch(enabled_path(app)); }

void load_post_match(platform::App& app) { POST_MATCH = companion::read_switch(post_match_path(app)); }

void load_window_mode(platform::App& app) {
  auto path = mode_path(app);
  std::optional<std::string> text = path ? companion::read_text_file(*path) : std::nullopt;
  COMPANION = text && companion::mode_text_is_companion(*text);
}

void set_enabled(platform::App& app, bool on) {
  // The flag goes down before the window is dropped. show_live and prewarm check it again after
  // building, so a window finished too late for the drop below is removed by them.
  ENABLED = on;
  companion::write_switch(enabled_path(app), on);
  if (!on) companion::drop_window(app, kLabel);
}

void overlay_set_post_match(platform::App& app, bool enabled) {
  POST_MATCH = enabled;
  companion::write_switch(post_match_path(app), enabled);
}

void reset_state() {
  ENABLED = true;
  POST_MATCH = true;
  COMPANION = false;
  CLICK_THROUGH = false;
  USER_CLOSED = false;
  SHOW_REQUESTS = 0;
  SHOWS_COMPLETED = 0;
  BUILD_ERRORS = 0;
  std::lock_guard<std::mutex> lock(LAST_MATCH_MUTEX);
  LAST_MATCH.clear();
}

platform::Result<platform::WindowPtr> ensure_window(platform::App& app) {
  return companion::ensure_window(app, kLabel, "overlay::ensure_window", [&app] { return window_config(app); });
}

void apply_chrome(platform::App& app) {
  platform::WindowPtr window = app.get_window(kLabel);
  if (!window) return;
  const bool companion = COMPANION;
  (void)window->set_always_on_top(!companion);
  (void)window->set_skip_taskbar(!companion);
  (void)window->set_title(companion ? kCompanionTitle : kOverlayTitle);
  if (companion) companion::set_ignore_cursor_events_safe(*window, false);
}

void follow_live_match(platform::App& app, const std::optional<companion::LiveMatch>& live) {
  if (!showable(live)) {
    // Between matches a companion window stays open unless the user closed it, while an overlay is
    // hidden.
    if (!COMPANION || USER_CLOSED) {
      if (platform::WindowPtr window = app.get_window(kLabel)) (void)window->hide();
    }
    return;
  }
  if (COMPANION) {
    // The lock makes comparing, storing and clearing one step, and is released before show_live.
    // If the user closes the window during match A, later updates of A stop here; the first update
    // of match B clears USER_CLOSED and shows it again.
    std::lock_guard<std::mutex> lock(LAST_MATCH_MUTEX);
    if (LAST_MATCH != live->match_id) {
      LAST_MATCH = live->match_id;
      USER_CLOSED = false;
    }
    if (USER_CLOSED) return;
  }
  if (ENABLED) show_live(app);
}

void prewarm(platform::App& app) {
  if (!ENABLED) return;
  auto built = ensure_window(app);
  if (!built.ok()) {
    BUILD_ERRORS += 1;
    platform::diag("[overlay] prewarm: " + built.error());
    return;
  }
  if (!ENABLED) companion::drop_window(app, kLabel);
}

void teardown(platform::App& app) {
  if (!COMPANION || USER_CLOSED) companion::drop_window(app, kLabel);
}

void overlay_set_window_mode(platform::App& app, bool companion) {
  // The exchange stores the new mode and yields the old one in a single step. Choosing the same
  // mode again still writes the file and applies the chrome, but keeps USER_CLOSED.
  const bool changed = COMPANION.exchange(companion) != companion;
  companion::write_setting(mode_path(app), companion ? "companion" : "overlay");
  if (changed) USER_CLOSED = false;
  apply_chrome(app);
  // The window type follows only a change: window managers read it when the window is mapped, so it is
  // not sent again with every live match.
  if (changed) {
    if (platform::WindowPtr window = app.get_window(kLabel)) {
      (void)window->set_type_hint(companion ? platform::WindowType::Normal : platform::WindowType::Utility);
    }
  }
}

void overlay_set_click_through(platform::App& app, bool ignore) {
  CLICK_THROUGH = ignore;
  if (platform::WindowPtr window = app.get_window(kLabel)) {
    companion::set_ignore_cursor_events_safe(*window, !COMPANION && ignore);
  }
}

void overlay_user_close(platform::App& app) {
  USER_CLOSED = true;
  if (platform::WindowPtr window = app.get_window(kLabel)) (void)window->hide();
}

void overlay_set_extent(platform::App& app, double width, double height, bool compact) {
  platform::WindowPtr window = app.get_window(kLabel);
  if (!window) return;
  double new_height = kBarHeight;
  // Compact pins the minimum and maximum height to the bar, leaving only the width adjustable, and
  // ignores the requested height.
  if (compact) {
    (void)window->set_max_inner_size(platform::LogicalSize{kMaxWidth, kBarHeight});
    (void)window->set_min_inner_size(platform::LogicalSize{kMinWidth, kBarHeight});
  } else {
    (void)window->set_min_inner_size(platform::LogicalSize{kMinWidth, kMinExpandedHeight});
    (void)window->set_max_inner_size(platform::LogicalSize{kMaxWidth, kMaxHeight});
    new_height = clamp_or(height, kMinExpandedHeight, kMaxHeight, kMinExpandedHeight);
  }
  const double new_width = clamp_or(width, kMinWidth, kMaxWidth, kMinWidth);
  (void)window->set_inner_size(platform::LogicalSize{new_width, new_height});
}

void overlay_save_geometry(platform::App& app, const OverlayGeometry& geometry) {
  // This only stores the geometry; an open window is neither moved nor resized.
  companion::write_setting(geometry_path(app), overlay_geometry_file_text(geometry));
}

}  // namespace overlay
