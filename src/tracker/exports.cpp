/*
 * Turns recorded matches, decklists and tracker counters into files the user can open. The CSV and
 * diagnostic exports copy what they need from TrackerShared under its mutex and do the formatting
 * and disk work after the lock is released; the decklist export works from the list it is handed.
 * From there the three take the same path: find the folder through export_folder, build a dated
 * name, write atomically, reveal the result and return its path. The first failure ends an export
 * with a text for the user.
 */
#include "tracker/exports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "build_settings.h"
#include "companion/overlay_diagnostic.h"
#include "platform/atomic_file.h"
#include "platform/export_folder.h"
#include "platform/file_modes.h"
#include "platform/unicode_text.h"
#include "tracker/history_write_errors.h"
#include "tracker/iso_date.h"
#include "tracker/tracker_commands.h"
#include "tracker/tracker_shared.h"
#include "tracker/utf8_lossy.h"

namespace tracker {

namespace fs = std::filesystem;

// The sixteen names must stay in the order of the `fields` array in csv_row, so a column added
// here needs its value at the same position there.
const char* const kCsvHeader =
    "date,season,result,deck,opponent,opponent_platform,queue,best_of,games_won,games_lost,rank,"
    "game1_on_play,game1_mulligans,game1_first_land_turn,opponent_cards_seen,match_id\n";

namespace {

// Counted in decoded characters, not bytes: safe_file_stem cuts its vector of code points, so a
// multi-byte character is not split.
constexpr size_t kMaxStemChars = 80;
constexpr const char* kPrivacyNote =
    "Counters and flags only — no player names, no opponents, no match data, no file paths. Safe to "
    "attach to a public GitHub issue.";
// The starts of the failure texts of a write.
constexpr const char* kCsvFailed = "Could not write CSV: ";
constexpr const char* kDiagnosticFailed = "Could not write diagnostic: ";
constexpr const char* kFolderFailed = "Could not create the export folder: ";
// This build runs on the Linux desktop.
constexpr const char* kPlatformName = "linux";

// Wraps a field in quotation marks and doubles those inside, so a"b becomes "a""b". The prefix
// goes inside the opening mark and is copied as it stands.
std::string quoted(std::string_view value, std::string_view prefix = {}) {
  std::string out = "\"";
  out += prefix;
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool is_unsafe_in_file_name(char32_t c) {
  switch (c) {
    case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
      return true;
    default:
      return c < 0x20;
  }
}

// Matches Windows' reserved names without regard to ASCII case: con, NUL, COM1 to COM9, while COM0
// and COM10 do not match. A character outside ASCII settles it at once, as no name in this list
// holds one.
bool is_device_name(const std::vector<char32_t>& stem) {
  std::string upper;
  for (char32_t c : stem) {
    if (c >= 0x80) return false;
    upper.push_back(static_cast<char>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c));
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// An unknown number becomes an empty cell, which keeps it apart from a recorded 0.
std::string optional_number(const std::optional<uint32_t>& value) {
  return value ? std::to_string(*value) : std::string();
}

std::string csv_row(const TrackedMatch& m) {
  const std::string date = iso_date(m.ended_at);
  uint32_t won = 0;
  uint32_t lost = 0;
  for (const TrackedGame& g : m.games) {
    // A game without a recorded winner counts for neither side, so won plus lost can be lower than
    // the number of games.
    if (!g.winning_team_id) continue;
    if (*g.winning_team_id == m.my_team_id) {
      ++won;
    } else {
      ++lost;
    }
  }
  // A match without games leaves the three game1 columns blank, so the row still has its sixteen
  // fields.
  const TrackedGame* first = m.games.empty() ? nullptr : &m.games.front();
  std::string on_play;
  if (first && first->on_play) on_play = *first->on_play ? "play" : "draw";
  size_t distinct_seen = 0;
  // The set drops repeated ids, so 7, 7, 9 counts as two distinct cards; an absent list reads 0.
  if (m.opponent_seen) distinct_seen = std::set<uint32_t>(m.opponent_seen->begin(), m.opponent_seen->end()).size();

  // The season is the first seven characters of the date: 2024-05-17 gives 2024-05.
  const std::array<std::string, 16> fields = {
      date,
      date.substr(0, 7),
      // Results are one of four fixed words; escaping only matters for a hand-edited history line.
      csv_escape(m.result),
      csv_escape(m.deck_name.value_or("")),
      csv_escape_foreign(m.opponent_name.value_or("")),
      csv_escape(m.opponent_platform.value_or("")),
      csv_escape(m.event_id),
      std::to_string(static_cast<unsigned>(m.best_of)),
      std::to_string(won),
      std::to_string(lost),
      csv_escape(m.my_rank.value_or("")),
      on_play,
      first ? optional_number(first->mulligans) : std::string(),
      first ? optional_number(first->first_land_turn) : std::string(),
      std::to_string(distinct_seen),
      csv_escape(m.match_id),
  };
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    row += fields[i];
  }
  row += '\n';
  return row;
}

// Shows `path` in the file manager; a path that cannot be resolved or a failed reveal shows nothing.
void reveal(platform::App& app, const fs::path& path) {
  // canonical needs the file to exist, so this runs after the write. The error_code overload keeps
  // a failure from throwing, and a failed reveal does not turn a finished export into an error.
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  if (ec) return;
  (void)app.reveal_path(resolved);
}

// Blanks, quotes, closing brackets, commas and semicolons end a path in running text, so in
// (/tmp/a.log) the closing bracket stays outside the token.
bool is_path_char(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case ']': case ')': case '"': case '\'': case ',': case ';':
      return false;
    default:
      return true;
  }
}

// A slash right after a letter, a digit or one of _ . - ~ belongs to the word before it, so and/or
// is left as it is while (/tmp/x is taken as a path.
bool starts_token(std::string_view text, size_t i) {
  if (i == 0) return true;
  const char before = text[i - 1];
  return !(std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.' ||
           before == '-' || before == '~');
}

// Bytes from 0x80 up are parts of UTF-8 characters outside ASCII; counting them as word characters
// keeps a user name from matching inside a longer accented word.
bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Goes on behind the inserted text, so a replacement that contains `from` is not replaced again.
// An empty `from` would match at every position, hence the early return.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Gives nothing when the file cannot be opened, fails while being read or is not valid UTF-8. An
// empty file gives an empty string: inserting no characters sets the fail bit on `text`, not the
// bad bit on `in` that is tested here.
std::optional<std::string> read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string content = text.str();
  if (!platform::is_valid_utf8(content)) return std::nullopt;
  return content;
}

}  // namespace

