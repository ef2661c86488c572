#pragma once
// The user's exports: the match history as CSV, one text file per decklist in a dated folder, and a
// diagnostic report of counters and flags. Each is written into the Downloads folder (else the
// application data directory), which is made when a fresh profile has none yet, and revealed in the
// file manager; each answers the path it wrote, as joined (folder plus name), or the display text of
// what went wrong. Exports are the user's own files: they get the modes the user's umask gives, not the
// program's private ones.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.h"
#include "platform/result.h"
#include "tracker/records.h"

namespace tracker {

// The exact first line of the CSV export, line feed included.
extern const char* const kCsvHeader;

// One CSV field: quoted (quotation marks doubled) when it holds a line feed, a carriage return, a
// quotation mark or a comma; otherwise unchanged.
std::string csv_escape(std::string_view value);

// A field whose text another player chose (their screen name): as `csv_escape`, except that a value
// starting with "=", "+", "-" or "@" is always quoted and gets a single quote in front, so a spreadsheet
// shows it as text instead of running it as a formula.
std::string csv_escape_foreign(std::string_view value);

// The whole CSV text for `matches`, rows in the given order.
std::string matches_csv(const std::vector<TrackedMatch>& matches);

// A file stem that is safe on every common file system and always names a file inside its folder:
// unsafe characters become hyphens, blanks and dots are trimmed at both ends, at most 80 characters,
// device names get "-deck" appended, and an empty result becomes "deck".
std::string safe_file_stem(std::string_view name);

// What identifies the user in a text: their home folder, user name (either may be empty) and other
// folders of theirs (the application data directory).
struct PrivateNames {
  std::string home;
  std::string user;
  std::vector<std::string> folders;
};

// The user's home, name and data directory as this process sees them (HOME, USER, else LOGNAME, else
// the home folder's name).
PrivateNames private_names(platform::App& app);

// `text` with every absolute file path replaced by "<path>", the home folder by "<home>" and the user
// name by "<user>", so an error text can be shown in public.
std::string scrub_private_text(std::string_view text, const PrivateNames& names);

// What the diagnostic report is built from.
struct DiagnosticInputs {
  uint64_t generated_at_ms = 0;
  TrackerStatus status;
  std::optional<uint64_t> matches_on_disk;   // none: the history file is unknown or unreadable
  uint64_t write_errors = 0;
  uint64_t persist_repairs = 0;
  std::optional<std::string> last_write_error;  // already scrubbed
  nlohmann::json overlay = nlohmann::json::object();
};

// The report object; its keys are sorted at every level.
nlohmann::json diagnostic_report(const DiagnosticInputs& inputs);

// Lines of `text` (cut at line feeds) that are not empty after trimming white space.
uint64_t count_nonblank_lines(std::string_view text);

// The export folder (platform::prepare_export_folder), made if it was missing; else "No folder to write
// to: {}" when no folder can be named, or `cannot_make` followed by the reason when it cannot be made.
platform::Result<std::filesystem::path> export_folder(platform::App& app, std::string_view cannot_make);

// tracker_export_csv: "No matches to export yet.", "No folder to write to: {}", "Could not write CSV: {}"
// (also when the Downloads folder cannot be made).
platform::Result<std::string> export_csv(platform::App& app);

// tracker_export_decklists: "No decklists to export yet — play a match and Arena will register one.",
// "No folder to write to: {}", "Could not create the export folder: {}", "Could not write {}: {}" (files
// written before stay), "None of those decks had a list to write." (the empty folder stays).
platform::Result<std::string> export_decklists(platform::App& app, const std::vector<DeckExport>& decks);

// tracker_export_diagnostic: "No folder to write to: {}", "Could not write diagnostic: {}" (also when the
// Downloads folder cannot be made), or the JSON writer's error text.
platform::Result<std::string> export_diagnostic(platform::App& app);

}  // namespace tracker
