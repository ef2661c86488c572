// The export formats: CSV fields and rows, decklist file stems, the diagnostic report, and scrubbing
// private names out of error texts.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/file_modes.h"
#include "tracker/commands_fixture.h"
#include "tracker/exports.h"
#include "tracker/history_write_errors.h"
#include "user_umask.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::make_match;
using testing::read_file;
using testing::TrackerApp;
using testing::write_file;

// Checks how tracker data leaves the program as text and files. The first tests call the pure
// helpers directly with tables of input and expected output: CSV quoting, file stems, scrubbing,
// line counting and the diagnostic report. The later ones start a TrackerApp on a headless
// backend, load matches, call an export command by name, and then compare its answer, the files on
// disk and the log of reveal requests. They rely on the helpers tested earlier, so a broken helper
// usually shows in both halves. The last tests set the umask before starting the application,
// because the modes of new files and folders depend on it.
constexpr uint64_t kOct9 = 1'760'000'000'000;  // 2025-10-09 UTC

// A field is wrapped in quotes only when it holds a comma, a quote or a line break, and quotes
// inside are doubled: the "best" deck becomes "the ""best"" deck". Plain and empty fields stay
// bare.
TEST(CsvEscape, QuotesOnlyWhatWouldBreakTheRow) {
  struct Case {
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"", ""},
      {"Smith, John", "\"Smith, John\""},
      {"the \"best\" deck", "\"the \"\"best\"\" deck\""},
      {"two\nlines", "\"two\nlines\""},
      // A bare carriage return ends a row in spreadsheet programs, so it is quoted like a line feed.
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"=1+1", "=1+1"},  // the plain rule leaves formulas alone; foreign fields are guarded below
  };
  for (const Case& c : cases) EXPECT_EQ(csv_escape(c.value), c.expected) << c.value;
}