std::string csv_escape(std::string_view value) {
  // A carriage return is quoted too: spreadsheet programs end a row at a bare carriage return.
  if (value.find_first_of("\n\r\",") != std::string_view::npos) return quoted(value);
  return std::string(value);
}

// Looks at the first byte alone: =1+1 becomes "'=1+1" with both quotation marks although it holds
// no comma, while a=b takes the ordinary route.
std::string csv_escape_foreign(std::string_view value) {
  if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@')) {
    return quoted(value, "'");
  }
  return csv_escape(value);
}

std::string matches_csv(const std::vector<TrackedMatch>& matches) {
  std::string text = kCsvHeader;
  for (const TrackedMatch& m : matches) text += csv_row(m);
  return text;
}

// Replaces, trims, then cuts, in that order, so " .a/b. " gives a-b. Hyphens put in for unsafe
// characters are not trimmed: a name of three question marks becomes three hyphens.
std::string safe_file_stem(std::string_view name) {
  std::vector<char32_t> chars = platform::utf8_decode(name);
  for (char32_t& c : chars) {
    if (is_unsafe_in_file_name(c)) c = U'-';
  }
  auto trimmed_away = [](char32_t c) { return platform::is_unicode_space(c) || c == U'.'; };
  size_t begin = 0;
  size_t end = chars.size();
  while (begin < end && trimmed_away(chars[begin])) ++begin;
  while (end > begin && trimmed_away(chars[end - 1])) --end;
  std::vector<char32_t> stem(chars.begin() + static_cast<std::ptrdiff_t>(begin),
                             chars.begin() + static_cast<std::ptrdiff_t>(end));
  // The cut can land just behind a blank, so trailing blanks are removed once more.
  if (stem.size() > kMaxStemChars) {
    stem.resize(kMaxStemChars);
    while (!stem.empty() && platform::is_unicode_space(stem.back())) stem.pop_back();
  }
  // Tested after trimming because trimming can leave a device name behind: "CON." is CON by now
  // and becomes CON-deck.
  if (is_device_name(stem)) return platform::utf8_encode(stem) + "-deck";
  if (stem.empty()) return "deck";
  return platform::utf8_encode(stem);
}

