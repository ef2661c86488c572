#pragma once
// The stored positions of the companion windows: the same keys serve the files, the command arguments
// and the command answers. Readers take an object (keys in any order, unknown keys skipped, a key given
// twice or a missing or mistyped required key makes it invalid) or an array of the values in key order.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/app.h"

namespace toast {
// Top-left corner of the alert window, logical pixels.
struct ToastGeometry {
  double x = 0;
  double y = 0;
  bool operator==(const ToastGeometry&) const = default;
};
}  // namespace toast

namespace presence {
// Top-left corner of the presence badge, logical pixels.
struct PresenceGeometry {
  double x = 0;
  double y = 0;
  bool operator==(const PresenceGeometry&) const = default;
};
}  // namespace presence

namespace overlay {

// Top-left corner, inner width and expanded inner height of the overlay, and whether it was expanded
// (showing its card list) rather than collapsed to its bar.
struct OverlayGeometry {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool expanded = false;
  bool operator==(const OverlayGeometry&) const = default;
};

constexpr double kMinWidth = 164;
constexpr double kMaxWidth = 420;
constexpr double kMinExpandedHeight = 120;
constexpr double kMaxHeight = 900;
constexpr double kBarHeight = 34;

// Width into 164..420, height into 120..900; position and expanded kept.
OverlayGeometry clamped(OverlayGeometry geometry);

// Reads an overlay geometry from JSON text (one value, white space after it allowed), clamped.
std::optional<OverlayGeometry> read_overlay_geometry(std::string_view json);
// The same from a value already parsed (a command argument), clamped.
std::optional<OverlayGeometry> read_overlay_geometry_value(const nlohmann::json& value);

// The file form: pretty-printed, one key per line, numbers with at least one decimal digit; clamped.
std::string overlay_geometry_file_text(const OverlayGeometry& geometry);

// The compact answer form (keys in record order).
std::string overlay_geometry_json(const OverlayGeometry& geometry);

// "overlay-geometry.json" in the application data directory.
std::optional<std::filesystem::path> geometry_path(platform::App& app);

// The saved overlay geometry, clamped; none when nothing valid is stored.
std::optional<OverlayGeometry> load_geometry(platform::App& app);

}  // namespace overlay

namespace companion {

// Reads an {x, y} position (or [x, y]) from JSON text.
std::optional<std::pair<double, double>> read_position(std::string_view json);
// The same from a value already parsed (a command argument).
std::optional<std::pair<double, double>> read_position_value(const nlohmann::json& value);

// A position in the file form: pretty-printed, one key per line, numbers with a decimal digit.
std::string position_file_text(double x, double y);
// A position as a compact answer: {"x":…,"y":…}.
std::string position_json(double x, double y);

// A number in the file form: its shortest exact decimal text with at least one digit after the point.
std::string file_number(double value);

}  // namespace companion
