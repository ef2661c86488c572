#pragma once
// The overlay's health record inside the diagnostic export: its switches, its window as the platform
// sees it, its saved geometry and its counters.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/app.h"

namespace overlay {

struct OverlayDiagnostic {
  bool enabled = false;                          // "enabled": ENABLED
  std::string mode;                              // "mode": "companion" or "overlay"
  bool closed_by_user = false;                   // "closedByUser": USER_CLOSED
  bool post_match = false;                       // "postMatch": POST_MATCH
  bool click_through = false;                    // "clickThrough": CLICK_THROUGH
  bool window_exists = false;                    // "windowExists"
  std::optional<bool> window_visible;            // "windowVisible": null without a window or an answer
  std::optional<bool> window_minimized;          // "windowMinimized": likewise
  std::optional<bool> window_on_screen;          // "windowOnScreen": null also when no monitor is listed
  bool layer_surface = false;                    // "layerSurface": always false
  bool saved_position = false;                   // "savedPosition"
  std::optional<bool> saved_position_on_screen;  // "savedPositionOnScreen"
  uint64_t monitors = 0;                         // "monitors"
  uint32_t show_requests = 0;                    // "showRequests"
  uint32_t shows_completed = 0;                  // "showsCompleted"
  uint32_t build_errors = 0;                     // "buildErrors"
  bool operator==(const OverlayDiagnostic&) const = default;
};

// Builds the record. Queries the window "overlay" and the monitors, so it must not run with the
// tracker lock held; any thread.
OverlayDiagnostic build_diagnostic(platform::App& app);

// The record as a JSON object; its keys come out in ascending order (nlohmann::json sorts them), as
// the diagnostic export writes every level.
nlohmann::json diagnostic_json(const OverlayDiagnostic& diagnostic);

// diagnostic_json(build_diagnostic(app)).
nlohmann::json diagnostic_json(platform::App& app);

}  // namespace overlay
