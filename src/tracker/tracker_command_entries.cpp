/*
 * Connects command names to the tracker's functions. Each handler reads its arguments, returns an
 * error if one does not fit, calls the tracker or an export, and turns the outcome into JSON text.
 * Plain text passes through json_string, records through record_answer, and commands with nothing
 * to report answer null. The table at the end is the only way to reach the handlers from outside.
 */
#include "tracker/tracker_command_entries.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tracker/exports.h"
#include "tracker/record_json.h"
#include "tracker/tracker_commands.h"

namespace tracker {

namespace {

using platform::App;
using platform::Result;
using platform::CommandArgs;

constexpr const char* kNull = "null";

// A text answer as a JSON string. A path is not always valid UTF-8; the answer must still be JSON.
std::string json_string(const std::string& text) {
  // The default error handler would throw on invalid UTF-8; replace writes U+FFFD instead. An
  // indent of -1 keeps the output on one line.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The compact form of a record; text that is not valid UTF-8 (a log path from an odd home folder) is
// written with replacement characters, since these readers never fail.
template <class Record>
std::string record_answer(const Record& record) {
  // The strict form comes first. Only when it fails is the record built again as a document and
  // dumped with replacement, so valid text is never altered.
  auto text = to_json(record);
  if (text) return *text;
  return to_json_value(record).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// An error passes through as it is; only a successful text is quoted and escaped into a JSON
// string.
Result<std::string> text_answer(Result<std::string> result) {
  if (!result) return platform::make_error(result.error());
  return json_string(*result);
}

Result<std::string> run_notify_set_match_end(App& app, const CommandArgs& args) {
  auto enabled = args.boolean("enabled");
  if (!enabled) return platform::make_error(enabled.error());
  notify_set_match_end(app, *enabled);
  return std::string(kNull);
}

Result<std::string> run_status(App& app, const CommandArgs&) { return record_answer(tracker_status(app)); }

// Differs from live_to_json in that text with invalid UTF-8 still gives an answer, by way of
// record_answer.
Result<std::string> run_live(App& app, const CommandArgs&) {
  auto live = tracker_live(app);
  if (!live) return std::string(kNull);
  return record_answer(*live);
}

Result<std::string> run_matches(App& app, const CommandArgs&) {
  // Ready-made text is returned unchanged. Without it, the matches are fetched and dumped with
  // replacement characters, so a single bad name cannot cost the caller the whole list.
  if (auto text = tracker_matches_json(app)) return *text;
  const std::vector<TrackedMatch> matches = tracker_matches(app);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TrackedMatch& m : matches) list.push_back(to_json_value(m));
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::string> run_history_revision(App& app, const CommandArgs&) {
  return json_string(tracker_history_revision(app));
}

Result<std::string> run_history_changes(App& app, const CommandArgs& args) {
  auto since = args.text("since");
  if (!since) return platform::make_error(since.error());
  // The result is handed on without quoting, so the function must deliver finished JSON text;
  // wrapping it in text_answer would turn it into a string.
  return tracker_history_changes(app, *since);
}

Result<std::string> run_deleted_ids(App& app, const CommandArgs&) {
  nlohmann::json ids = tracker_deleted_ids(app);
  return ids.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::string> run_clear(App& app, const CommandArgs&) {
  auto cleared = tracker_clear(app);
  if (!cleared) return platform::make_error(cleared.error());
  return std::string(kNull);
}

Result<std::string> run_delete_matches(App& app, const CommandArgs& args) {
  auto ids = args.text_list("matchIds");
  if (!ids) return platform::make_error(ids.error());
  auto removed = tracker_delete_matches(app, *ids);
  if (!removed) return platform::make_error(removed.error());
  // A plain decimal number is already valid JSON, so removing three matches answers 3 without
  // quotes.
  return std::to_string(*removed);
}

Result<std::string> run_export_csv(App& app, const CommandArgs&) { return text_answer(export_csv(app)); }

Result<std::string> run_export_decklists(App& app, const CommandArgs& args) {
  auto value = args.value("decks");
  if (!value) return platform::make_error(value.error());
  // A malformed list refuses the call before any folder is chosen or created.
  auto decks = read_deck_exports(*value);
  if (!decks) return args.invalid("decks", decks.error());
  return text_answer(export_decklists(app, *decks));
}

Result<std::string> run_export_diagnostic(App& app, const CommandArgs&) {
  return text_answer(export_diagnostic(app));
}

}  // namespace

// A new command needs a handler with the same two parameters and a row here. The string on the
// left is the name callers use, so changing it breaks them even though the code still compiles.
std::vector<platform::CommandEntry> command_entries() {
  return {
      {"notify_set_match_end", run_notify_set_match_end},
      {"tracker_status", run_status},
      {"tracker_live", run_live},
      {"tracker_matches", run_matches},
      {"tracker_history_revision", run_history_revision},
      {"tracker_history_changes", run_history_changes},
      {"tracker_deleted_ids", run_deleted_ids},
      {"tracker_clear", run_clear},
      {"tracker_delete_matches", run_delete_matches},
      {"tracker_export_csv", run_export_csv},
      {"tracker_export_decklists", run_export_decklists},
      {"tracker_export_diagnostic", run_export_diagnostic},
  };
}

}  // namespace tracker
