/*
 * Converts monitors from physical to logical pixels and measures how much of a window rectangle
 * falls on each. Both tests take the rectangles as a list, so they ask the platform nothing
 * themselves.
 */
#include "companion/monitor_rects.h"

#include <algorithm>

namespace overlay {

namespace {

MonitorRect logical_rect(const platform::PhysicalRect& area, double scale_factor) {
  // A NaN or tiny factor falls back to the floor as well.
  const double s = scale_factor >= kMinScaleFactor ? scale_factor : kMinScaleFactor;
  // Position and size shrink by the same factor: physical x 1920 and width 3840 at scale 2 give x
  // 960 and width 1920.
  return MonitorRect{area.position.x / s, area.position.y / s, area.size.width / s, area.size.height / s};
}

}  // namespace

std::vector<MonitorRect> rects_of(const std::vector<platform::Monitor>& monitors) {
  std::vector<MonitorRect> rects;
  rects.reserve(monitors.size());
  for (const auto& m : monitors) {
    rects.push_back(logical_rect(platform::PhysicalRect{m.position, m.size}, m.scale_factor));
  }
  return rects;
}

std::vector<MonitorRect> work_area_rects_of(const std::vector<platform::Monitor>& monitors) {
  std::vector<MonitorRect> rects;
  rects.reserve(monitors.size());
  for (const auto& m : monitors) rects.push_back(logical_rect(m.free_area(), m.scale_factor));
  return rects;
}

std::vector<MonitorRect> monitor_rects(platform::App& app) {
  auto monitors = app.available_monitors();
  if (!monitors.ok()) return {};
  return rects_of(monitors.value());
}

bool on_screen(double x, double y, double w, double h, const std::vector<MonitorRect>& monitors,
               OnScreenThresholds thresholds) {
  if (monitors.empty()) return true;
  for (const auto& m : monitors) {
    // A window at x 1900, 360 wide, on a monitor spanning 0 to 1920 overlaps by 1920 - 1900 = 20,
    // too little for the overlay's 40. Overlaps on two monitors are not added up.
    double across = std::min(x + w, m.x + m.width) - std::max(x, m.x);
    double down = std::min(y + h, m.y + m.height) - std::max(y, m.y);
    if (across >= thresholds.horizontal && down >= thresholds.vertical) return true;
  }
  return false;
}

std::optional<MonitorRect> monitor_holding(const std::vector<MonitorRect>& monitors, double x, double y, double w,
                                           double h) {
  std::optional<MonitorRect> best;
  double best_area = 0;
  for (const auto& m : monitors) {
    const double across = std::min(x + w, m.x + m.width) - std::max(x, m.x);
    const double down = std::min(y + h, m.y + m.height) - std::max(y, m.y);
    // Without this skip, two negative overlaps would multiply to a positive area and a distant
    // monitor could win.
    if (across <= 0 || down <= 0) continue;
    if (across * down > best_area) {
      best_area = across * down;
      best = m;
    }
  }
  return best;
}

}  // namespace overlay
