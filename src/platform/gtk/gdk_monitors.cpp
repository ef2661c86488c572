/*
 * Turns GDK's monitor objects into plain Monitor values, multiplying GDK's logical coordinates by
 * the whole-number scale factor to get physical pixels. Both lookups turn away a null display or
 * monitor before they call describe_monitor, which checks neither.
 */
#include "platform/gtk/gdk_monitors.h"

#include <cmath>
#include <string>

namespace platform::gtk {

Monitor describe_monitor(GdkDisplay* display, GdkMonitor* monitor) {
  Monitor m;
  const char* model = gdk_monitor_get_model(monitor);
  if (model != nullptr && *model != '\0') {
    m.name = model;
  } else {
    // The index is found by comparing pointers, so the name follows the display's current order
    // and may pass to another monitor when one is plugged in or removed.
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (gdk_display_get_monitor(display, i) == monitor) m.name = "monitor-" + std::to_string(i);
    }
  }
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  double scale = static_cast<double>(gdk_monitor_get_scale_factor(monitor));
  m.scale_factor = scale;
  // At scale 2, a logical area of 1280x720 at x 1920 becomes 2560x1440 at x 3840.
  m.position = PhysicalPosition{static_cast<int32_t>(std::lround(area.x * scale)),
                                static_cast<int32_t>(std::lround(area.y * scale))};
  m.size = PhysicalSize{static_cast<uint32_t>(std::lround(area.width * scale)),
                        static_cast<uint32_t>(std::lround(area.height * scale))};
  // The window manager's work area (without one GDK answers the whole area).
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  m.work_area = PhysicalRect{
      PhysicalPosition{static_cast<int32_t>(std::lround(work.x * scale)), static_cast<int32_t>(std::lround(work.y * scale))},
      PhysicalSize{static_cast<uint32_t>(std::lround(work.width * scale)),
                   static_cast<uint32_t>(std::lround(work.height * scale))}};
  return m;
}

std::vector<Monitor> all_monitors(GdkDisplay* display) {
  std::vector<Monitor> out;
  if (display == nullptr) return out;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor != nullptr) out.push_back(describe_monitor(display, monitor));
  }
  return out;
}

std::optional<Monitor> primary(GdkDisplay* display) {
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may name no primary monitor; the count is checked first, so index 0 is asked for only when
  // it exists.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(display, monitor);
}

}  // namespace platform::gtk
