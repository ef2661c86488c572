/*
 * Takes a snapshot of the overlay and turns it into JSON for the diagnostic export.
 * build_diagnostic asks the platform about the monitors and the window, reads the saved geometry
 * back from its file, then loads the process-wide switches and counters one by one;
 * diagnostic_json only copies the finished record under its export names. No lock spans these
 * reads, so values that change meanwhile may come from slightly different moments. A window query
 * that fails leaves its own field empty and the rest of the record is still filled.
 */
#include "companion/overlay_diagnostic.h"

#include <algorithm>

#include "companion/monitor_rects.h"
#include "companion/overlay.h"
#include "companion/stored_positions.h"

namespace overlay {
namespace {

constexpr const char* kWindowLabel = "overlay";

// An unknown answer becomes an explicit null instead of a missing key, so the exported object has
// the same keys in every case.
nlohmann::json nullable(const std::optional<bool>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

std::optional<bool> answer(const platform::Result<bool>& result) {
  if (!result.ok()) return std::nullopt;
  return result.value();
}

// The on-screen test of the window's bar at its current place; none when a query fails.
std::optional<bool> window_on_screen(platform::Window& window, const std::vector<MonitorRect>& monitors) {
  if (monitors.empty()) return std::nullopt;
  auto position = window.outer_position();
  auto size = window.outer_size();
  auto scale = window.scale_factor();
  if (!position.ok() || !size.ok() || !scale.ok()) return std::nullopt;
  // Position and size are divided by the scale to get logical units: at scale 1.5 an outer x of
  // 300 becomes 200. The lower bound keeps a zero scale out of the division.
  double s = std::max(scale.value(), kMinScaleFactor);
  // The bar's height stands in for the window's own, so the answer does not depend on whether the
  // overlay is collapsed or expanded.
  return on_screen(position->x / s, position->y / s, size->width / s, kBarHeight, monitors, kOverlayThresholds);
}

}  // namespace

OverlayDiagnostic build_diagnostic(platform::App& app) {
  OverlayDiagnostic d;
  std::vector<MonitorRect> monitors = monitor_rects(app);
  if (platform::WindowPtr window = app.get_window(kWindowLabel)) {
    d.window_exists = true;
    d.window_on_screen = window_on_screen(*window, monitors);
    d.window_visible = answer(window->is_visible());
    d.window_minimized = answer(window->is_minimized());
  }
  // Read from the file whether or not a window exists. The stored values are used without scaling,
  // and the same bar test as for the live window keeps the two answers comparable.
  if (auto saved = load_geometry(app)) {
    d.saved_position = true;
    if (!monitors.empty()) {
      d.saved_position_on_screen = on_screen(saved->x, saved->y, saved->width, kBarHeight, monitors, kOverlayThresholds);
    }
  }
  d.monitors = monitors.size();
  d.enabled = ENABLED.load();
  d.mode = COMPANION.load() ? "companion" : "overlay";
  d.closed_by_user = USER_CLOSED.load();
  d.post_match = POST_MATCH.load();
  d.click_through = CLICK_THROUGH.load();
  d.layer_surface = false;
  d.show_requests = SHOW_REQUESTS.load();
  d.shows_completed = SHOWS_COMPLETED.load();
  d.build_errors = BUILD_ERRORS.load();
  return d;
}

nlohmann::json diagnostic_json(const OverlayDiagnostic& d) {
  nlohmann::json j = nlohmann::json::object();
  j["enabled"] = d.enabled;
  j["mode"] = d.mode;
  j["closedByUser"] = d.closed_by_user;
  j["postMatch"] = d.post_match;
  j["clickThrough"] = d.click_through;
  j["windowExists"] = d.window_exists;
  j["windowVisible"] = nullable(d.window_visible);
  j["windowMinimized"] = nullable(d.window_minimized);
  j["windowOnScreen"] = nullable(d.window_on_screen);
  j["layerSurface"] = d.layer_surface;
  j["savedPosition"] = d.saved_position;
  j["savedPositionOnScreen"] = nullable(d.saved_position_on_screen);
  j["monitors"] = d.monitors;
  j["showRequests"] = d.show_requests;
  j["showsCompleted"] = d.shows_completed;
  j["buildErrors"] = d.build_errors;
  return j;
}

nlohmann::json diagnostic_json(platform::App& app) { return diagnostic_json(build_diagnostic(app)); }

}  // namespace overlay
