#pragma once
// Monitors as GDK reports them, in physical pixels. Loop thread only.

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace platform::gtk {

// `monitor` of `display`: its model name (or "monitor-<index>" when the display gives none), its whole
// area, its work area and its scale factor.
Monitor describe_monitor(GdkDisplay* display, GdkMonitor* monitor);
std::vector<Monitor> all_monitors(GdkDisplay* display);
// The primary monitor, or the first one when the display names none; none without monitors.
std::optional<Monitor> primary(GdkDisplay* display);

}  // namespace platform::gtk
