// The companion windows' stored settings: switch files, the window-mode file, the overlay geometry
// file, and the monitor rectangles with the on-screen test.

#include <gtest/gtest.h>

#include <string>

#include "companion/monitor_rects.h"
#include "companion/settings_file.h"
#include "companion/stored_positions.h"

namespace {

// White space at the ends and letter case do not matter, but the rest must match as a whole: "00",
// "0 0" and "falsey" stay on. Anything unknown, the empty text included, means on, so a damaged
// file does not turn a window off.
TEST(SwitchFile, OnlyZeroAndFalseSwitchOff) {
  struct Case {
    std::string text;
    bool on;
  } cases[] = {
      {"0", false}, {"false", false}, {"  FALSE \n", false}, {"FaLsE", false}, {"\t0\r\n", false},
      {"1", true},  {"", true},       {"no", true},          {"off", true},    {"00", true},
      {"0 0", true}, {"falsey", true},
  };
  // The brackets make blanks and empty texts visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(companion::switch_text_is_on(c.text), c.on) << "[" << c.text << "]";
}

// The opposite default to the switch files: only the three known words choose companion mode, and
// everything else, such as an empty text or "companions", means overlay.
TEST(WindowModeFile, CompanionOneOrTrueInAnyCase) {
  struct Case {
    std::string text;
    bool companion;
  } cases[] = {
      {"companion", true}, {"Companion", true}, {" COMPANION\n", true}, {"true", true}, {"TRUE", true},
      {"1", true},         {"overlay", false},  {"2", false},           {"", false},    {"companions", false},
      {"companion mode", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companion::mode_text_is_companion(c.text), c.companion) << "[" << c.text << "]";
  }
}

// Sizes out of range are corrected, while a wrong shape refuses the whole record. The rows show
// the limits: width 10 becomes 164 and 1000 becomes 420, height 50 becomes 120 and 5000 becomes
// 900. Unknown keys are skipped, but a known key given twice is refused.
TEST(OverlayGeometryFile, ReadsObjectsAndArraysClampedAndRefusesBadShapes) {
  using overlay::OverlayGeometry;
  struct Case {
    std::string json;
    std::optional<OverlayGeometry> geometry;
  } cases[] = {
      {R"({"x": 10, "y": 20.5, "width": 300, "height": 600, "expanded": true})", OverlayGeometry{10, 20.5, 300, 600, true}},
      {R"({"height": 200, "width": 200, "y": 2, "x": 1})", OverlayGeometry{1, 2, 200, 200, false}},
      {R"({"x": 0, "y": 0, "width": 1000, "height": 50})", OverlayGeometry{0, 0, 420, 120, false}},
      {R"({"x": 0, "y": 0, "width": 10, "height": 5000, "extra": [1]} )", OverlayGeometry{0, 0, 164, 900, false}},
      {"[5, 6, 200, 300]", OverlayGeometry{5, 6, 200, 300, false}},
      {"[5, 6, 200, 300, true]", OverlayGeometry{5, 6, 200, 300, true}},
      {R"({"x": 1, "x": 2, "y": 0, "width": 200, "height": 200})", std::nullopt},  // key given twice
      {R"({"x": 1, "width": 200, "height": 200})", std::nullopt},                  // missing y
      {R"({"x": "1", "y": 0, "width": 200, "height": 200})", std::nullopt},        // wrong type
      {R"({"x": 1, "y": 0, "width": 200, "height": 200, "expanded": 1})", std::nullopt},
      {"[5, 6, 200]", std::nullopt},
      {"[5, 6, 200, 300, true, 1]", std::nullopt},
      {R"({"x": 1, "y": 0, "width": 200, "height": 200} x)", std::nullopt},  // text after the value
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::read_overlay_geometry(c.json), c.geometry) << c.json;
}

TEST(OverlayGeometryFile, WritesOneKeyPerLineWithADecimalDigitAndClamps) {
  // The writer clamps as well: 1280 becomes 420.0, while 600.25 lies within 120 to 900 and keeps
  // its fraction.
  EXPECT_EQ(overlay::overlay_geometry_file_text({100, 50, 1280, 600.25, true}),
            "{\n  \"x\": 100.0,\n  \"y\": 50.0,\n  \"width\": 420.0,\n  \"height\": 600.25,\n  \"expanded\": true\n}");
  // 200 and 300 are within the limits, so the record comes back unchanged; a size outside them
  // would not survive the round trip.
  auto back = overlay::read_overlay_geometry(overlay::overlay_geometry_file_text({-3.5, 7, 200, 300, false}));
  EXPECT_EQ(back, (overlay::OverlayGeometry{-3.5, 7, 200, 300, false}));

  // Plain decimals whatever the magnitude: no exponent even where it would be shorter.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1280, "1280.0"},    {0, "0.0"},           {-0.0, "-0.0"},         {0.5, "0.5"},
      {100000, "100000.0"}, {-200000, "-200000.0"}, {0.0001, "0.0001"}, {1.0 / 3, "0.3333333333333333"},
      {1e21, "1000000000000000000000.0"},
  };
  // Whole numbers still get ".0", and negative zero keeps its sign.
  for (const auto& c : cases) EXPECT_EQ(companion::file_number(c.value), c.text) << c.value;
}

