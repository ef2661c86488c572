#pragma once
// The screen as the companion windows see it: one logical rectangle per monitor, and the test of
// whether a remembered window position is still visible on one of them.

#include <optional>
#include <vector>

#include "platform/app.h"
#include "platform/geometry.h"

namespace overlay {

// One monitor's area in logical pixels: its whole area, unless said to be its work area.
struct MonitorRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const MonitorRect&) const = default;
};

// A monitor's scale factor is never taken below this, so a bogus report cannot blow a rectangle up.
constexpr double kMinScaleFactor = 0.5;

// The logical rectangles of `monitors`, in their order.
std::vector<MonitorRect> rects_of(const std::vector<platform::Monitor>& monitors);

// The logical rectangles of the work areas of `monitors` (a monitor's whole area where it reports
// none), in their order.
std::vector<MonitorRect> work_area_rects_of(const std::vector<platform::Monitor>& monitors);

// The logical rectangles of the available monitors, in the platform's order; empty when the platform
// cannot list them. Any thread.
std::vector<MonitorRect> monitor_rects(platform::App& app);

// Overlap a window needs with one monitor to count as visible, in logical pixels.
struct OnScreenThresholds {
  double horizontal = 0;
  double vertical = 0;
};
constexpr OnScreenThresholds kToastThresholds{24, 52};
constexpr OnScreenThresholds kOverlayThresholds{40, 17};

// Whether the rectangle (x, y, w, h) overlaps a single monitor by at least both thresholds. With no
// monitor listed every rectangle counts as on screen (callers that must tell the difference check
// for an empty list first).
bool on_screen(double x, double y, double w, double h, const std::vector<MonitorRect>& monitors,
               OnScreenThresholds thresholds);

// The one of `monitors` that holds the largest part of the rectangle (x, y, w, h), the first of equals;
// none when it overlaps none.
std::optional<MonitorRect> monitor_holding(const std::vector<MonitorRect>& monitors, double x, double y, double w,
                                           double h);

}  // namespace overlay
