/*
 * Converts the saved badge and overlay geometry between JSON and plain records. Reading runs from
 * strict parsing through read_record, which accepts an object or an array, and overlay sizes are
 * then clamped; a wrong shape rejects the whole record. Writing has two forms: the file texts are
 * assembled by hand so that file_number controls the number format, and the compact JSON texts
 * come from the JSON library. Overlay sizes are clamped on reading and again in the file text, so
 * neither direction lets an out-of-range size through.
 */
#include "companion/stored_positions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "companion/settings_file.h"
#include "platform/json.h"

namespace companion {
namespace {

// Reads the numbers named by `keys` (all required) and the optional boolean `flag_key` from an object,
// or the same values in this order from an array; false when the shape does not fit.
template <class Json>
bool read_record(const Json& value, std::initializer_list<const char*> keys, double* numbers,
                 const char* flag_key, bool* flag) {
  // The caller's numbers array must have room for one value per key. On false it may be partly
  // filled, so callers discard it.
  const size_t n = keys.size();
  if (value.is_array()) {
    // With four keys and a flag, [10, 20, 300, 400] and [10, 20, 300, 400, true] both fit, while
    // three or six entries do not. A plain position needs exactly two.
    size_t max = n + (flag_key ? 1 : 0);
    if (value.size() < n || value.size() > max) return false;
    for (size_t i = 0; i < n; ++i) {
      if (!value[i].is_number()) return false;
      numbers[i] = value[i].template get<double>();
    }
    if (value.size() > n) {
      if (!value[n].is_boolean()) return false;
      *flag = value[n].template get<bool>();
    }
    return true;
  }
  if (!value.is_object()) return false;
  size_t i = 0;
  for (const char* key : keys) {
    // Keys are looked up by name, so their order in the object is free and unknown keys are
    // ignored; a missing or non-numeric one rejects the record.
    auto it = value.find(key);
    if (it == value.end() || !it->is_number()) return false;
    numbers[i++] = it->template get<double>();
  }
  if (flag_key) {
    auto it = value.find(flag_key);
    // A missing flag leaves the caller's initial value in place, but one that is present with
    // another type, null included, rejects the record.
    if (it != value.end()) {
      if (!it->is_boolean()) return false;
      *flag = it->template get<bool>();
    }
  }
  return true;
}

}  // namespace

std::optional<std::pair<double, double>> read_position(std::string_view json) {
  auto value = platform::parse_json_strict(json);
  if (!value.ok()) return std::nullopt;
  double xy[2];
  if (!read_record(value.value(), {"x", "y"}, xy, nullptr, nullptr)) return std::nullopt;
  return std::make_pair(xy[0], xy[1]);
}

// For a value that is already parsed, such as part of a larger document; the shape rules are the
// same as for text.
std::optional<std::pair<double, double>> read_position_value(const nlohmann::json& value) {
  double xy[2];
  if (!read_record(value, {"x", "y"}, xy, nullptr, nullptr)) return std::nullopt;
  return std::make_pair(xy[0], xy[1]);
}

std::string position_file_text(double x, double y) {
  // For (16, 1024.5) the values are written as 16.0 and 1024.5, x first, each on its own line.
  return "{\n  \"x\": " + file_number(x) + ",\n  \"y\": " + file_number(y) + "\n}";
}

std::string position_json(double x, double y) {
  // The ordered type keeps x before y as inserted; the default JSON type would sort the keys.
  nlohmann::ordered_json j;
  j["x"] = x;
  j["y"] = y;
  return j.dump();
}

std::string file_number(double value) {
  // Plain decimal notation, never an exponent: the shortest general form would write 100000 as
  // "1e+05". The buffer holds the longest fixed form of a double (the smallest subnormal).
  char buf[400];
  // Without a precision, to_chars writes the fewest digits that read back as the same double, so
  // storing and loading does not shift a position.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0.0";
  std::string text(buf, end);
  // A whole number gets a fraction so that it stays recognisable as floating point: 100000 becomes
  // "100000.0".
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace companion

namespace overlay {

// Limits only the size; position and expanded state pass through, because whether a place is on
// screen depends on the monitors present later.
OverlayGeometry clamped(OverlayGeometry geometry) {
  geometry.width = std::min(std::max(geometry.width, kMinWidth), kMaxWidth);
  geometry.height = std::min(std::max(geometry.height, kMinExpandedHeight), kMaxHeight);
  return geometry;
}

std::optional<OverlayGeometry> read_overlay_geometry(std::string_view json) {
  auto value = platform::parse_json_strict(json);
  if (!value.ok()) return std::nullopt;
  double v[4];
  // Stays false when the record does not carry the flag, so such a record loads as collapsed.
  bool expanded = false;
  if (!companion::read_record(value.value(), {"x", "y", "width", "height"}, v, "expanded", &expanded)) {
    return std::nullopt;
  }
  // Clamping here means that an edited file with a huge or tiny size still gives a usable window
  // size.
  return clamped(OverlayGeometry{v[0], v[1], v[2], v[3], expanded});
}

std::optional<OverlayGeometry> read_overlay_geometry_value(const nlohmann::json& value) {
  double v[4];
  bool expanded = false;
  if (!companion::read_record(value, {"x", "y", "width", "height"}, v, "expanded", &expanded)) return std::nullopt;
  return clamped(OverlayGeometry{v[0], v[1], v[2], v[3], expanded});
}

std::string overlay_geometry_file_text(const OverlayGeometry& geometry) {
  // Works on a clamped copy, so the file holds limited sizes whatever the caller passed.
  OverlayGeometry g = clamped(geometry);
  using companion::file_number;
  return "{\n  \"x\": " + file_number(g.x) + ",\n  \"y\": " + file_number(g.y) + ",\n  \"width\": " +
         file_number(g.width) + ",\n  \"height\": " + file_number(g.height) + ",\n  \"expanded\": " +
         (g.expanded ? "true" : "false") + "\n}";
}

// Unlike the file text, this writes the geometry as given, without clamping.
std::string overlay_geometry_json(const OverlayGeometry& geometry) {
  nlohmann::ordered_json j;
  j["x"] = geometry.x;
  j["y"] = geometry.y;
  j["width"] = geometry.width;
  j["height"] = geometry.height;
  j["expanded"] = geometry.expanded;
  return j.dump();
}

std::optional<std::filesystem::path> geometry_path(platform::App& app) {
  return companion::data_file(app, "overlay-geometry.json");
}

// No directory, no readable file and an invalid record all give none, so callers cannot tell these
// cases apart.
std::optional<OverlayGeometry> load_geometry(platform::App& app) {
  auto path = geometry_path(app);
  if (!path) return std::nullopt;
  auto text = companion::read_text_file(*path);
  if (!text) return std::nullopt;
  return read_overlay_geometry(*text);
}

}  // namespace overlay
