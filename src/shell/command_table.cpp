/*
 * Joins the commands of three modules into one list and runs the one that a page's call names.
 * Each shell entry is a small adapter: it calls the function that does the work and turns the
 * outcome into JSON text or an error. handle_command searches from the front and stops at the
 * first match, so the order of joining would decide between two entries of one name.
 */
#include "shell/command_table.h"

#include <nlohmann/json.hpp>

#include "companion/companion_commands.h"
#include "shell/game_watcher.h"
#include "shell/install_id.h"
#include "shell/main_window.h"
#include "shell/tray.h"
#include "tracker/tracker_command_entries.h"

namespace shell {

using platform::CommandArgs;
using platform::CommandEntry;

namespace {

using platform::App;
using platform::Result;

constexpr const char* kNull = "null";

// For commands with nothing to give back: success becomes JSON null, and an error text passes on
// unchanged.
Result<std::string> null_or_error(const Result<void>& r) {
  if (!r.ok()) return platform::make_error(r.error());
  return std::string(kNull);
}

// Adds the quotes and escapes that make the text valid JSON. The replace handler writes U+FFFD for
// invalid UTF-8, where the default one would throw.
std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<CommandEntry> shell_entries() {
  return {
      {"presence_open_main",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         show_main_window(app);
         return std::string(kNull);
       }},
      {"main_window_hide_to_tray",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         return null_or_error(main_window_hide_to_tray(app));
       }},
      {"main_window_set_fullscreen",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto on = args.boolean("on");
         if (!on) return platform::make_error(on.error());
         return null_or_error(main_window_set_fullscreen(app, *on));
       }},
      {"install_id_get",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         // No stored id is an answer here, not a failure: the page gets null, while
         // install_id_ensure below can reject.
         auto id = install_id::get(app);
         return id ? json_text(*id) : std::string(kNull);
       }},
      {"install_id_ensure",
       [](App& app, const CommandArgs&) -> Result<std::string> {
         auto id = install_id::ensure(app);
         if (!id) return platform::make_error(id.error());
         return json_text(*id);
       }},
      {"install_id_clear",
       [](App& app, const CommandArgs&) -> Result<std::string> { return null_or_error(install_id::clear(app)); }},
      {"tray_set_texts",
       [](App& app, const CommandArgs& args) -> Result<std::string> {
         auto texts = read_tray_texts(args);
         if (!texts) return platform::make_error(texts.error());
         set_tray_texts(app, std::move(*texts));
         return std::string(kNull);
       }},
      {"arena_is_running",
       [](App&, const CommandArgs&) -> Result<std::string> {
         // The bare words are already JSON booleans, so json_text, which would quote them, is not
         // used.
         return std::string(arena::RUNNING ? "true" : "false");
       }},
  };
}

}  // namespace

const std::vector<CommandEntry>& command_table() {
  // A local static is built once, even when several threads make the first call together, and the
  // const vector can then be read without a lock.
  static const std::vector<CommandEntry> table = [] {
    std::vector<CommandEntry> all = companion::command_entries();
    for (auto& entry : shell_entries()) all.push_back(std::move(entry));
    for (auto& entry : tracker::command_entries()) all.push_back(std::move(entry));
    return all;
  }();
  return table;
}

std::optional<platform::Result<std::string>> handle_command(platform::App& app,
                                                            const platform::CommandCall& call) {
  for (const auto& entry : command_table()) {
    if (entry.name != call.name) continue;
    CommandArgs args(entry.name, call.args);
    return entry.run(app, args);
  }
  // An empty optional means only that the name is unknown; a command that failed returns a filled
  // one holding its error.
  return std::nullopt;
}

}  // namespace shell