// The foreign rule looks at the first character: =, +, - or @ gets an apostrophe in front and the
// field is always quoted, so +cmd becomes "'+cmd" although it holds no comma. Nice=Guy stays as it
// is because its = is not first, and other text falls back to the plain quoting.
TEST(CsvEscape, ForeignTextNeverRunsAsAFormula) {
  struct Case {
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+cmd", "\"'+cmd\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"Nice=Guy", "Nice=Guy"},
      {"Bob, the Builder", "\"Bob, the Builder\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(csv_escape_foreign(c.value), c.expected) << c.value;
}

TEST(MatchesCsv, WritesHeaderAndOneRowPerMatchInOrder) {
  TrackedMatch full;
  // This match fills the optional columns too, so its row shows where each value lands; the deck
  // name and the opponent name also need escaping inside a real row.
  full.match_id = "m-1";
  full.started_at = kOct9 - 600'000;
  full.ended_at = kOct9;
  full.event_id = "Traditional_Ladder";
  full.best_of = 3;
  full.opponent_name = "=cmd|' /C calc'!A0";
  full.opponent_platform = "Windows";
  full.my_team_id = 1;
  // The winning teams are 1, 2 and 1 and the local team is 1, so the row says 2 won and 1 lost.
  // The three game1 columns come from the first entry alone: on the play, 1 mulligan, first land
  // on turn 2.
  full.games = {TrackedGame{1, "win", true, 1, 2}, TrackedGame{2, std::nullopt, false, 0, 3},
                TrackedGame{1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  full.result = "win";
  full.deck_name = "Mono \"Red\", again";
  full.my_rank = "Gold 2";
  // The column counts different cards, not copies: 7, 7, 7, 9 gives 2.
  full.opponent_seen = std::vector<uint32_t>{7, 7, 7, 9};

  TrackedMatch bare;
  bare.match_id = "m-2";
  // Time zero is written as an ordinary date, 1970-01-01 with season 1970-01, and is not treated
  // as missing.
  bare.ended_at = 0;
  bare.event_id = "Unknown";
  bare.result = "unknown";
  bare.games = {TrackedGame{}};  // one game, nothing known about it

  TrackedMatch no_games;
  no_games.match_id = "m-3";
  no_games.ended_at = kOct9;
  no_games.event_id = "Play";
  no_games.result = "loss";

  // Rows keep the order of the argument; matches_csv does not sort, so a caller that wants the
  // newest match first has to pass it first. Unknown values become empty fields, while the won,
  // lost and cards-seen counts become 0.
  const std::string csv = matches_csv({full, bare, no_games});
  EXPECT_EQ(csv,
            std::string(kCsvHeader) +
                "2025-10-09,2025-10,win,\"Mono \"\"Red\"\", again\",\"'=cmd|' /C calc'!A0\",Windows,"
                "Traditional_Ladder,3,2,1,Gold 2,play,1,2,2,m-1\n"
                "1970-01-01,1970-01,unknown,,,,Unknown,1,0,0,,,,,0,m-2\n"
                "2025-10-09,2025-10,loss,,,,Play,1,0,0,,,,,0,m-3\n");
  // The header is spelled out once here because the check above only compares it with itself.
  // Reordering the columns has to change this text and the rows together.
  EXPECT_EQ(std::string(kCsvHeader),
            "date,season,result,deck,opponent,opponent_platform,queue,best_of,games_won,games_lost,rank,"
            "game1_on_play,game1_mulligans,game1_first_land_turn,opponent_cards_seen,match_id\n");
}

// Characters that cannot stand in a file name become dashes first, and blanks and dots are trimmed
// from the ends afterwards. That order explains two rows: a leading tab survives as a dash instead
// of being trimmed as a blank, and ../../.bashrc turns into ..-..-.bashrc and then loses its two
// leading dots. A name with nothing left becomes deck. Device names match in any letter case but
// only as a whole, so con gets a suffix while CONSOLE and COM0 do not.
TEST(SafeFileStem, MakesNamesSafeAndKeepsThemReadable) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"My Deck (Standard)", "My Deck (Standard)"},
      {"", "deck"},
      {" . . ", "deck"},
      {"...", "deck"},
      {"con", "con-deck"},
      {"LPT1", "LPT1-deck"},
      {"Com9", "Com9-deck"},
      {"COM0", "COM0"},
      {"CONSOLE", "CONSOLE"},
      {"a/b:c", "a-b-c"},
      {"what? <this> * is | it\\", "what- -this- - is - it-"},
      {"tab\there", "tab-here"},
      {"\tleading control", "-leading control"},
      {"  Esper.  ", "Esper"},
      {"\u3000Izzet\u00a0", "Izzet"},  // ideographic space and no-break space are blanks too
      {"../../.bashrc", "-..-.bashrc"},
      {"..", "deck"},
  };
  for (const Case& c : cases) EXPECT_EQ(safe_file_stem(c.name), c.expected) << c.name;
}

TEST(SafeFileStem, CutsAtEightyCharactersNotBytes) {
  EXPECT_EQ(safe_file_stem(std::string(100, 'x')), std::string(80, 'x'));
  // A cut that ends in blanks loses them; a cut that ends in a dot keeps it.
  EXPECT_EQ(safe_file_stem(std::string(78, 'x') + "   tail"), std::string(78, 'x'));
  // The 80th character here is the dot. It stays, so after the cut only blanks are trimmed, not
  // dots.
  EXPECT_EQ(safe_file_stem(std::string(79, 'x') + ".tail"), std::string(79, 'x') + ".");
  // Each of these letters takes two bytes in UTF-8. Ninety of them are 180 bytes and the expected
  // stem is 160; a cut at 80 bytes would leave only 40 letters, and a cut at an odd byte would
  // split one.
  std::string umlauts;
  for (int i = 0; i < 90; ++i) umlauts += "\u00dc";
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\u00dc";
  EXPECT_EQ(safe_file_stem(umlauts), eighty);
}

TEST(SafeFileStem, NoNameLeavesTheFolder) {
  const fs::path folder = "/exports/marrowlight-decks-2025-10-09";
  // The explicit length 8 keeps the NUL and the four letters after it; without it the string would
  // end at "nul". The entry starting with \xff\xfe is not valid UTF-8, so the stem function has to
  // cope with broken text as well.
  const std::vector<std::string> hostile = {
      "..", "../..", "../../etc/passwd", "..\\..\\windows", "/absolute", "\\\\server\\share", ". .",
      "a/../../b", std::string("nul\0byte", 8), "\xff\xfe/..", "~", "$HOME"};
  for (const std::string& name : hostile) {
    const std::string stem = safe_file_stem(name);
    // Joining a path with an absolute one drops the left side altogether, so a stem that kept its
    // leading slash would replace the export folder instead of landing in it.
    const fs::path file = folder / (stem + ".txt");
    EXPECT_EQ(file.parent_path(), folder) << name;
    // The check above looks at the path as written; this one first resolves any ".." parts by text
    // alone. Nothing has to exist on disk for either.
    EXPECT_EQ(file.lexically_normal().parent_path(), folder) << name;
    EXPECT_EQ(stem.find('/'), std::string::npos) << name;
    EXPECT_EQ(stem.find('\0'), std::string::npos) << name;
    // front() needs a non-empty stem, which holds because a name with nothing usable becomes
    // "deck". A leading dot would hide the file from ordinary listings.
    EXPECT_NE(stem.front(), '.') << name;
  }
}

// A path under the home folder becomes <path>, the bare home folder becomes <home>, and the user
// name is replaced only as a whole word, so bobcat stays. Relative text such as 3/4 or notes/today
// is no path for this purpose. The punctuation after a path is kept, which leaves the reason of
// the error readable.
TEST(ScrubPrivateText, RemovesPathsHomeAndUserName) {
  const PrivateNames bob{"/home/bob", "bob", {"/home/bob/.local/share/com.marrowlight.desktop"}};
  // The second person has spaces in both folders and a trailing slash on the home folder. A
  // scrubber that ended each path at the first space would leave "Doe data/app/a.tmp" in the text.
  const PrivateNames jane{"/home/Jane Doe/", "jane", {"/srv/Jane Doe data/app"}};
  struct Case {
    // A pointer to one of the two locals above, which outlive the table.
    const PrivateNames* names;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {&bob, "write: write /home/bob/.local/share/com.marrowlight.desktop/tracker-matches.jsonl.tmp: No space",
       "write: write <path>: No space"},
      {&bob, "create_dir_all: Permission denied [/var/lib/mlg/x]", "create_dir_all: Permission denied [<path>]"},
      {&bob, "HOME is /home/bob", "HOME is <home>"},
      {&bob, "user bob may not write; bobcat may", "user <user> may not write; bobcat may"},
      {&bob, "open C:\\users\\bob\\AppData\\x.log failed", "open <path> failed"},
      {&bob, "3/4 done, see notes/today", "3/4 done, see notes/today"},
      {&bob, "no data file: app_data_dir did not resolve", "no data file: app_data_dir did not resolve"},
      {&jane, "open: cannot open /home/Jane Doe/.config/x.json: denied", "open: cannot open <path>: denied"},
      {&jane, "rename /srv/Jane Doe data/app/a.tmp -> /srv/Jane Doe data/app/a: busy",
       "rename <path> -> <path>: busy"},
  };
  for (const Case& c : cases) EXPECT_EQ(scrub_private_text(c.text, *c.names), c.expected) << c.text;
}

TEST(CountNonblankLines, CountsLinesWithContent) {
  EXPECT_EQ(count_nonblank_lines(""), 0u);
  EXPECT_EQ(count_nonblank_lines("{}"), 1u);
  // The third line holds only blanks and the last one only a carriage return, so neither counts.
  // The two {} lines do, one of them with a Windows line ending.
  EXPECT_EQ(count_nonblank_lines("{}\n\n  \t\n{}\r\n\r\n"), 2u);
  EXPECT_EQ(count_nonblank_lines("\n\n"), 0u);
}

TEST(DiagnosticReport, SortedKeysNullsAndNoPrivateValues) {
  DiagnosticInputs in;
  in.generated_at_ms = kOct9;
  // The log path and the player name are set on purpose: the expected text below has no place for
  // them, so a report that copied either one would fail the comparison.
  in.status.log_path = "/home/bob/secret/Player.log";
  in.status.local_player = "Bob#12345";
  in.status.log_found = true;
  in.status.matches_recorded = 4;
  in.status.parse_errors = 2;
  in.write_errors = 1;
  in.persist_repairs = 3;
  // The keys are given with mode first and come out with enabled first, because nlohmann::json
  // keeps object keys sorted. The null value has to stay in the report and not be dropped.
  in.overlay = nlohmann::json{{"mode", "overlay"}, {"enabled", true}, {"windowVisible", nullptr}};

  const std::string text = diagnostic_report(in).dump(2);
  // The whole text is compared, so a new, renamed or missing key fails here. Someone who adds a
  // field to the report has to decide at this point whether it may be public. Optional values that
  // were not set appear as null, so a reader can tell unknown from zero or false.
  EXPECT_EQ(text,
            "{\n"
            "  \"app\": \"marrowlight\",\n"
            "  \"generatedAt\": \"2025-10-09\",\n"
            "  \"overlay\": {\n"
            "    \"enabled\": true,\n"
            "    \"mode\": \"overlay\",\n"
            "    \"windowVisible\": null\n"
            "  },\n"
            "  \"platform\": \"linux\",\n"
            "  \"privacy\": \"Counters and flags only — no player names, no opponents, no match data, no file "
            "paths. Safe to attach to a public GitHub issue.\",\n"
            "  \"tracker\": {\n"
            "    \"backfillDone\": false,\n"
            "    \"detailedLogs\": null,\n"
            "    \"lastEventAt\": null,\n"
            "    \"lastEventDate\": null,\n"
            "    \"lastWriteError\": null,\n"
            "    \"logFound\": true,\n"
            "    \"matchesOnDisk\": null,\n"
            "    \"matchesRecorded\": 4,\n"
            "    \"parseErrors\": 2,\n"
            "    \"persistRepairs\": 3,\n"
            "    \"writeErrors\": 1\n"
            "  },\n"
            "  \"version\": \"3.9.9\"\n"
            "}");

  // The second half fills in the optional values that were null above. The last event lies
  // 86'400'000 ms, one day, after the report's own time, so its date must read 2025-10-10 while
  // generatedAt stays on the 9th.
  in.status.detailed_logs = true;
  in.status.last_event_at = kOct9 + 86'400'000;
  in.matches_on_disk = 4;
  in.last_write_error = "write: No space left on device";
  // The report is const here, so operator[] cannot add a missing key, and asking for one is
  // undefined behaviour in nlohmann::json. The full text above already shows that these keys
  // exist.
  const nlohmann::json report = diagnostic_report(in);
  EXPECT_EQ(report["tracker"]["detailedLogs"], true);
  EXPECT_EQ(report["tracker"]["lastEventAt"], kOct9 + 86'400'000);
  EXPECT_EQ(report["tracker"]["lastEventDate"], "2025-10-10");
  EXPECT_EQ(report["tracker"]["matchesOnDisk"], 4);
  EXPECT_EQ(report["tracker"]["lastWriteError"], "write: No space left on device");
}

// --- The export commands on a running application ---

std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// Lists the direct entries of a folder, subfolders included but not their contents. A directory
// iterator promises no order, so the names are sorted by bytes; expected lists must follow that
// order, with capitals before small letters and non-ASCII names last. A folder that does not exist
// makes the iterator throw.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportCsv, WritesNewestFirstIntoDownloadsAndRevealsIt) {
  TrackerApp t;
  // Nothing is loaded yet, and that must be an error with its own words, not a file holding only a
  // header.
  EXPECT_EQ(t.call("tracker_export_csv").error(), "No matches to export yet.");

  TrackedMatch older = make_match("m-old", 1000);
  TrackedMatch newer = make_match("m-new", 2000);
  newer.opponent_name = "@evil";
  // The matches are loaded oldest first and the file below is expected newest first, so the
  // command does the ordering that matches_csv leaves to its caller.
  t.load({older, newer});
  fs::create_directories(t.downloads());
  const fs::path expected = t.downloads() / "marrowlight-matches-2025-10-09.csv";
  // A command answers with JSON, so the path comes back as a quoted JSON string.
  EXPECT_EQ(*t.call("tracker_export_csv"), json_text(expected.string()));
  EXPECT_EQ(read_file(expected), matches_csv({newer, older}));
  // The file manager is asked to show the canonical path, with links resolved, while the answer
  // above keeps the path as it was built. The two can differ when the temporary folder lies behind
  // a link.
  EXPECT_THAT(t.backend.opener_log(), ElementsAre("reveal_path(" + fs::canonical(expected).string() + ")"));

  // A second export the same day replaces the file; a failed reveal does not fail the export.
  t.load({older});
  t.backend.fail_app("reveal_path", "no file manager");
  EXPECT_EQ(*t.call("tracker_export_csv"), json_text(expected.string()));
  EXPECT_EQ(read_file(expected), matches_csv({older}));
  // One name in the folder shows two things: the second export took the place of the first, and no
  // temporary file was left beside it.
  EXPECT_EQ(files_in(t.downloads()), std::vector<std::string>{expected.filename().string()});
}

