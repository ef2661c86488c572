/*
 * Translates command calls into calls on the toast, overlay and presence code. A handler reads its
 * arguments one after another, answers with the error of the first that fails, and acts only once
 * all of them are read, so a refused call has changed nothing. Answers are JSON text, with null
 * standing both for success without a value and for a value that does not exist. The handlers keep
 * no state of their own: settings and windows are reached through the namespaces they call.
 */
#include "companion/companion_commands.h"

#include <string>

#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/stored_positions.h"
#include "companion/toast.h"
#include "companion/window_slot.h"

namespace companion {
namespace {

using platform::App;
using platform::Result;
using platform::CommandArgs;

const std::string kNull = "null";
const std::string kFalse = "false";

std::string boolean(bool value) { return value ? "true" : "false"; }

// An empty optional becomes null rather than {0, 0}, which is a position a window can really have.
std::string position_answer(const std::optional<platform::LogicalPosition>& p) {
  return p ? position_json(p->x, p->y) : kNull;
}

// The `geometry` argument as an {x, y} object or an [x, y] array.
Result<std::pair<double, double>> position_arg(const CommandArgs& args, const char* record) {
  // Two failures are kept apart: an error from args.value is passed on as it came, while a value
  // of the wrong shape gets a message naming `record`. That name appears only in the text and does
  // not affect the reading.
  auto value = args.value("geometry");
  if (!value) return platform::make_error(value.error());
  auto xy = read_position_value(value.value());
  if (!xy) {
    return args.invalid("geometry", std::string("invalid value, expected ") + record +
                                        " (an object {x, y} or an array [x, y] of numbers)");
  }
  return *xy;
}

// Reads two numbers (the margin commands check them and do nothing else).
Result<std::string> margins(const CommandArgs& args) {
  // Left is checked before top, so a call with both wrong reports left. The answer is false even
  // when both are good, unlike the null of the commands that act.
  auto left = args.number("left");
  if (!left) return platform::make_error(left.error());
  auto top = args.number("top");
  if (!top) return platform::make_error(top.error());
  return kFalse;
}

// The arguments are not looked at, so no call to such a command is refused for them.
Result<std::string> nothing(App&, const CommandArgs&) { return kNull; }

// A command with one boolean argument `key` handed to `run`.
platform::CommandEntry with_flag(const char* name, const char* key, void (*run)(App&, bool)) {
  // The closure holds `key` as a bare pointer, so its text must live as long as the entry; the
  // callers here pass string literals, which live for the whole run. `run` returns nothing, so a
  // failure inside it cannot reach the caller through the answer.
  return {name, [key, run](App& app, const CommandArgs& args) -> Result<std::string> {
            auto on = args.boolean(key);
            if (!on) return platform::make_error(on.error());
            run(app, *on);
            return kNull;
          }};
}

std::vector<platform::CommandEntry> toast_entries() {
  return {
      {"toast_show",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto title = args.text("title");
         if (!title) return platform::make_error(title.error());
         auto body = args.text("body");
         if (!body) return platform::make_error(body.error());
         // Title and body are copied into the closure because the argument results are locals of
         // this handler and the work may outlast it. The App is held by reference and must outlive
         // the work. The null answer does not tell whether the toast was shown.
         spawn_or_die(app, [&app, title = *title, body = *body] { toast::show_toast(app, title, body); });
         return kNull;
       }},
      {"toast_pending",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         auto pending = toast::toast_pending(app);
         return pending ? toast::payload_json(*pending) : kNull;
       }},
      {"toast_drawn",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         toast::toast_drawn(app);
         return kNull;
       }},
      {"toast_fit",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto height = args.number("height");
         if (!height) return platform::make_error(height.error());
         toast::toast_fit(app, *height);
         return kNull;
       }},
      with_flag("toast_move_mode", "on", toast::toast_move_mode),
      with_flag("toast_set_enabled", "enabled", toast::toast_set_enabled),
      {"toast_save_geometry",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         // Both {x: 10, y: 20} and [10, 20] arrive here as the pair (10, 20), first being x and
         // second y.
         auto xy = position_arg(args, "ToastGeometry");
         if (!xy) return platform::make_error(xy.error());
         toast::toast_save_geometry(app, toast::ToastGeometry{xy->first, xy->second});
         return kNull;
       }},
      {"toast_reset_position",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         return position_answer(toast::toast_reset_position(app));
       }},
      {"toast_set_margins", [](App&, const CommandArgs& args) { return margins(args); }},
      {"toast_layer_geometry", nothing},
  };
}

