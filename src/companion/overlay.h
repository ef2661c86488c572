#pragma once
// The in-match overlay window ("overlay"): its process-wide switches and counters, their setting files,
// the window's creation and chrome, and what the window does when the tracker publishes a live match
// and when the game starts and stops. In overlay mode the window floats above the game and may let
// clicks through; in companion mode it is an ordinary window that comes back for every new match.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "companion/live_match.h"
#include "companion/stored_positions.h"
#include "platform/app.h"

namespace overlay {

extern std::atomic<bool> ENABLED;        // "overlay-enabled", default on
extern std::atomic<bool> POST_MATCH;     // "overlay-post-match", default on
extern std::atomic<bool> COMPANION;      // "overlay-window-mode", default overlay mode (off)
extern std::atomic<bool> CLICK_THROUGH;  // not stored
extern std::atomic<bool> USER_CLOSED;    // not stored
extern std::atomic<uint32_t> SHOW_REQUESTS;
extern std::atomic<uint32_t> SHOWS_COMPLETED;
extern std::atomic<uint32_t> BUILD_ERRORS;
// The match id last followed in companion mode. Taken only after the tracker lock was released, and
// no other lock is taken while it is held.
extern std::mutex LAST_MATCH_MUTEX;
extern std::string LAST_MATCH;

inline constexpr const char* kLabel = "overlay";
inline constexpr const char* kCompanionTitle = "Marrowlight — Match";
inline constexpr const char* kOverlayTitle = "Marrowlight — Overlay";

// The setting files in the application data directory ("overlay-enabled", "overlay-post-match",
// "overlay-window-mode"); none when that directory cannot be resolved. The geometry file is in
// companion/stored_positions.h.
std::optional<std::filesystem::path> enabled_path(platform::App& app);
std::optional<std::filesystem::path> post_match_path(platform::App& app);
std::optional<std::filesystem::path> mode_path(platform::App& app);

// Start-up loaders (setup step, event-loop thread): each reads its file into its switch (a missing or
// unreadable file gives the default); never fail.
void load_enabled(platform::App& app);
void load_post_match(platform::App& app);
void load_window_mode(platform::App& app);

// Switches the overlay on or off and stores the switch (a failed write is ignored); off destroys the
// window. Switching on creates nothing: the next prewarm or live match does.
void set_enabled(platform::App& app, bool on);

// POST_MATCH := enabled, stored in "overlay-post-match".
void overlay_set_post_match(platform::App& app, bool enabled);

// Puts every switch and counter back to its initial value (tests).
void reset_state();

// The window "overlay", created hidden (saved size and on-screen position, title and on-top state by
// the window mode) when missing. Worker threads only (refused on the event-loop thread).
platform::Result<platform::WindowPtr> ensure_window(platform::App& app);

// Brings an existing window in line with the window mode: on top, out of the taskbar and title;
// in companion mode clicks no longer pass through.
void apply_chrome(platform::App& app);

// The tracker published a new live match (or null), after releasing the tracker lock; runs under the
// tracker's live-publish lock and may wait for the event loop. Shows the window for a playing or ended
// match (creating it when needed) and hides it otherwise, as the window mode says. Never on the loop.
void follow_live_match(platform::App& app, const std::optional<companion::LiveMatch>& live);
// The game started: builds the overlay window hidden when enabled (the watcher thread).
void prewarm(platform::App& app);
// The game stopped (event-loop thread): destroys the window unless companion mode keeps it.
void teardown(platform::App& app);

// Commands (event-loop thread).
// Companion or overlay mode, stored; a change clears USER_CLOSED; the chrome follows.
void overlay_set_window_mode(platform::App& app, bool companion);
// Clicks pass through the window exactly in overlay mode with `ignore` on.
void overlay_set_click_through(platform::App& app, bool ignore);
// The user closed the overlay: hidden, and held back in companion mode until the next match.
void overlay_user_close(platform::App& app);
// Collapsed to its 34 px bar (`compact`) or expanded to `height` (120..900); width 164..420.
void overlay_set_extent(platform::App& app, double width, double height, bool compact);
// Stores the geometry, clamped.
void overlay_save_geometry(platform::App& app, const OverlayGeometry& geometry);

}  // namespace overlay