TEST(ExportCsv, FallsBackToTheDataFolderAndReportsWhereItCannotWrite) {
  TrackerApp t([](platform::headless::HeadlessBackend& b) { b.set_download_dir(std::nullopt); });
  t.load({make_match("m-1", 1)});
  EXPECT_EQ(*t.call("tracker_export_csv"), json_text((t.data_dir() / "marrowlight-matches-2025-10-09.csv").string()));

  // With neither a Downloads nor a data folder there is nowhere to fall back to, and the command
  // must say so before it tries to write.
  TrackerApp nowhere([](platform::headless::HeadlessBackend& b) {
    b.set_download_dir(std::nullopt);
    b.set_app_data_dir(std::nullopt);
  });
  nowhere.load({make_match("m-1", 1)}, false);
  EXPECT_EQ(nowhere.call("tracker_export_csv").error(), "No folder to write to: no application data directory");

  // A Downloads folder that cannot be made (a file in its place): the export says so and shows nothing.
  TrackerApp blocked;
  blocked.load({make_match("m-1", 1)});
  // A regular file now holds the folder's name, so making the folder has to fail. The check below
  // compares the complete message, path and system reason included.
  write_file(blocked.downloads(), "a file, not a folder");
  EXPECT_EQ(blocked.call("tracker_export_csv").error(),
            "Could not write CSV: mkdir " + blocked.downloads().string() + ": Not a directory");
  EXPECT_TRUE(blocked.backend.opener_log().empty());
}

