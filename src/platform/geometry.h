#pragma once
// Screen geometry as the desktop reports it. Physical values are device pixels; logical values are
// physical values divided by the monitor's scale factor.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  bool operator==(const PhysicalRect&) const = default;
};

// One monitor: its whole area, in physical pixels, and its scale factor; and its work area, the part
// that panels and docks leave to windows (none: the desktop reports none, so the whole area is free).
struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  std::optional<PhysicalRect> work_area;
  bool operator==(const Monitor&) const = default;
  // The work area, or the whole area when none is known.
  PhysicalRect free_area() const { return work_area.value_or(PhysicalRect{position, size}); }
};

}  // namespace platform
