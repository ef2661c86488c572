#pragma once
// The alert window ("toast"): a small frameless window, 344 x 104, that floats above everything for a
// few seconds to announce a recorded match, the tray hint or a test alert; and its placement mode, in
// which the window shows a drag grip, takes the mouse and stays until the mode ends.
//
// An alert's time counts from the moment the player can see it: its window shown and its page saying it
// has drawn the alert (`toast_drawn`), in whichever order those come. A page that loads slowly (a busy
// machine, the game running) still gives the alert its whole time; a page that never says so has the
// window taken down after kPageWait.
//
// Every new alert and every placement-mode change raises GENERATION. The threads and posted tasks of an
// older generation do nothing: a hide timer destroys the window only when, on the event loop at the
// moment of destruction, its generation is still the current one; a presentation that finds no window
// has one created again, so no alert is lost to an older alert's destruction.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "companion/stored_positions.h"
#include "platform/app.h"

namespace toast {

inline constexpr const char* kLabel = "toast";
inline constexpr const char* kMovingEvent = "toast:moving";
inline constexpr const char* kToastEvent = "mlg:toast";
inline constexpr double kWidth = 344;
inline constexpr double kHeight = 104;
// The tallest the alert grows for its text when no monitor says how much room the screen has; with
// one, the height of the work area it is on is the limit.
inline constexpr double kMaxHeight = 900;
inline constexpr uint64_t kLingerMs = 7000;
// How long an alert stays once it is shown and drawn.
inline constexpr auto kHideAfter = std::chrono::seconds(7) + std::chrono::nanoseconds(350'000'000);
// How long a shown alert waits for its page to draw it before the window is taken down anyway. A new
// alert window loads its page from scratch; on a machine this busy (the game, a build) that was seen
// to take 10 to 15 s and more; until it draws, the window shows nothing of its own and lets clicks
// through.
inline constexpr auto kPageWait = std::chrono::seconds(30);

// The payload of "mlg:toast" and the answer of toast_pending.
struct ToastPayload {
  std::string title;
  std::string body;
  uint64_t linger_ms = 0;  // "lingerMs"
  bool moving = false;     // "moving": the placement-mode preview
  bool operator==(const ToastPayload&) const = default;
};

extern std::atomic<bool> ENABLED;  // "toast-window-enabled", default on
extern std::atomic<bool> MOVING;   // placement mode is active
extern std::atomic<uint64_t> GENERATION;
// The last alert or preview; kept after the window is gone.
struct PendingAlert {
  ToastPayload payload;
  uint64_t stored_ms = 0;                  // monotonic time it was stored
  std::optional<uint64_t> linger_from_ms;  // monotonic time its time began to run; none while it waits
};
extern std::mutex PENDING_MUTEX;
extern std::optional<PendingAlert> PENDING;

// Compact JSON, keys in record order; text that is not UTF-8 is written with replacement characters.
std::string payload_json(const ToastPayload& payload);

// "toast-window-enabled" and "toast-geometry.json" in the application data directory; none when that
// directory cannot be resolved.
std::optional<std::filesystem::path> enabled_path(platform::App& app);
std::optional<std::filesystem::path> geometry_path(platform::App& app);

// Start-up loader (setup step): reads "toast-window-enabled" into ENABLED; never fails.
void load_enabled(platform::App& app);

// The saved alert position; none when nothing valid is stored.
std::optional<ToastGeometry> load_geometry(platform::App& app);

// Shows an alert with `title` and `body` (as text, never markup) for 7.35 s from when its page has drawn
// it, or until kPageWait has passed without that. Worker threads only; does nothing while alerts are
// switched off.
void show_toast(platform::App& app, const std::string& title, const std::string& body);

// The window "toast", created hidden and click-through when missing. Worker threads only (refused on
// the event-loop thread).
platform::Result<platform::WindowPtr> ensure_window(platform::App& app);

// Placement mode on or off, as the command asks: raises GENERATION at once (commands arrive in order)
// and hands the window work to a short thread that acts only while that generation is current.
// Event-loop thread.
void toast_move_mode(platform::App& app, bool on);

// Ends placement mode and destroys the window. Event-loop thread.
void destroy(platform::App& app);

// Sets MOVING; emits "toast:moving" with the new value when it changed.
void set_moving(platform::App& app, bool on);

// The top-right corner of the primary monitor (else the first listed), 16 px in from its edges; none
// without monitors.
std::optional<platform::LogicalPosition> corner_position(platform::App& app);

// The saved position when it is still on screen (or no monitor is listed), else the corner.
std::optional<platform::LogicalPosition> resolve_position(platform::App& app);

// The pending alert with the time it has left (all of it while it waits for its page, until kPageWait
// has passed since it was stored), the preview while placement mode lasts, or none.
std::optional<ToastPayload> toast_pending(platform::App& app);

// The alert window's page has drawn the alert it was last given: the alert's time begins to run once
// its window is shown too. Said of the placement preview, of an alert already running its time or when
// no alert is wanted, it changes nothing. Event-loop thread.
//
// The page names no alert: a page that drew an older alert and says so as a newer one is presented
// starts the newer one's time early by the moment that page takes to draw it.
void toast_drawn(platform::App& app);

// The alert window's page needs `height` logical pixels to show the alert it was given: the window
// takes that height, at least kHeight and at most the height of the work area of the monitor it is on
// (kMaxHeight when no monitor is known), and where growing down would pass the bottom of that work area
// it moves up, never above the area's top. Said of the placement preview, without a window, or of a
// height that is no number, it changes nothing. Event-loop thread.
void toast_fit(platform::App& app, double height);

// Where a window of `height` goes when the alert at its default height would sit at `position`: as
// high as it is, or moved up to keep its bottom within the work area of the monitor that rectangle
// overlaps most. Unchanged without monitors, outside every monitor, or at the default height.
platform::LogicalPosition within_work_area(platform::App& app, platform::LogicalPosition position, double height);

// Switches alerts on or off and stores the switch; off also ends an alert or placement mode at once.
// Event-loop thread.
void toast_set_enabled(platform::App& app, bool enabled);

// Stores the position; the window is not moved.
void toast_save_geometry(platform::App& app, const ToastGeometry& geometry);

// Forgets the stored position, moves a shown window to the corner (posted), and answers the corner as
// computed now (none without monitors).
std::optional<platform::LogicalPosition> toast_reset_position(platform::App& app);

// Puts every switch, counter and the pending alert back to their initial values (tests).
void reset_state();

}  // namespace toast