// Ten decks go in and nine files come out, since the list of blanks is skipped. A non-empty format
// is added in brackets to the name before it is made into a stem, and an unknown key such as extra
// is ignored.
TEST(ExportDecklists, OneFilePerListWithSafeUniqueNames) {
  TrackerApp t;
  const nlohmann::json decks = nlohmann::json::array({
      {{"name", "My Deck"}, {"format", "Standard"}, {"text", "4 Forest\n"}},
      {{"name", "My Deck"}, {"format", "Standard"}, {"text", "second"}},
      {{"name", "my deck"}, {"format", "standard"}, {"text", "third"}},
      {{"name", "Blank"}, {"format", ""}, {"text", "  \n\t "}},
      {{"name", "../../escape"}, {"format", ""}, {"text", "z"}},
      {{"name", "/etc/cron.d/x"}, {"format", ""}, {"text", "abs"}},
      {{"name", "con"}, {"format", ""}, {"text", "c"}},
      {{"name", " .. "}, {"format", ""}, {"text", "e"}, {"extra", 1}},
      {{"name", "\u00c4RGER"}, {"format", ""}, {"text", "upper"}},
      {{"name", "\u00e4rger"}, {"format", ""}, {"text", "lower"}},
  });
  const std::string args = nlohmann::json{{"decks", decks}}.dump();
  const fs::path folder = t.downloads() / "marrowlight-decks-2025-10-09";

  // Numbers are handed out afresh in each export and do not depend on what is already in the
  // folder. If they did, the second run would leave (4) and further copies, and the list of files
  // below would be longer.
  for (int run = 0; run < 2; ++run) {  // the second export writes into the same folder again
    EXPECT_EQ(*t.call("tracker_export_decklists", args), json_text(folder.string()));
  }
  EXPECT_EQ(files_in(t.downloads()), std::vector<std::string>{folder.filename().string()});
  // Names that differ only in letter case share one counter, because some file systems treat them
  // as the same file. So the third deck gets (3) although its spelling is new, and the small
  // umlaut gets (2), which needs case folding beyond ASCII. The numbered file sorts before the
  // plain one since a space comes before a dot.
  EXPECT_THAT(files_in(folder),
              ElementsAre("-..-escape.txt", "-etc-cron.d-x.txt", "My Deck (Standard) (2).txt",
                          "My Deck (Standard).txt", "con-deck.txt", "deck.txt", "my deck (standard) (3).txt",
                          "\u00c4RGER.txt", "\u00e4rger (2).txt"));
  // The text of each list is written as given: an ending newline is kept and none is added.
  EXPECT_EQ(read_file(folder / "My Deck (Standard).txt"), "4 Forest\n");
  EXPECT_EQ(read_file(folder / "My Deck (Standard) (2).txt"), "second");
  EXPECT_EQ(read_file(folder / "my deck (standard) (3).txt"), "third");
  EXPECT_EQ(t.backend.opener_log().back(), "reveal_path(" + fs::canonical(folder).string() + ")");
}