PrivateNames private_names(platform::App& app) {
  PrivateNames names;
  // Missing variables become empty strings, which scrub_private_text passes over: it ignores
  // folders of fewer than two characters and user names of fewer than two.
  names.home = app.env("HOME").value_or("");
  names.user = app.env("USER").value_or(app.env("LOGNAME").value_or(""));
  if (names.user.empty() && !names.home.empty()) {
    const fs::path home = fs::path(names.home).lexically_normal();
    // "/home/bob/" normalises with an empty last part; the folder's own name is the user's then.
    names.user = (home.filename().empty() ? home.parent_path() : home).filename().string();
  }
  if (auto data = app.app_data_dir()) names.folders.push_back(data->string());
  return names;
}

// Works in three passes: known folders become one-byte marks, path tokens become placeholders,
// then the user name is replaced in what remains. With the home /home/bob, the text "open
// /home/bob/x.log: denied" gets a mark for the folder, the mark and /x.log are taken as one token,
// and the path placeholder stands between "open " and ": denied".
std::string scrub_private_text(std::string_view input, const PrivateNames& names) {
  // Known folders may hold blanks, which would end a path token early: mark them first, so a whole path
  // below one of them is taken as one token.
  constexpr char kHomeMark = '\x01';
  constexpr char kFolderMark = '\x02';
  std::string text(input);
  // Mark bytes already in the input become question marks, or they would be mistaken for folders
  // replaced below.
  std::replace(text.begin(), text.end(), kHomeMark, '?');
  std::replace(text.begin(), text.end(), kFolderMark, '?');
  // Longest first: the data directory usually lies inside the home folder.
  std::vector<std::pair<std::string, char>> known;
  known.emplace_back(names.home, kHomeMark);
  for (const std::string& folder : names.folders) known.emplace_back(folder, kFolderMark);
  // Trailing slashes are dropped so that /home/bob/ also matches a text naming /home/bob. A lone /
  // stays one character long and is skipped below, as replacing it would put a mark at each slash.
  for (auto& entry : known) {
    while (entry.first.size() > 1 && entry.first.back() == '/') entry.first.pop_back();
  }
  // Were the home folder replaced first, the text would no longer hold the data directory's full
  // path and that entry would find nothing.
  std::stable_sort(known.begin(), known.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [folder, marker] : known) {
    if (folder.size() > 1) replace_all(text, folder, std::string(1, marker));
  }

  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool drive_path = i + 2 < text.size() && std::isalpha(static_cast<unsigned char>(c)) &&
                            text[i + 1] == ':' && (text[i + 2] == '\\' || text[i + 2] == '/');
    const bool marked = c == kHomeMark || c == kFolderMark;
    // A mark starts a token whatever stands before it, since it already stands for a known folder;
    // slashes and drive letters must also pass starts_token.
    if (marked || ((c == '/' || c == '\\' || drive_path) && starts_token(text, i))) {
      size_t end = i + 1;
      while (end < text.size() && is_path_char(text[end])) {
        // "…/file: Permission denied": a colon followed by a blank ends the path.
        if (text[end] == ':' && (end + 1 == text.size() || text[end + 1] == ' ')) break;
        ++end;
      }
      // The home placeholder is for the bare folder; with something below it the whole token
      // counts as a path.
      out += (c == kHomeMark && end == i + 1) ? "<home>" : "<path>";
      i = end;
      continue;
    }
    out += c;
    ++i;
  }

  const std::string& user = names.user;
  // Runs after the path pass, so names inside replaced paths are gone by now. A one-letter name is
  // left alone, because it would match ordinary single letters.
  if (user.size() >= 2) {
    std::string scrubbed;
    size_t pos = 0;
    while (pos < out.size()) {
      const size_t hit = out.find(user, pos);
      if (hit == std::string::npos) {
        scrubbed += out.substr(pos);
        break;
      }
      // Replaces whole words: bob goes in "bob: denied" and stays in bobby. The search continues
      // behind the hit either way.
      const bool left_ok = hit == 0 || !is_word_char(out[hit - 1]);
      const size_t after = hit + user.size();
      const bool right_ok = after == out.size() || !is_word_char(out[after]);
      scrubbed += out.substr(pos, hit - pos);
      scrubbed += (left_ok && right_ok) ? std::string("<user>") : user;
      pos = after;
    }
    out = std::move(scrubbed);
  }
  return out;
}