TEST(Monitors, RectanglesAreLogicalWithTheScaleFactorFloored) {
  std::vector<platform::Monitor> monitors = {
      {"a", {0, 0}, {3840, 2160}, 2.0, std::nullopt},
      {"b", {-1000, 100}, {1000, 800}, 0.25, std::nullopt},  // taken as 0.5
  };
  auto rects = overlay::rects_of(monitors);
  ASSERT_EQ(rects.size(), 2u);
  // Position and size are both divided by the scale: 3840 / 2 = 1920 and 2160 / 2 = 1080. For the
  // second monitor the floor of 0.5 doubles everything, so -1000 becomes -2000 and 800 becomes
  // 1600.
  EXPECT_EQ(rects[0], (overlay::MonitorRect{0, 0, 1920, 1080}));
  EXPECT_EQ(rects[1], (overlay::MonitorRect{-2000, 200, 2000, 1600}));
}

// Width and height of the overlap must each reach their threshold on the same monitor. An alert
// with its top at 1080 - 52 shows 52 px and passes, while one at 1080 - 51 fails. The 30 px rows
// differ by threshold: enough for the alert, too little for the overlay.
TEST(Monitors, OnScreenNeedsBothOverlapsOnOneMonitor) {
  // The monitors touch at x = 1920, so the right edge of the desktop is at 3840.
  std::vector<overlay::MonitorRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  struct Case {
    const char* name;
    double x, y, w, h;
    overlay::OnScreenThresholds t;
    bool on;
  } cases[] = {
      {"inside", 100, 100, 344, 104, overlay::kToastThresholds, true},
      {"30 px inside the right edge: alert", 3840 - 30, 100, 344, 104, overlay::kToastThresholds, true},
      {"30 px inside the right edge: overlay", 3840 - 30, 100, 360, 34, overlay::kOverlayThresholds, false},
      {"too little height below the bottom", 100, 1080 - 51, 344, 104, overlay::kToastThresholds, false},
      {"enough height at the bottom", 100, 1080 - 52, 344, 104, overlay::kToastThresholds, true},
      // Spread over both monitors with 20 px on each: neither part reaches 24.
      {"split between monitors", 1920 - 20, 100, 40, 104, overlay::kToastThresholds, false},
      {"far away", 10000, 10000, 344, 104, overlay::kToastThresholds, false},
  };
  for (const auto& c : cases) EXPECT_EQ(overlay::on_screen(c.x, c.y, c.w, c.h, two, c.t), c.on) << c.name;
  // With nothing to test against, even a far position counts as on screen, so an empty monitor
  // list does not condemn a saved position.
  EXPECT_TRUE(overlay::on_screen(10000, 10000, 1, 1, {}, overlay::kOverlayThresholds));  // no monitors listed
}

}  // namespace