TEST(ExportDecklists, FailuresSayWhatWentWrong) {
  // Builds one deck entry with an empty format, so the file stem comes from the name alone.
  auto deck = [](const std::string& name, const std::string& text) {
    return nlohmann::json{{"name", name}, {"format", ""}, {"text", text}};
  };
  auto args = [](const nlohmann::json& decks) { return nlohmann::json{{"decks", decks}}.dump(); };

  TrackerApp t;
  const fs::path folder = t.downloads() / "marrowlight-decks-2025-10-09";
  // An empty argument is refused before anything touches the disk, which the next check confirms.
  // Lists that are all blank are noticed only later, when the folder has been made.
  EXPECT_EQ(t.call("tracker_export_decklists", args(nlohmann::json::array())).error(),
            "No decklists to export yet — play a match and Arena will register one.");
  EXPECT_FALSE(fs::exists(folder));

  const nlohmann::json blank = nlohmann::json::array({deck("a", " "), deck("b", "\n")});
  EXPECT_EQ(t.call("tracker_export_decklists", args(blank)).error(), "None of those decks had a list to write.");
  EXPECT_TRUE(fs::is_directory(folder));  // the empty folder stays

  // A folder where the second file should go: the first file stays, the export stops there.
  fs::create_directories(folder / "Second.txt" / "inside");
  const nlohmann::json three = nlohmann::json::array({deck("First", "1"), deck("Second", "2"), deck("Third", "3")});
  auto failed = t.call("tracker_export_decklists", args(three));
  // Only the start of the message is compared; what follows the colon is the reason for the failed
  // write, which this test leaves open.
  EXPECT_THAT(failed.error(), StartsWith("Could not write " + (folder / "Second.txt").string() + ": "));
  EXPECT_EQ(read_file(folder / "First.txt"), "1");
  EXPECT_FALSE(fs::exists(folder / "Third.txt"));

  TrackerApp blocked;
  write_file(blocked.downloads(), "a file, not a folder");
  EXPECT_THAT(blocked.call("tracker_export_decklists", args(nlohmann::json::array({deck("a", "1")}))).error(),
              StartsWith("Could not create the export folder: "));
  // A failed export must not open the file manager.
  EXPECT_TRUE(blocked.backend.opener_log().empty());
}