// The last piece is looked at even without a closing line feed. In "a\n\nb\n" the pieces are a,
// empty, b and empty, which gives 2; an empty text gives 0.
uint64_t count_nonblank_lines(std::string_view text) {
  uint64_t count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!platform::trim(text.substr(start, end - start)).empty()) ++count;
    start = end + 1;
  }
  return count;
}

// Absent values are written as null rather than left out, so the report has the same keys whatever
// is known. The default object type of nlohmann::json sorts its keys, so the order of these
// assignments does not show in the output.
nlohmann::json diagnostic_report(const DiagnosticInputs& in) {
  using nlohmann::json;
  const TrackerStatus& s = in.status;
  json tracker = json::object();
  tracker["backfillDone"] = s.backfill_done;
  tracker["detailedLogs"] = s.detailed_logs ? json(*s.detailed_logs) : json(nullptr);
  tracker["lastEventAt"] = s.last_event_at ? json(*s.last_event_at) : json(nullptr);
  tracker["lastEventDate"] = s.last_event_at ? json(iso_date(*s.last_event_at)) : json(nullptr);
  tracker["lastWriteError"] = in.last_write_error ? json(*in.last_write_error) : json(nullptr);
  tracker["logFound"] = s.log_found;
  tracker["matchesOnDisk"] = in.matches_on_disk ? json(*in.matches_on_disk) : json(nullptr);
  tracker["matchesRecorded"] = s.matches_recorded;
  tracker["parseErrors"] = s.parse_errors;
  tracker["persistRepairs"] = in.persist_repairs;
  tracker["writeErrors"] = in.write_errors;

  json report = json::object();
  report["app"] = "marrowlight";
  report["generatedAt"] = iso_date(in.generated_at_ms);
  report["overlay"] = in.overlay;
  report["platform"] = kPlatformName;
  report["privacy"] = kPrivacyNote;
  report["tracker"] = std::move(tracker);
  report["version"] = build_settings::kVersion;
  return report;
}

// `step` tells which part of the preparation failed. A failure at kName means no folder could be
// named; a later one is worded by the caller, so the CSV and diagnostic exports report it like a
// failed write.
platform::Result<fs::path> export_folder(platform::App& app, std::string_view cannot_make) {
  platform::ExportFolderStep step = platform::ExportFolderStep::kName;
  auto folder = platform::prepare_export_folder(app, &step);
  if (folder) return folder;
  if (step == platform::ExportFolderStep::kName) return platform::make_error("No folder to write to: " + folder.error());
  return platform::make_error(std::string(cannot_make) + folder.error());
}

platform::Result<std::string> export_csv(platform::App& app) {
  std::vector<TrackedMatch> matches;
  {
    auto& shared = platform::state<TrackerShared>(app);
    std::lock_guard<std::mutex> lock(shared.lock);
    matches = shared.data.matches;
  }
  matches = newest_first(std::move(matches));
  // Checked before a folder is looked for, so an empty history creates nothing on disk.
  if (matches.empty()) return platform::make_error("No matches to export yet.");
  const std::string text = matches_csv(matches);

  auto folder = export_folder(app, kCsvFailed);
  if (!folder) return platform::make_error(folder.error());
  // The name carries a date and no time, so a second export on the same day goes to the same path.
  const fs::path path = *folder / ("marrowlight-matches-" + iso_date(app.clock().now_unix_ms()) + ".csv");
  auto written = platform::write_file_atomic(path, text, platform::ReplaceOptions::user_file(path));
  if (!written) return platform::make_error(std::string(kCsvFailed) + written.error());
  reveal(app, path);
  return path.string();
}