// The queries for the enabled and companion flags read memory, not the setting files. Before
// load_enabled, load_window_mode or a setter has run, they answer the starting values, true and
// false.
std::vector<platform::CommandEntry> overlay_entries() {
  return {
      with_flag("overlay_set_enabled", "enabled", overlay::set_enabled),
      {"overlay_is_enabled",
       [](App&, const CommandArgs&) -> Result<std::string> { return boolean(overlay::ENABLED); }},
      with_flag("overlay_set_post_match", "enabled", overlay::overlay_set_post_match),
      with_flag("overlay_set_window_mode", "companion", overlay::overlay_set_window_mode),
      {"overlay_is_companion",
       [](App&, const CommandArgs&) -> Result<std::string> { return boolean(overlay::COMPANION); }},
      with_flag("overlay_set_click_through", "ignore", overlay::overlay_set_click_through),
      {"overlay_set_extent",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto width = args.number("width");
         if (!width) return platform::make_error(width.error());
         // Height is read even when compact is set, although overlay_set_extent then uses the
         // fixed bar height instead, so a bad height refuses a compact call too.
         auto height = args.number("height");
         if (!height) return platform::make_error(height.error());
         auto compact = args.boolean("compact");
         if (!compact) return platform::make_error(compact.error());
         overlay::overlay_set_extent(app, *width, *height, *compact);
         return kNull;
       }},
      {"overlay_user_close",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         overlay::overlay_user_close(app);
         return kNull;
       }},
      {"overlay_get_geometry",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         auto saved = overlay::load_geometry(app);
         return saved ? overlay::overlay_geometry_json(*saved) : kNull;
       }},
      {"overlay_save_geometry",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto value = args.value("geometry");
         if (!value) return platform::make_error(value.error());
         // The overlay's record holds a size and an expanded flag besides the position, so
         // position_arg does not fit here.
         auto geometry = overlay::read_overlay_geometry_value(value.value());
         if (!geometry) {
           return args.invalid("geometry",
                               "invalid value, expected OverlayGeometry (an object {x, y, width, height, "
                               "expanded?} or an array [x, y, width, height, expanded?])");
         }
         overlay::overlay_save_geometry(app, *geometry);
         return kNull;
       }},
      {"overlay_set_margins", [](App&, const CommandArgs& args) { return margins(args); }},
      {"overlay_layer_geometry", nothing},
  };
}

std::vector<platform::CommandEntry> presence_entries() {
  return {
      with_flag("presence_set_enabled", "enabled", presence::presence_set_enabled),
      {"presence_is_enabled",
       [](App&, const CommandArgs&) -> Result<std::string> { return boolean(presence::ENABLED); }},
      {"presence_open_menu",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto width = args.number("width");
         if (!width) return platform::make_error(width.error());
         auto height = args.number("height");
         if (!height) return platform::make_error(height.error());
         // The two numbers are copied and the App is held by reference, as in toast_show. What
         // open_menu does is not reported in the answer.
         spawn_or_die(app, [&app, w = *width, h = *height] { presence::open_menu(app, w, h); });
         return kNull;
       }},
      {"presence_close_menu",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         presence::destroy_menu(app);
         return kNull;
       }},
      {"presence_close_menu_if_unfocused",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         presence::presence_close_menu_if_unfocused(app);
         return kNull;
       }},
      {"presence_set_size",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto width = args.number("width");
         if (!width) return platform::make_error(width.error());
         auto height = args.number("height");
         if (!height) return platform::make_error(height.error());
         // An error from optional_number still ends the command before any size is set. What an
         // absent margin means is left to presence_set_size.
         auto margin_x = args.optional_number("marginX");
         if (!margin_x) return platform::make_error(margin_x.error());
         auto margin_y = args.optional_number("marginY");
         if (!margin_y) return platform::make_error(margin_y.error());
         presence::presence_set_size(app, *width, *height, *margin_x, *margin_y);
         return kNull;
       }},
      {"presence_get_geometry",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         auto saved = presence::load_geometry(app);
         return saved ? position_json(saved->x, saved->y) : kNull;
       }},
      {"presence_save_geometry",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto xy = position_arg(args, "PresenceGeometry");
         if (!xy) return platform::make_error(xy.error());
         presence::presence_save_geometry(app, presence::PresenceGeometry{xy->first, xy->second});
         return kNull;
       }},
      {"presence_set_margins", [](App&, const CommandArgs& args) { return margins(args); }},
      {"presence_layer_geometry", nothing},
  };
}

}  // namespace

std::vector<platform::CommandEntry> command_entries() {
  std::vector<platform::CommandEntry> all = toast_entries();
  // The loop keeps the temporary list alive until it ends, so entries can be moved out of it,
  // which spares copying their closures. Names are not compared, so a new command needs one that
  // no group uses yet.
  for (auto& e : overlay_entries()) all.push_back(std::move(e));
  for (auto& e : presence_entries()) all.push_back(std::move(e));
  return all;
}

}  // namespace companion