TEST(ExportDiagnostic, CountersAndFlagsWithoutPrivateValues) {
  // The scrubber has to learn the home folder and user name from the environment, so both are set
  // to known values that the checks below can search for.
  TrackerApp t([](platform::headless::HeadlessBackend& b) {
    b.set_env("HOME", "/home/tester");
    b.set_env("USER", "tester");
  });
  TrackedMatch match = make_match("m-1", 1);
  match.opponent_name = "Opponent Name";
  t.load({match, make_match("m-2", 2), make_match("m-3", 3)});
  // The history file gets two records with blank lines between them, while three matches are
  // loaded in memory. The differing numbers show that matchesOnDisk is counted from the file and
  // matchesRecorded comes from the running state.
  write_file(t.history_file(), *to_json(match) + "\n\n  \n" + *to_json(make_match("m-2", 2)) + "\n");
  {
    // The extra block gives the lock back before the export command is called. A std::mutex cannot
    // be taken twice by one thread, so a command that needs it would hang if the guard were still
    // alive.
    std::lock_guard<std::mutex> lock(t.shared->lock);
    t.shared->data.status.log_path = "/home/tester/.wine/drive_c/users/tester/Player.log";
    t.shared->data.status.local_player = "Local Player";
    t.shared->data.status.last_event_at = 1'760'000'000'000;
  }
  // The call takes no application, so the noted error is kept outside t. Its text holds a path and
  // the user name, both of which must be gone from the report.
  note_write_error("write", "write " + t.history_file().string() + ".tmp: No space left on device (tester)");
  fs::create_directories(t.downloads());

  const fs::path expected = t.downloads() / "marrowlight-diagnostic-2025-10-09.json";
  EXPECT_EQ(*t.call("tracker_export_diagnostic"), json_text(expected.string()));
  const std::string text = *read_file(expected);
  // The JSON ends at its closing brace, with no newline after it.
  EXPECT_NE(text.back(), '\n');
  EXPECT_THAT(text, StartsWith("{\n  \"app\": \"marrowlight\",\n  \"generatedAt\": \"2025-10-09\",\n  \"overlay\": {"));
  // The search is case-sensitive, and that matters: the report's own privacy sentence says "no
  // opponents", which the capital in "Opponent" does not match. The word "tester" covers the home
  // folder, the user name and part of the log path at once.
  for (const std::string& private_value :
       {std::string("tester"), t.data_dir().string(), std::string("Opponent"), std::string("Local Player"),
        std::string("Player.log"), std::string("m-1")}) {
    EXPECT_EQ(text.find(private_value), std::string::npos) << private_value;
  }
  const nlohmann::json report = nlohmann::json::parse(text);
  EXPECT_EQ(report["platform"], "linux");
  EXPECT_EQ(report["tracker"]["matchesOnDisk"], 2);
  EXPECT_EQ(report["tracker"]["matchesRecorded"], 3);
  EXPECT_EQ(report["tracker"]["writeErrors"], 1);
  EXPECT_EQ(report["tracker"]["lastEventDate"], "2025-10-09");
  EXPECT_EQ(report["tracker"]["lastWriteError"], "write: write <path>: No space left on device (<user>)");
  // Only the presence of the key is checked, which shows that the overlay part came from the
  // running application; its value is left open.
  EXPECT_TRUE(report["overlay"].contains("windowExists"));
  EXPECT_EQ(t.backend.opener_log().back(), "reveal_path(" + fs::canonical(expected).string() + ")");

  // Without a history file the count is unknown, not zero.
  fs::remove(t.history_file());
  ASSERT_TRUE(t.call("tracker_export_diagnostic").ok());
  // The second export on the same day writes to the same path, so this reads the new report and
  // not the one parsed above.
  EXPECT_TRUE(nlohmann::json::parse(*read_file(expected))["tracker"]["matchesOnDisk"].is_null());
}

