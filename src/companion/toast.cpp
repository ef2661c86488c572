#include "companion/toast.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "companion/monitor_rects.h"
#include "companion/settings_file.h"
#include "companion/window_helpers.h"
#include "companion/window_slot.h"
#include "platform/diagnostics.h"

namespace toast {

std::atomic<bool> ENABLED{true};
std::atomic<bool> MOVING{false};
std::atomic<uint64_t> GENERATION{0};
std::mutex PENDING_MUTEX;
std::optional<PendingAlert> PENDING;

namespace {

constexpr const char* kTitle = "Marrowlight — Alert";
constexpr const char* kUrl = "index.html#/toast";
constexpr const char* kPreviewTitle = "Marrowlight";
constexpr const char* kPreviewBody = "Drag the grip to place match alerts";
constexpr double kMargin = 16;
// A presentation whose window is gone has it created again; one that loses it this often gives up
// (something keeps destroying it).
constexpr int kMaxPresentAttempts = 3;

// The generation whose window was last taken down on purpose (hide timer, end of placement mode,
// alerts switched off). While it is still the current generation no window is wanted, so a window
// that an older generation's thread creates late is removed by that generation's presentation.
// Event-loop thread only.
std::atomic<uint64_t> CLOSED_AT{0};

// The alert of `generation` on its way to the player. Its time begins once its window was shown and its
// page has drawn it, whichever comes last. Event-loop thread only.
struct Arrival {
  uint64_t generation = 0;
  bool shown = false;
  bool drawn = false;
  bool lingering = false;  // its hide timer runs
};
Arrival ARRIVAL;

// The inner height the alert window has now: kHeight when it is made, what its page asked for since.
// Set where the window is made (a worker thread) and on the event loop.
std::atomic<double> HEIGHT{kHeight};

// The resolved position, fitted to the window's height.
std::optional<platform::LogicalPosition> placed_position(platform::App& app) {
  auto p = resolve_position(app);
  if (!p) return std::nullopt;
  return within_work_area(app, *p, HEIGHT.load());
}

void store_pending(platform::App& app, const ToastPayload& payload) {
  const uint64_t now = app.clock().monotonic_ms();
  std::lock_guard<std::mutex> lock(PENDING_MUTEX);
  PENDING = PendingAlert{payload, now, std::nullopt};
}

// The arrival of the current generation (a fresh one when the generation moved on).
Arrival& current_arrival() {
  const uint64_t generation = GENERATION.load();
  if (ARRIVAL.generation != generation) ARRIVAL = Arrival{generation};
  return ARRIVAL;
}

platform::WindowConfig window_config(platform::App& app) {
  platform::WindowConfig config = companion::floating_window_config(
      kLabel, kUrl, kTitle, platform::LogicalSize{kWidth, kHeight}, platform::WindowType::Notification);
  config.accept_focus = false;
  if (auto p = resolve_position(app)) config.position = companion::screen_position(p->x, p->y);
  return companion::with_main_browser_args(app, std::move(config));
}

// The current generation's window is taken down: no window is wanted until the next generation.
void close_current(platform::App& app) {
  CLOSED_AT = GENERATION.load();
  destroy(app);
}

void start_hide_timer(platform::App& app, uint64_t generation);
void start_page_wait(platform::App& app, uint64_t generation);
void begin_linger_when_seen(platform::App& app, Arrival& arrival);
void present(platform::App& app, const ToastPayload& payload, uint64_t generation, int attempt);

// Creates the window for `generation` on this worker thread and posts its presentation; acts only while
// the generation is current. A preview whose window cannot be made ends placement mode.
void build_and_present(platform::App& app, const ToastPayload& payload, uint64_t generation, int attempt) {
  if (GENERATION != generation) return;
  auto window = ensure_window(app);
  if (!window.ok()) {
    platform::diag("[toast] ensure_window: " + window.error());
    if (payload.moving) {
      (void)app.post([&app, generation] {
        if (GENERATION == generation) set_moving(app, false);
      });
    }
    return;
  }
  (void)app.post([&app, payload, generation, attempt] { present(app, payload, generation, attempt); });
}

// The presentation task (event-loop thread).
void present(platform::App& app, const ToastPayload& payload, uint64_t generation, int attempt) {
  if (GENERATION != generation) {
    // A newer alert or mode change owns the window now, unless it took the window down: then a window
    // built late for this generation is not wanted.
    if (CLOSED_AT == GENERATION) companion::drop_window(app, kLabel);
    return;
  }
  if (!ENABLED && !payload.moving) {
    // Switched off while this alert was on its way.
    close_current(app);
    return;
  }
  platform::WindowPtr window = app.get_window(kLabel);
  if (!window) {
    // Destroyed between creation and presentation (an older alert's removal, a window manager):
    // this alert gets a window of its own, made off the loop.
    if (attempt + 1 >= kMaxPresentAttempts) return;
    companion::spawn_or_die(app, [&app, payload, generation, attempt] {
      build_and_present(app, payload, generation, attempt + 1);
    });
    return;
  }
  if (payload.moving && HEIGHT.load() != kHeight) {
    // The preview keeps the alert's own size, whatever the last alert grew to.
    HEIGHT = kHeight;
    (void)window->set_inner_size(platform::LogicalSize{kWidth, kHeight});
  }
  if (auto p = placed_position(app)) (void)window->set_position(companion::screen_position(p->x, p->y));
  (void)window->show();
  (void)window->set_always_on_top(true);
  companion::set_ignore_cursor_events_safe(*window, !payload.moving);
  (void)app.emit_to(kLabel, kToastEvent, payload_json(payload));
  if (payload.moving) return;
  Arrival& arrival = current_arrival();
  arrival.shown = true;
  start_page_wait(app, generation);
  begin_linger_when_seen(app, arrival);
}

// Event-loop thread.
void begin_linger_when_seen(platform::App& app, Arrival& arrival) {
  if (!arrival.shown || !arrival.drawn || arrival.lingering) return;
  arrival.lingering = true;
  {
    const uint64_t now = app.clock().monotonic_ms();
    std::lock_guard<std::mutex> lock(PENDING_MUTEX);
    if (PENDING && !PENDING->payload.moving) PENDING->linger_from_ms = now;
  }
  start_hide_timer(app, arrival.generation);
}

// Runs `task` on the event loop after `delay`, while `generation` is still current both when the delay
// ends and when the task runs: a newer alert or a mode change makes it do nothing.
void after_delay(platform::App& app, std::chrono::nanoseconds delay, uint64_t generation,
                 std::function<void()> task) {
  companion::spawn_or_die(app, [&app, delay, generation, task = std::move(task)] {
    app.clock().sleep_for(delay);
    if (GENERATION != generation) return;
    (void)app.post([generation, task] {
      if (GENERATION == generation) task();
    });
  });
}

// The alert of `generation` goes 7.35 s after its time began.
void start_hide_timer(platform::App& app, uint64_t generation) {
  after_delay(app, kHideAfter, generation, [&app] { close_current(app); });
}

// A shown alert whose page has not drawn it within kPageWait goes: an empty window must not stay
// above the game.
void start_page_wait(platform::App& app, uint64_t generation) {
  after_delay(app, kPageWait, generation, [&app, generation] {
    if (ARRIVAL.generation != generation || !ARRIVAL.lingering) close_current(app);
  });
}

// The work area of the monitor that holds most of the alert at its own size at `position`; none
// without monitors or outside every one.
std::optional<overlay::MonitorRect> work_area_at(platform::App& app, platform::LogicalPosition position) {
  auto monitors = app.available_monitors();
  if (!monitors.ok()) return std::nullopt;
  return overlay::monitor_holding(overlay::work_area_rects_of(monitors.value()), position.x, position.y, kWidth,
                                  kHeight);
}

std::optional<platform::LogicalPosition> corner_of(const platform::Monitor& monitor) {
  auto rects = overlay::rects_of({monitor});
  const auto& m = rects.front();
  return platform::LogicalPosition{m.x + m.width - kWidth - kMargin, m.y + kMargin};
}

}  // namespace

std::string payload_json(const ToastPayload& payload) {
  nlohmann::ordered_json j;
  j["title"] = payload.title;
  j["body"] = payload.body;
  j["lingerMs"] = payload.linger_ms;
  j["moving"] = payload.moving;
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::filesystem::path> enabled_path(platform::App& app) {
  return companion::data_file(app, "toast-window-enabled");
}
std::optional<std::filesystem::path> geometry_path(platform::App& app) {
  return companion::data_file(app, "toast-geometry.json");
}

void load_enabled(platform::App& app) { ENABLED = companion::read_switch(enabled_path(app)); }

std::optional<ToastGeometry> load_geometry(platform::App& app) {
  auto path = geometry_path(app);
  if (!path) return std::nullopt;
  auto text = companion::read_text_file(*path);
  if (!text) return std::nullopt;
  auto xy = companion::read_position(*text);
  if (!xy) return std::nullopt;
  return ToastGeometry{xy->first, xy->second};
}

void show_toast(platform::App& app, const std::string& title, const std::string& body) {
  if (!ENABLED) return;
  set_moving(app, false);
  const uint64_t generation = ++GENERATION;
  ToastPayload payload{title, body, kLingerMs, false};
  store_pending(app, payload);
  build_and_present(app, payload, generation, 0);
}

platform::Result<platform::WindowPtr> ensure_window(platform::App& app) {
  bool created = false;
  auto window = companion::ensure_window(app, kLabel, "toast::ensure_window", [&app, &created] {
    created = true;
    return window_config(app);
  });
  // Clicks pass through the alert from the moment it exists.
  if (window.ok() && created) {
    HEIGHT = kHeight;
    companion::set_ignore_cursor_events_safe(*window.value(), true);
  }
  return window;
}

void toast_move_mode(platform::App& app, bool on) {
  const uint64_t generation = ++GENERATION;
  if (!on) {
    close_current(app);
    return;
  }
  set_moving(app, true);
  ToastPayload preview{kPreviewTitle, kPreviewBody, 0, true};
  store_pending(app, preview);
  companion::spawn_or_die(app, [&app, preview, generation] { build_and_present(app, preview, generation, 0); });
}

void destroy(platform::App& app) {
  set_moving(app, false);
  companion::drop_window(app, kLabel);
}

void set_moving(platform::App& app, bool on) {
  if (MOVING.exchange(on) != on) (void)app.emit(kMovingEvent, on ? "true" : "false");
}

std::optional<platform::LogicalPosition> corner_position(platform::App& app) {
  auto primary = app.primary_monitor();
  if (primary.ok() && primary.value()) return corner_of(*primary.value());
  auto monitors = app.available_monitors();
  if (!monitors.ok() || monitors.value().empty()) return std::nullopt;
  return corner_of(monitors.value().front());
}

std::optional<platform::LogicalPosition> resolve_position(platform::App& app) {
  auto saved = load_geometry(app);
  if (!saved) return corner_position(app);
  auto monitors = overlay::monitor_rects(app);
  if (monitors.empty()) return platform::LogicalPosition{saved->x, saved->y};
  if (overlay::on_screen(saved->x, saved->y, kWidth, kHeight, monitors, overlay::kToastThresholds)) {
    return platform::LogicalPosition{saved->x, saved->y};
  }
  return corner_position(app);
}

std::optional<ToastPayload> toast_pending(platform::App& app) {
  const uint64_t now = app.clock().monotonic_ms();
  std::lock_guard<std::mutex> lock(PENDING_MUTEX);
  if (!PENDING) return std::nullopt;
  ToastPayload payload = PENDING->payload;
  if (payload.moving) return MOVING ? std::optional<ToastPayload>(payload) : std::nullopt;
  auto since = [now](uint64_t then) { return now >= then ? now - then : 0; };
  if (!PENDING->linger_from_ms) {
    // Waiting for its page: none of its time has run yet.
    const uint64_t wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(kPageWait).count();
    if (since(PENDING->stored_ms) >= wait_ms) return std::nullopt;
    return payload;
  }
  const uint64_t elapsed = since(*PENDING->linger_from_ms);
  if (payload.linger_ms < elapsed) return std::nullopt;
  payload.linger_ms -= elapsed;
  return payload;
}

void toast_drawn(platform::App& app) {
  if (MOVING || CLOSED_AT == GENERATION) return;
  {
    std::lock_guard<std::mutex> lock(PENDING_MUTEX);
    if (!PENDING || PENDING->payload.moving) return;
  }
  Arrival& arrival = current_arrival();
  arrival.drawn = true;
  begin_linger_when_seen(app, arrival);
}

void toast_fit(platform::App& app, double height) {
  if (MOVING || !std::isfinite(height)) return;
  platform::WindowPtr window = app.get_window(kLabel);
  if (!window) return;
  const std::optional<platform::LogicalPosition> at = resolve_position(app);
  const std::optional<overlay::MonitorRect> area = at ? work_area_at(app, *at) : std::nullopt;
  const double room = area ? area->height : kMaxHeight;
  const double fitted = std::clamp(std::ceil(height), kHeight, std::max(kHeight, room));
  if (fitted == HEIGHT.load()) return;
  HEIGHT = fitted;
  (void)window->set_inner_size(platform::LogicalSize{kWidth, fitted});
  if (at) {
    const platform::LogicalPosition p = within_work_area(app, *at, fitted);
    (void)window->set_position(companion::screen_position(p.x, p.y));
  }
}

platform::LogicalPosition within_work_area(platform::App& app, platform::LogicalPosition position, double height) {
  if (!(height > kHeight)) return position;
  std::optional<overlay::MonitorRect> area = work_area_at(app, position);
  if (!area) return position;
  const double bottom = area->y + area->height;
  if (position.y + height <= bottom) return position;
  return platform::LogicalPosition{position.x, std::max(area->y, bottom - height)};
}

void toast_set_enabled(platform::App& app, bool enabled) {
  ENABLED = enabled;
  companion::write_switch(enabled_path(app), enabled);
  if (!enabled) {
    // Alerts and placement threads already under way belong to an older generation now.
    ++GENERATION;
    close_current(app);
  }
}

void toast_save_geometry(platform::App& app, const ToastGeometry& geometry) {
  companion::write_setting(geometry_path(app), companion::position_file_text(geometry.x, geometry.y));
}

std::optional<platform::LogicalPosition> toast_reset_position(platform::App& app) {
  if (auto path = geometry_path(app)) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
  }
  (void)app.post([&app] {
    platform::WindowPtr window = app.get_window(kLabel);
    if (!window) return;
    if (auto p = placed_position(app)) (void)window->set_position(companion::screen_position(p->x, p->y));
  });
  return corner_position(app);
}

void reset_state() {
  ENABLED = true;
  MOVING = false;
  GENERATION = 0;
  CLOSED_AT = 0;
  ARRIVAL = Arrival{};
  HEIGHT = kHeight;
  std::lock_guard<std::mutex> lock(PENDING_MUTEX);
  PENDING.reset();
}

}  // namespace toast