platform::Result<std::string> export_decklists(platform::App& app, const std::vector<DeckExport>& decks) {
  if (decks.empty()) {
    return platform::make_error("No decklists to export yet — play a match and Arena will register one.");
  }
  auto folder = export_folder(app, kFolderFailed);
  if (!folder) return platform::make_error(folder.error());
  const fs::path dir = *folder / ("marrowlight-decks-" + iso_date(app.clock().now_unix_ms()));
  if (auto made = platform::create_user_dirs(dir); !made) return platform::make_error(std::string(kFolderFailed) + made.error());

  // Case-folded names taken during this call, since some file systems ignore case: after Burn, a
  // deck called burn becomes burn (2). Files from an earlier export are not consulted.
  std::set<std::string> used;
  size_t written = 0;
  for (const DeckExport& deck : decks) {
    // Decks without text are skipped before a name is chosen, so they use up no number.
    if (platform::trim(deck.text).empty()) continue;
    // The format is joined on before cleaning, so unsafe characters in it are replaced too and the
    // length limit covers both parts.
    const std::string stem = safe_file_stem(deck.format.empty() ? deck.name : deck.name + " (" + deck.format + ")");
    std::string candidate = stem;
    // Tests the numbered names as well, since a deck may itself be called Burn (2): after Burn and
    // Burn (2), another Burn becomes Burn (3).
    for (unsigned n = 2; used.count(platform::fold_case(candidate)) > 0; ++n) {
      candidate = stem + " (" + std::to_string(n) + ")";
    }
    used.insert(platform::fold_case(candidate));
    const fs::path file = dir / (candidate + ".txt");
    // The stem holds no separator and cannot be "." or "..", so the file lies directly in `dir`; it is
    // replaced through a rename, which never follows a link left at that name.
    if (file.parent_path() != dir) return platform::make_error("Could not write " + file.string() + ": unsafe name");
    auto result = platform::write_file_atomic(file, deck.text, platform::ReplaceOptions::user_file(file));
    if (!result) return platform::make_error("Could not write " + file.string() + ": " + result.error());
    ++written;
  }
  if (written == 0) return platform::make_error("None of those decks had a list to write.");
  reveal(app, dir);
  return dir.string();
}

platform::Result<std::string> export_diagnostic(platform::App& app) {
  DiagnosticInputs inputs;
  std::optional<fs::path> matches_path;
  {
    auto& shared = platform::state<TrackerShared>(app);
    std::lock_guard<std::mutex> lock(shared.lock);
    inputs.status = shared.data.status;
    matches_path = shared.data.matches_path;
  }
  // An unknown path and an unreadable file both leave matches_on_disk unset, which the report
  // shows as null; an empty file shows 0.
  if (matches_path) {
    if (auto text = read_text_file(*matches_path)) inputs.matches_on_disk = count_nonblank_lines(*text);
  }
  inputs.write_errors = WRITE_ERRORS.load();
  inputs.persist_repairs = PERSIST_REPAIRS.load();
  // System messages are not always valid UTF-8; the report must still be written.
  if (auto last = last_write_error()) {
    // Scrubbing comes before decoding: names are compared as raw bytes, and decoding first could
    // alter a folder name that is not valid UTF-8 so that it no longer matches.
    inputs.last_write_error = decode_utf8_lossy(scrub_private_text(*last, private_names(app)));
  }
  inputs.overlay = overlay::diagnostic_json(app);
  // Read once for both the report and the file name, so the two dates agree even around midnight.
  inputs.generated_at_ms = app.clock().now_unix_ms();

  std::string text;
  try {
    // dump throws on a string that is not valid UTF-8, and the catch turns that into an ordinary
    // error result. It runs before the folder is prepared, so a failed report creates nothing.
    text = diagnostic_report(inputs).dump(2);
  } catch (const nlohmann::json::exception& e) {
    return platform::make_error(e.what());
  }
  auto folder = export_folder(app, kDiagnosticFailed);
  if (!folder) return platform::make_error(folder.error());
  const fs::path path = *folder / ("marrowlight-diagnostic-" + iso_date(inputs.generated_at_ms) + ".json");
  auto written = platform::write_file_atomic(path, text, platform::ReplaceOptions::user_file(path));
  if (!written) return platform::make_error(std::string(kDiagnosticFailed) + written.error());
  reveal(app, path);
  return path.string();
}

}  // namespace tracker
