#include "companion/monitor_rects.h"

#include <algorithm>

namespace overlay {

std::vector<MonitorRect> rects_of(const std::vector<platform::Monitor>& monitors) {
  std::vector<MonitorRect> rects;
  rects.reserve(monitors.size());
  for (const auto& m : monitors) {
    // A NaN or tiny factor falls back to the floor as well.
    double s = m.scale_factor >= kMinScaleFactor ? m.scale_factor : kMinScaleFactor;
    rects.push_back(MonitorRect{m.position.x / s, m.position.y / s, m.size.width / s, m.size.height / s});
  }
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
    double across = std::min(x + w, m.x + m.width) - std::max(x, m.x);
    double down = std::min(y + h, m.y + m.height) - std::max(y, m.y);
    if (across >= thresholds.horizontal && down >= thresholds.vertical) return true;
  }
  return false;
}

}  // namespace overlay
