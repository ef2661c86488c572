#pragma once
// The in-match overlay window's process-wide switches, their setting files, and the operations other
// modules call. The window itself (creation, chrome, following the live match) arrives with the
// companion windows; until then the window operations leave the desktop untouched.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/app.h"
#include "tracker/records.h"

namespace overlay {

extern std::atomic<bool> ENABLED;        // "overlay-enabled", default on
extern std::atomic<bool> POST_MATCH;     // "overlay-post-match", default on
extern std::atomic<bool> COMPANION;      // "overlay-window-mode", default overlay mode (off)
extern std::atomic<bool> CLICK_THROUGH;  // not stored
extern std::atomic<bool> USER_CLOSED;    // not stored
extern std::atomic<uint32_t> SHOW_REQUESTS;
extern std::atomic<uint32_t> SHOWS_COMPLETED;
extern std::atomic<uint32_t> BUILD_ERRORS;

// The setting files in the application data directory ("overlay-enabled", "overlay-post-match",
// "overlay-window-mode"); none when that directory cannot be resolved. The geometry file is in
// companion/geometry.h.
std::optional<std::filesystem::path> enabled_path(platform::App& app);
std::optional<std::filesystem::path> post_match_path(platform::App& app);
std::optional<std::filesystem::path> mode_path(platform::App& app);

// Start-up loaders (setup step, event-loop thread): each reads its file into its switch (a missing or
// unreadable file gives the default); never fail.
void load_enabled(platform::App& app);
void load_post_match(platform::App& app);
void load_window_mode(platform::App& app);

// Switches the overlay on or off and stores the switch (a failed write is ignored).
void set_enabled(platform::App& app, bool on);

// Puts every switch and counter back to its initial value (tests).
void reset_state();

// The tracker published a new live match (or null), after releasing the tracker lock.
void follow_live_match(platform::App& app, const std::optional<tracker::LiveMatch>& live);
// The game started: builds the overlay window hidden when enabled.
void prewarm(platform::App& app);
// The game stopped (event-loop thread).
void teardown(platform::App& app);

}  // namespace overlay
