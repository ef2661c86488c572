// The export formats: CSV fields and rows, decklist file stems, the diagnostic report, and scrubbing
// private names out of error texts.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tracker/exports.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kOct9 = 1'760'000'000'000;  // 2025-10-09 UTC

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
  full.match_id = "m-1";
  full.started_at = kOct9 - 600'000;
  full.ended_at = kOct9;
  full.event_id = "Traditional_Ladder";
  full.best_of = 3;
  full.opponent_name = "=cmd|' /C calc'!A0";
  full.opponent_platform = "Windows";
  full.my_team_id = 1;
  full.games = {TrackedGame{1, "win", true, 1, 2}, TrackedGame{2, std::nullopt, false, 0, 3},
                TrackedGame{1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  full.result = "win";
  full.deck_name = "Mono \"Red\", again";
  full.my_rank = "Gold 2";
  full.opponent_seen = std::vector<uint32_t>{7, 7, 7, 9};

  TrackedMatch bare;
  bare.match_id = "m-2";
  bare.ended_at = 0;
  bare.event_id = "Unknown";
  bare.result = "unknown";
  bare.games = {TrackedGame{}};  // one game, nothing known about it

  TrackedMatch no_games;
  no_games.match_id = "m-3";
  no_games.ended_at = kOct9;
  no_games.event_id = "Play";
  no_games.result = "loss";

  const std::string csv = matches_csv({full, bare, no_games});
  EXPECT_EQ(csv,
            std::string(kCsvHeader) +
                "2025-10-09,2025-10,win,\"Mono \"\"Red\"\", again\",\"'=cmd|' /C calc'!A0\",Windows,"
                "Traditional_Ladder,3,2,1,Gold 2,play,1,2,2,m-1\n"
                "1970-01-01,1970-01,unknown,,,,Unknown,1,0,0,,,,,0,m-2\n"
                "2025-10-09,2025-10,loss,,,,Play,1,0,0,,,,,0,m-3\n");
  EXPECT_EQ(std::string(kCsvHeader),
            "date,season,result,deck,opponent,opponent_platform,queue,best_of,games_won,games_lost,rank,"
            "game1_on_play,game1_mulligans,game1_first_land_turn,opponent_cards_seen,match_id\n");
}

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
  EXPECT_EQ(safe_file_stem(std::string(79, 'x') + ".tail"), std::string(79, 'x') + ".");
  std::string umlauts;
  for (int i = 0; i < 90; ++i) umlauts += "\u00dc";
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\u00dc";
  EXPECT_EQ(safe_file_stem(umlauts), eighty);
}

TEST(SafeFileStem, NoNameLeavesTheFolder) {
  const fs::path folder = "/exports/marrowlight-decks-2025-10-09";
  const std::vector<std::string> hostile = {
      "..", "../..", "../../etc/passwd", "..\\..\\windows", "/absolute", "\\\\server\\share", ". .",
      "a/../../b", std::string("nul\0byte", 8), "\xff\xfe/..", "~", "$HOME"};
  for (const std::string& name : hostile) {
    const std::string stem = safe_file_stem(name);
    const fs::path file = folder / (stem + ".txt");
    EXPECT_EQ(file.parent_path(), folder) << name;
    EXPECT_EQ(file.lexically_normal().parent_path(), folder) << name;
    EXPECT_EQ(stem.find('/'), std::string::npos) << name;
    EXPECT_EQ(stem.find('\0'), std::string::npos) << name;
    EXPECT_NE(stem.front(), '.') << name;
  }
}

TEST(ScrubPrivateText, RemovesPathsHomeAndUserName) {
  const PrivateNames bob{"/home/bob", "bob", {"/home/bob/.local/share/com.marrowlight.desktop"}};
  const PrivateNames jane{"/home/Jane Doe/", "jane", {"/srv/Jane Doe data/app"}};
  struct Case {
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
  EXPECT_EQ(count_nonblank_lines("{}\n\n  \t\n{}\r\n\r\n"), 2u);
  EXPECT_EQ(count_nonblank_lines("\n\n"), 0u);
}

TEST(DiagnosticReport, SortedKeysNullsAndNoPrivateValues) {
  DiagnosticInputs in;
  in.generated_at_ms = kOct9;
  in.status.log_path = "/home/bob/secret/Player.log";
  in.status.local_player = "Bob#12345";
  in.status.log_found = true;
  in.status.matches_recorded = 4;
  in.status.parse_errors = 2;
  in.write_errors = 1;
  in.persist_repairs = 3;
  in.overlay = nlohmann::json{{"mode", "overlay"}, {"enabled", true}, {"windowVisible", nullptr}};

  const std::string text = diagnostic_report(in).dump(2);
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

  in.status.detailed_logs = true;
  in.status.last_event_at = kOct9 + 86'400'000;
  in.matches_on_disk = 4;
  in.last_write_error = "write: No space left on device";
  const nlohmann::json report = diagnostic_report(in);
  EXPECT_EQ(report["tracker"]["detailedLogs"], true);
  EXPECT_EQ(report["tracker"]["lastEventAt"], kOct9 + 86'400'000);
  EXPECT_EQ(report["tracker"]["lastEventDate"], "2025-10-10");
  EXPECT_EQ(report["tracker"]["matchesOnDisk"], 4);
  EXPECT_EQ(report["tracker"]["lastWriteError"], "write: No space left on device");
}

}  // namespace
}  // namespace tracker
