#pragma once
// The presence badge ("presence"), a small window that floats while the game runs, and its menu
// ("presence-menu"). The badge sits in the bottom-left corner of the primary monitor unless the user
// placed it; its page resizes it to its content, keeping its bottom edge in place.
//
// The badge's position and size are one record behind one mutex, so a reader never sees a new x with
// an old y.

#include <atomic>
#include <filesystem>
#include <optional>

#include "companion/stored_positions.h"
#include "platform/app.h"

namespace presence {

inline constexpr const char* kLabel = "presence";
inline constexpr const char* kMenuLabel = "presence-menu";
inline constexpr const char* kMenuEvent = "presence:menu";
inline constexpr double kInitialWidth = 158;
inline constexpr double kInitialHeight = 40;

extern std::atomic<bool> ENABLED;      // "presence-enabled", default on
extern std::atomic<bool> USER_PLACED;  // the position came from the user; never cleared during a run

// The badge's last position (none until it was first placed) and its current logical size.
struct BadgePlace {
  std::optional<platform::LogicalPosition> position;
  platform::LogicalSize size{kInitialWidth, kInitialHeight};
};

// A copy of the record, read under its mutex.
BadgePlace badge_place();
// Sets the last position.
void remember_xy(double x, double y);
double badge_w();
double badge_h();

// "presence-enabled" and "presence-geometry.json" in the application data directory; none when that
// directory cannot be resolved.
std::optional<std::filesystem::path> enabled_path(platform::App& app);
std::optional<std::filesystem::path> geometry_path(platform::App& app);

// Start-up loader (setup step): reads "presence-enabled" into ENABLED; never fails.
void load_enabled(platform::App& app);

// The saved badge position as stored; none when nothing valid is saved.
std::optional<PresenceGeometry> load_geometry(platform::App& app);

// Where a badge of w x h goes: the saved position when on screen (sets USER_PLACED), else the
// remembered one when the user placed the badge and it is on screen, else the primary monitor's
// bottom-left corner ((16, 16) without a primary monitor).
platform::LogicalPosition resolve_position(platform::App& app, double w, double h);

// Where a menu of mw x mh goes: above the badge (below it when there is no room), inside the monitor
// holding most of the badge, or the primary monitor when none does; none without either.
std::optional<platform::LogicalPosition> menu_xy(platform::App& app, double mw, double mh);

// The badge window, created hidden at its resolved position when missing. Worker threads only.
platform::Result<platform::WindowPtr> ensure_window(platform::App& app);

// The game runs, as the game-process watcher last saw it: the badge and its menu exist only while it
// does. The watcher hands over every change before it shows or removes the companion windows.
void set_game_running(bool running);

// Shows the badge when it is on and the game runs (the watcher, or presence_set_enabled's thread).
// Worker threads only.
void show(platform::App& app);

// Opens the menu at width x height (clamped to 180..420 x 80..620). Worker threads only.
void open_menu(platform::App& app, double width, double height);

// Destroys the menu window and emits "presence:menu" false; without a menu nothing happens. Answers
// whether there was one.
bool destroy_menu(platform::App& app);

// Closes the menu unless the badge or the menu has the keyboard focus. Event-loop thread.
void presence_close_menu_if_unfocused(platform::App& app);

// Stores the new size (80..420 x 24..700) and, when the badge exists, moves and resizes it in one
// request: to the margins when both are given, else keeping its left and bottom edges. Event-loop
// thread.
void presence_set_size(platform::App& app, double width, double height, std::optional<double> margin_x,
                       std::optional<double> margin_y);

// Switches the badge on (shown on a new thread when the game runs) or off (badge and menu destroyed),
// and stores the switch. Event-loop thread.
void presence_set_enabled(platform::App& app, bool enabled);

// Marks the badge as placed by the user, remembers the position and stores it; the window is not moved.
void presence_save_geometry(platform::App& app, const PresenceGeometry& geometry);

// Puts the switches and the badge record back to their initial values (tests); the game's running state
// is reset with the game-process watcher's.
void reset_state();

}  // namespace presence