// Gives the permission bits of a path itself, without following a link. If the path cannot be read
// the answer is 07777, which none of the expected modes equals, so a missing file fails the check
// instead of slipping through.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}

// A fresh profile has no Downloads folder: every export makes it, with the user's modes, and writes
// into it; where it cannot be made, each export says so in its own words. Where no Downloads folder can
// be named the data folder takes its place, closed to others as the program makes it at every start.
TEST(ExportFolder, EveryExportMakesAMissingDownloadsFolderAsTheUsersOwn) {
  const nlohmann::json decks = {{"decks", nlohmann::json::array({{{"name", "Mono Red"}, {"format", ""}, {"text", "4 Mountain\n"}}})}};
  struct Case {
    const char* command;
    std::string args;
    std::string written;    // what the export writes into the folder
    bool is_folder;
    std::string cannot_make;  // the start of its answer when the folder cannot be made
  };
  const Case cases[] = {
      {"tracker_export_csv", "{}", "marrowlight-matches-2025-10-09.csv", false, "Could not write CSV: mkdir "},
      {"tracker_export_diagnostic", "{}", "marrowlight-diagnostic-2025-10-09.json", false, "Could not write diagnostic: mkdir "},
      {"tracker_export_decklists", decks.dump(), "marrowlight-decks-2025-10-09", true,
       "Could not create the export folder: mkdir "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The user's umask has to be in place before the private one is adopted, since after that call
    // the process no longer runs under it. Exports need the earlier value to work out the modes of
    // the files they make.
    test_support::UserUmask user(022);
    platform::adopt_private_umask();
    {
      TrackerApp t;
      t.load({make_match("m-1", 1)});
      // If the folder were already there, the mode check below would say nothing about what the
      // export does.
      ASSERT_FALSE(fs::exists(t.downloads()));
      auto answer = t.call(c.command, c.args);
      ASSERT_TRUE(answer.ok()) << answer.error();
      const fs::path written = t.downloads() / c.written;
      EXPECT_EQ(*answer, json_text(written.string()));
      // A new folder starts from 0777 and a new file from 0666; taking away the user's 022 leaves
      // 0755 and 0644.
      EXPECT_EQ(mode_of(t.downloads()), 0755u);
      EXPECT_EQ(mode_of(written), c.is_folder ? 0755u : 0644u);
      EXPECT_EQ(t.backend.opener_log().size(), 1u);
    }
    {
      // Its parent is a file: the folder cannot be made.
      TrackerApp t([](platform::headless::HeadlessBackend& b) { b.set_download_dir(b.temp_root() / "file" / "Downloads"); });
      t.load({make_match("m-1", 1)});
      // The file is written after the application has started, and the Downloads path runs through
      // it, so making the folder fails with "Not a directory".
      write_file(t.backend.temp_root() / "file", "a file, not a folder");
      EXPECT_EQ(t.call(c.command, c.args).error(),
                c.cannot_make + (t.backend.temp_root() / "file" / "Downloads").string() + ": Not a directory");
      EXPECT_TRUE(t.backend.opener_log().empty());
    }
    {
      TrackerApp t([](platform::headless::HeadlessBackend& b) { b.set_download_dir(std::nullopt); });
      t.load({make_match("m-1", 1)});
      // The data folder is removed so that the export itself has to make it again; otherwise the
      // check would only see the folder from the start of the program.
      fs::remove_all(t.data_dir());
      ASSERT_TRUE(t.call(c.command, c.args).ok());
      EXPECT_TRUE(fs::exists(t.data_dir() / c.written));
      // Nothing for group or others here, in contrast to the 0755 of a Downloads folder: this
      // place belongs to the program and keeps its private mode even when an export creates it.
      EXPECT_EQ(mode_of(t.data_dir()), 0700u);
    }
  }
}

// The program runs under a private umask; exports are the user's files all the same, with the modes of
// the umask the user started it with.
TEST(ExportFiles, GetTheUsersUsualModesUnderTheProgramsPrivateUmask) {
  // A umask other than the usual 022 shows that the modes follow the user's setting and are not
  // fixed numbers: 0777 without 027 is 0750, and 0666 without 027 is 0640.
  test_support::UserUmask user(027);
  platform::adopt_private_umask();
  {
    TrackerApp t;
    t.load({make_match("m-1", 1)});
    const nlohmann::json decks = {{"decks", nlohmann::json::array({{{"name", "Mono Red"}, {"format", ""}, {"text", "4 Mountain\n"}}})}};
    // The Downloads folder is missing: the decklist export makes it, and its own folder, as the user would.
    ASSERT_TRUE(t.call("tracker_export_decklists", decks.dump()).ok());
    // The decklist export above had to run first, as it is the one meant to find no Downloads
    // folder. These two write into the folder it made.
    ASSERT_TRUE(t.call("tracker_export_csv").ok());
    ASSERT_TRUE(t.call("tracker_export_diagnostic").ok());
    const fs::path folder = t.downloads() / "marrowlight-decks-2025-10-09";
    EXPECT_EQ(mode_of(t.downloads()), 0750u);
    EXPECT_EQ(mode_of(folder), 0750u);
    EXPECT_EQ(mode_of(folder / "Mono Red.txt"), 0640u);
    EXPECT_EQ(mode_of(t.downloads() / "marrowlight-matches-2025-10-09.csv"), 0640u);
    EXPECT_EQ(mode_of(t.downloads() / "marrowlight-diagnostic-2025-10-09.json"), 0640u);
  }
}

}  // namespace
}  // namespace tracker
