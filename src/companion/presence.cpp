/*
 * Keeps the badge and its menu on screen while the badge is switched on and the game runs, and
 * remembers where the badge belongs. Windows are made on worker threads, so that condition is
 * tested again after each creation, and a window that is no longer wanted is dropped. A position
 * comes from resolve_position or a caller, is recorded with remember_xy and is then handed to the
 * window through screen_position. PLACE_MUTEX guards only short copies of the record and is not
 * held during window calls. The menu takes its place from the badge's, and its opening and closing
 * are reported through kMenuEvent.
 */
#include "companion/presence.h"

#include <algorithm>
#include <mutex>

#include "companion/monitor_rects.h"
#include "companion/settings_file.h"
#include "companion/window_helpers.h"
#include "companion/window_slot.h"
#include "platform/diagnostics.h"

namespace presence {

std::atomic<bool> ENABLED{true};
std::atomic<bool> USER_PLACED{false};

namespace {

// Written by the watcher thread only (set_game_running).
std::atomic<bool> GAME_RUNNING{false};

constexpr const char* kTitle = "Marrowlight — Running";
constexpr const char* kMenuTitle = "Marrowlight — Presence menu";
constexpr const char* kUrl = "index.html#/presence";
constexpr const char* kMenuUrl = "index.html#/presence-menu";
constexpr double kMargin = 16;
constexpr double kMenuGap = 8;
constexpr double kMinWidth = 80, kMaxWidth = 420, kMinHeight = 24, kMaxHeight = 700;
constexpr double kMenuMinWidth = 180, kMenuMaxWidth = 420, kMenuMinHeight = 80, kMenuMaxHeight = 620;
constexpr double kOnScreenHorizontal = 24;

std::mutex PLACE_MUTEX;
BadgePlace PLACE;

double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// The one condition for the badge and the menu to exist. Code that makes a window must ask again
// afterwards, since either switch may have changed in the meantime.
bool wanted() { return ENABLED && GAME_RUNNING; }

void emit_menu(platform::App& app, bool shown) { (void)app.emit(kMenuEvent, shown ? "true" : "false"); }

// The second threshold follows the badge's height, which its page may change: 20 for a height of
// 40, 350 for the largest height of 700.
overlay::OnScreenThresholds thresholds_for(double h) { return {kOnScreenHorizontal, h / 2}; }

bool visible_at(const platform::LogicalPosition& p, double w, double h,
                const std::vector<overlay::MonitorRect>& monitors) {
  // With no monitor listed there is nothing to test against, so the position is accepted and the
  // user's place is not thrown away.
  return monitors.empty() || overlay::on_screen(p.x, p.y, w, h, monitors, thresholds_for(h));
}

std::optional<overlay::MonitorRect> primary_rect(platform::App& app) {
  auto primary = app.primary_monitor();
  if (!primary.ok() || !primary.value()) return std::nullopt;
  return overlay::rects_of({*primary.value()}).front();
}

platform::WindowConfig badge_config(platform::App& app) {
  // A badge made again (the game came back) has the size its page gave the last one, so the position
  // resolved for that size keeps its bottom edge where it was.
  const platform::LogicalSize size = badge_place().size;
  platform::WindowConfig config =
      companion::floating_window_config(kLabel, kUrl, kTitle, size, platform::WindowType::Utility);
  config.min_inner_size = platform::LogicalSize{kMinWidth, kMinHeight};
  config.max_inner_size = platform::LogicalSize{kMaxWidth, kMaxHeight};
  // Resolved before it is remembered, because resolve_position may itself fall back on the
  // previously remembered position.
  platform::LogicalPosition p = resolve_position(app, size.width, size.height);
  remember_xy(p.x, p.y);
  config.position = companion::screen_position(p.x, p.y);
  return companion::with_main_browser_args(app, std::move(config));
}

platform::WindowConfig menu_config(platform::App& app, double w, double h) {
  platform::WindowConfig config = companion::floating_window_config(
      kMenuLabel, kMenuUrl, kMenuTitle, platform::LogicalSize{w, h}, platform::WindowType::Utility);
  if (auto p = menu_xy(app, w, h)) config.position = companion::screen_position(p->x, p->y);
  return companion::with_main_browser_args(app, std::move(config));
}

// A missing window and a failed query both count as not focused.
bool has_focus(const platform::WindowPtr& window) {
  if (!window) return false;
  auto focused = window->is_focused();
  return focused.ok() && focused.value();
}

// The menu task (event-loop thread): sizes, places and shows the menu made by open_menu. "presence:menu"
// true goes out only when the menu was shown.
void show_menu(platform::App& app, double w, double h) {
  // This runs as a posted task, so what open_menu checked may no longer hold. destroy_menu emits
  // false itself when it removed a window; the extra emit covers the case without one, so exactly
  // one false goes out.
  if (!wanted()) {
    // The badge was switched off or the game ended while the menu was being made.
    if (!destroy_menu(app)) emit_menu(app, false);
    return;
  }
  platform::WindowPtr menu = app.get_window(kMenuLabel);
  // The menu may have been destroyed between its creation and this task; the event tells listeners
  // that it did not open.
  if (!menu) {
    emit_menu(app, false);
    return;
  }
  const platform::LogicalSize size{w, h};
  // A menu that already existed may have another size or an outdated place, so both are set again.
  // Without any monitor to place it on, only the size is applied.
  if (auto p = menu_xy(app, w, h)) {
    (void)menu->set_bounds(companion::screen_position(p->x, p->y), size);
  } else {
    (void)menu->set_inner_size(size);
  }
  const bool shown = menu->show().ok();
  if (shown) (void)menu->set_always_on_top(true);
  emit_menu(app, shown);
}

}  // namespace

BadgePlace badge_place() {
  std::lock_guard<std::mutex> lock(PLACE_MUTEX);
  return PLACE;
}

void remember_xy(double x, double y) {
  std::lock_guard<std::mutex> lock(PLACE_MUTEX);
  PLACE.position = platform::LogicalPosition{x, y};
}

// Each of these two calls takes the lock separately. Code that needs a matching width and height
// should take one badge_place() copy.
double badge_w() { return badge_place().size.width; }
double badge_h() { return badge_place().size.height; }

std::optional<std::filesystem::path> enabled_path(platform::App& app) {
  return companion::data_file(app, "presence-enabled");
}
std::optional<std::filesystem::path> geometry_path(platform::App& app) {
  return companion::data_file(app, "presence-geometry.json");
}

void load_enabled(platform::App& app) { ENABLED = companion::read_switch(enabled_path(app)); }

std::optional<PresenceGeometry> load_geometry(platform::App& app) {
  auto path = geometry_path(app);
  if (!path) return std::nullopt;
  auto text = companion::read_text_file(*path);
  if (!text) return std::nullopt;
  auto xy = companion::read_position(*text);
  if (!xy) return std::nullopt;
  return PresenceGeometry{xy->first, xy->second};
}

// Not a pure query: accepting the saved position also sets USER_PLACED. The file is read again on
// each call, so a newly stored position takes effect at once.
platform::LogicalPosition resolve_position(platform::App& app, double w, double h) {
  const auto monitors = overlay::monitor_rects(app);
  if (auto saved = load_geometry(app)) {
    const platform::LogicalPosition p{saved->x, saved->y};
    if (visible_at(p, w, h, monitors)) {
      // Marks a position from an earlier run as the user's too, which lets the remembered position
      // serve as the fallback below.
      USER_PLACED = true;
      return p;
    }
  }
  // An automatically chosen corner is not reused here but computed afresh, so it follows a change
  // of the primary monitor or of the badge's height.
  if (USER_PLACED) {
    if (auto last = badge_place().position; last && visible_at(*last, w, h, monitors)) return *last;
  }
  // On a 1920 x 1080 primary monitor at (0, 0), a badge of 158 x 40 goes to x = 16, y = 1080 - 40
  // - 16 = 1024.
  if (auto m = primary_rect(app)) return {m->x + kMargin, m->y + m->height - h - kMargin};
  return {kMargin, kMargin};
}

// For a 1920 x 1080 monitor at (0, 0), a badge of 158 x 40 at (16, 1024) and a menu of 300 x 200,
// x stays 16 and y becomes 1024 - 8 - 200 = 816. With the badge at y = 50 the menu would start at
// -158, so it goes below instead, at 50 + 40 + 8 = 98.
std::optional<platform::LogicalPosition> menu_xy(platform::App& app, double mw, double mh) {
  const platform::LogicalSize badge = badge_place().size;
  const platform::LogicalPosition b = resolve_position(app, badge.width, badge.height);
  std::optional<overlay::MonitorRect> m =
      overlay::monitor_holding(overlay::monitor_rects(app), b.x, b.y, badge.width, badge.height);
  if (!m) m = primary_rect(app);
  if (!m) return std::nullopt;
  // The menu lines up with the badge's left edge unless that would push it past the right margin.
  // The inner max keeps this limit from falling left of the left margin when the menu is wider
  // than the monitor.
  double x = std::min(std::max(m->x + m->width - mw - kMargin, m->x + kMargin), b.x);
  double y = b.y - kMenuGap - mh;
  if (x < m->x + kMargin) x = m->x + kMargin;
  if (y < m->y + kMargin) y = b.y + badge.height + kMenuGap;
  return platform::LogicalPosition{x, y};
}

platform::Result<platform::WindowPtr> ensure_window(platform::App& app) {
  return companion::ensure_window(app, kLabel, "presence::ensure_window", [&app] { return badge_config(app); });
}

void set_game_running(bool running) { GAME_RUNNING = running; }

void show(platform::App& app) {
  if (!wanted()) return;
  auto window = ensure_window(app);
  if (!window.ok()) {
    platform::diag("[presence] ensure_window: " + window.error());
    return;
  }
  // Switched off, or the game gone, while the window was made: the stop step may already have run.
  if (!wanted()) {
    companion::drop_window(app, kLabel);
    return;
  }
  // Resolved again although badge_config did so, because the window may have existed already and
  // the page may have changed the size since.
  const platform::LogicalSize size = badge_place().size;
  const platform::LogicalPosition p = resolve_position(app, size.width, size.height);
  remember_xy(p.x, p.y);
  (void)window.value()->set_position(companion::screen_position(p.x, p.y));
  (void)window.value()->show();
  (void)window.value()->set_always_on_top(true);
}

// Creation happens on the calling worker, while placing and showing are posted to the event loop.
// The task holds the clamped sizes by value because it can run after this function has returned;
// app is held by reference and must outlive it.
void open_menu(platform::App& app, double width, double height) {
  if (!wanted()) return;
  const double w = clamp(width, kMenuMinWidth, kMenuMaxWidth);
  const double h = clamp(height, kMenuMinHeight, kMenuMaxHeight);
  auto menu = companion::ensure_window(app, kMenuLabel, "presence::ensure_menu_window",
                                       [&app, w, h] { return menu_config(app, w, h); });
  if (!menu.ok()) {
    platform::diag("[presence] ensure_menu_window: " + menu.error());
    emit_menu(app, false);
    return;
  }
  (void)app.post([&app, w, h] { show_menu(app, w, h); });
}

bool destroy_menu(platform::App& app) {
  // The event depends on a window having been dropped, so closing twice does not announce it
  // twice.
  if (!companion::drop_window(app, kMenuLabel)) return false;
  emit_menu(app, false);
  return true;
}

void presence_close_menu_if_unfocused(platform::App& app) {
  // Focus on the badge also keeps the menu open, so moving between the two windows does not close
  // it.
  if (has_focus(app.get_window(kLabel)) || has_focus(app.get_window(kMenuLabel))) return;
  destroy_menu(app);
}

void presence_set_size(platform::App& app, double width, double height, std::optional<double> margin_x,
                       std::optional<double> margin_y) {
  const platform::LogicalSize size{clamp(width, kMinWidth, kMaxWidth), clamp(height, kMinHeight, kMaxHeight)};
  std::optional<platform::LogicalPosition> kept;  // left and bottom edges kept
  {
    std::lock_guard<std::mutex> lock(PLACE_MUTEX);
    // The old height must be read before the new size replaces it, since the bottom edge is
    // computed from it.
    const double old_height = PLACE.size.height;
    PLACE.size = size;
    if (PLACE.position) {
      // With y = 1024 and a height going from 40 to 100, y becomes 1024 + 40 - 100 = 964 and the
      // bottom edge stays at 1064. If the result would be negative, y stops at 0 and the bottom
      // edge moves instead.
      kept = platform::LogicalPosition{PLACE.position->x,
                                       std::max(PLACE.position->y + old_height - size.height, 0.0)};
    }
  }
  platform::WindowPtr window = app.get_window(kLabel);
  // The size is already stored at this point, so a badge created later starts with it.
  if (!window) return;
  platform::LogicalPosition p;
  // One margin alone is ignored and the badge keeps its edges.
  if (margin_x && margin_y) {
    p = {std::max(*margin_x, 0.0), std::max(*margin_y, 0.0)};
  } else if (kept) {
    p = *kept;
  } else {
    p = resolve_position(app, size.width, size.height);
  }
  remember_xy(p.x, p.y);
  // One request, so the badge grows upward without showing the new size at the old place first.
  (void)window->set_bounds(companion::screen_position(p.x, p.y), size);
}

// The switch changes before any window work: the new thread's show must find it on, and a show or
// menu task already under way must find it off so that it drops its window.
void presence_set_enabled(platform::App& app, bool enabled) {
  ENABLED = enabled;
  companion::write_switch(enabled_path(app), enabled);
  if (enabled) {
    // show creates windows, which is allowed on worker threads only, and this command runs on the
    // event loop.
    companion::spawn_or_die(app, [&app] { show(app); });
    return;
  }
  destroy_menu(app);
  companion::drop_window(app, kLabel);
}

void presence_save_geometry(platform::App& app, const PresenceGeometry& geometry) {
  // Memory is updated before the file, so when nothing is saved yet and the write fails,
  // resolve_position still has the user's place to fall back on.
  USER_PLACED = true;
  remember_xy(geometry.x, geometry.y);
  companion::write_setting(geometry_path(app), companion::position_file_text(geometry.x, geometry.y));
}

void reset_state() {
  ENABLED = true;
  USER_PLACED = false;
  std::lock_guard<std::mutex> lock(PLACE_MUTEX);
  PLACE = BadgePlace{};
}

}  // namespace presence
