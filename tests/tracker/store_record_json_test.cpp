/*
 * Pins the JSON text of match records, live state, status and deck exports: the exact bytes
 * written and the lines a reader accepts or refuses. Two fixture records, one bare and one filled,
 * are compared with literal text, with a dump of the record's JSON document and with what the
 * readers return. The quick reader and the document reader get the same lines, and
 * read_tracked_match must give the document reader's verdict on each. Refused lines are mostly the
 * minimal line with one thing changed. Calendar dates from milliseconds are tested on their own at
 * the end.
 */
#include "tracker/record_json.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json.h"
#include "tracker/history_line_quick.h"
#include "tracker/iso_date.h"
#include "tracker/match_json_text.h"

namespace tracker {
namespace {

// Holds just the eight keys a reader demands, in the order the writer uses. It must stay byte for
// byte what minimal_match() is written as, because one test compares the two and another edits
// this line to build refused ones.
constexpr const char* kMinimalLine =
    R"({"matchId":"m1","startedAt":10,"endedAt":20,"eventId":"Unknown","bestOf":1,"myTeamId":2,)"
    R"("games":[],"result":"unknown"})";

TrackedMatch minimal_match() {
  TrackedMatch m;
  m.match_id = "m1";
  m.started_at = 10;
  m.ended_at = 20;
  m.event_id = "Unknown";
  m.best_of = 1;
  m.my_team_id = 2;
  m.result = "unknown";
  return m;
}

// The values strain the format: quotes and a non-ASCII letter in a name, repeated card ids whose
// count must survive, 4294967295 as the largest 32-bit number, and a second game with nothing set,
// which is written as {}.
TrackedMatch full_match() {
  TrackedMatch m;
  m.match_id = "m-2";
  m.started_at = 1'760'000'000'000;
  m.ended_at = 1'760'000'900'000;
  m.event_id = "Traditional_Ladder";
  m.best_of = 3;
  m.opponent_name = "Zoë \"Z\"";
  m.opponent_platform = "Windows";
  m.my_team_id = 1;
  m.my_player_name = "Me#123";
  m.games = {TrackedGame{2, "ResultReason_Game", true, 1, 2}, TrackedGame{}};
  m.result = "win";
  m.result_reason = "ResultReason_Concede";
  m.deck_name = "Mono Red";
  m.deck_id = "d-1";
  m.deck_hash = "0123456789abcdef";
  m.my_rank = "Gold 2";
  m.deck_main = std::vector<uint32_t>{1, 1, 4294967295u};
  // Present but empty, which differs from unset: it is written as "deckSide":[], while an unset
  // list leaves no key.
  m.deck_side = std::vector<uint32_t>{};
  m.season_ordinal = 94;
  m.opponent_seen = std::vector<uint32_t>{5, 7, 7};
  m.opponent_basics = std::vector<std::string>{"Island", "Swamp"};
  return m;
}

TEST(RecordJson, WritesExactCompactForms) {
  // Whole strings are compared, so key order and the absence of blanks are part of the form, not
  // just the values.
  EXPECT_EQ(*to_json(minimal_match()), kMinimalLine);
  EXPECT_EQ(*to_json(full_match()),
            R"({"matchId":"m-2","startedAt":1760000000000,"endedAt":1760000900000,)"
            R"("eventId":"Traditional_Ladder","bestOf":3,"opponentName":"Zoë \"Z\"",)"
            R"("opponentPlatform":"Windows","myTeamId":1,"myPlayerName":"Me#123",)"
            R"("games":[{"winningTeamId":2,"reason":"ResultReason_Game","onPlay":true,"mulligans":1,)"
            R"("firstLandTurn":2},{}],"result":"win","resultReason":"ResultReason_Concede",)"
            R"("deckName":"Mono Red","deckId":"d-1","deckHash":"0123456789abcdef","myRank":"Gold 2",)"
            R"("deckMain":[1,1,4294967295],"deckSide":[],"seasonOrdinal":94,"opponentSeen":[5,7,7],)"
            R"("opponentBasics":["Island","Swamp"]})");
  EXPECT_EQ(*to_json(TrackedGame{}), "{}");

  // Unlike a match record, a status writes its unset values as null, so both outputs below carry
  // the same eight keys.
  EXPECT_EQ(*to_json(TrackerStatus{}),
            R"({"logPath":"","logFound":false,"detailedLogs":null,"lastEventAt":null,)"
            R"("matchesRecorded":0,"parseErrors":0,"localPlayer":null,"backfillDone":false})");
  // Filled by position: true is logFound, false is detailedLogs, then 5, 3 and 1 are lastEventAt,
  // matchesRecorded and parseErrors. A false detailedLogs must stay distinct from the null above.
  TrackerStatus s{"/h/Player.log", true, false, 5, 3, 1, "Me", true};
  EXPECT_EQ(*to_json(s),
            R"({"logPath":"/h/Player.log","logFound":true,"detailedLogs":false,"lastEventAt":5,)"
            R"("matchesRecorded":3,"parseErrors":1,"localPlayer":"Me","backfillDone":true})");

  // best_of is left at its default and still written as 1, while the other untouched fields leave
  // no key.
  LiveMatch bare;
  bare.match_id = "m";
  bare.phase = "playing";
  bare.started_at = 7;
  bare.event_id = "Unknown";
  EXPECT_EQ(*to_json(bare), R"({"matchId":"m","phase":"playing","startedAt":7,"eventId":"Unknown","bestOf":1})");
  LiveMatch full = bare;
  full.phase = "ended";
  full.best_of = 3;
  full.opponent_name = "O";
  full.rank_now = "Gold 1";
  full.result = "loss";
  full.library = {LiveCardCount{9, 2, 4}};
  full.library_total = 2;
  full.sideboard = {LiveCardCount{3, 1, 1}};
  full.sideboard_total = 1;
  full.opponent_seen = {1, 1};
  full.opponent_basics = {"Forest"};
  full.turn = 4;
  // false and 0 are values, not absence, so "onPlay" and "mulligans" must still appear in the
  // text.
  full.on_play = false;
  full.mulligans = 0;
  EXPECT_EQ(*to_json(full),
            R"({"matchId":"m","phase":"ended","startedAt":7,"eventId":"Unknown","bestOf":3,)"
            R"("opponentName":"O","rankNow":"Gold 1","result":"loss",)"
            R"("library":[{"grpId":9,"remaining":2,"total":4}],"libraryTotal":2,)"
            R"("sideboard":[{"grpId":3,"remaining":1,"total":1}],"sideboardTotal":1,)"
            R"("opponentSeen":[1,1],"opponentBasics":["Forest"],"turn":4,"onPlay":false,"mulligans":0})");
  EXPECT_EQ(*live_to_json(std::nullopt), "null");
  EXPECT_EQ(*to_json(DeckExport{"A", "", "4 X\n"}), R"({"name":"A","format":"","text":"4 X\n"})");
  EXPECT_EQ(*matches_to_json({}), "[]");
}

TEST(RecordJson, ReadsBackWhatItWrites) {
  for (const auto& m : {minimal_match(), full_match()}) {
    auto back = read_tracked_match(*to_json(m));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, m);
  }
  // The list answer: one array of the same records, in order.
  const std::vector<TrackedMatch> list = {full_match(), minimal_match(), full_match()};
  auto text = matches_to_json(list);
  ASSERT_TRUE(text.ok()) << text.error();
  auto parsed = platform::parse_json_strict(*text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_TRUE(parsed->is_array());
  ASSERT_EQ(parsed->size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    // The reader takes a line of text, so each parsed element is dumped again before it is read
    // back.
    auto back = read_tracked_match(*platform::dump_compact((*parsed)[i]));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, list[i]) << i;
  }
  // The bad record stands second, so the error also has to discard a record that is fine on its
  // own.
  TrackedMatch broken = minimal_match();
  broken.opponent_name = std::string("bad \xff");
  EXPECT_FALSE(matches_to_json({minimal_match(), broken}).ok()) << "text that is not UTF-8 fails the whole answer";
}

// The history answer is written straight into text; it must be byte for byte what the record's JSON
// document dumps, escapes included, and refuse exactly the texts the document refuses.
TEST(RecordJson, TheDirectWriterMatchesTheDocumentDump) {
  std::string every_control;
  // Collects the 31 characters 0x01 to 0x1f. NUL has its own text below, built with an explicit
  // length of 12 because a plain literal would end at the NUL.
  for (char c = 1; c < 0x20; ++c) every_control.push_back(c);
  const std::string texts[] = {
      "",
      std::string("nul \0 inside", 12),
      every_control,
      "quote \" backslash \\ slash / del \x7f",
      "Zoë · 日本語 · 🂡 · \xe2\x80\xa8 line separator",
      "<b>markup</b> & \xd7\xa2\xd7\x91\xd7\xa8\xd7\x99\xd7\xaa",
      std::string(5000, 'x'),
  };
  for (const std::string& t : texts) {
    TrackedMatch m = full_match();
    // The same text passes through an optional string, a required one, a game's reason and list
    // entries, so a difference in escaping shows wherever the writer handles strings.
    m.opponent_name = t;
    m.match_id = t;
    m.games[1].reason = t;
    m.opponent_basics = std::vector<std::string>{t, t};
    std::string direct;
    ASSERT_TRUE(append_match_json(direct, m)) << t;
    EXPECT_EQ(direct, *platform::dump_compact(to_json_value(m))) << t;
  }
  EXPECT_EQ(*to_json(minimal_match()), *platform::dump_compact(to_json_value(minimal_match())));

  const std::string invalid[] = {
      "\xff", "\xc0\xaf",          // a byte that starts nothing, an overlong slash
      "\xed\xa0\x80",              // a surrogate
      "\xf4\x90\x80\x80",          // above U+10FFFF
      "cut \xe6\x97",              // a sequence cut short
  };
  for (const std::string& t : invalid) {
    // The places differ in depth: a string of the record, one inside a game, and the third entry
    // of "opponentBasics", the last key, where nearly the whole record precedes the bad bytes.
    for (int field = 0; field < 3; ++field) {
      TrackedMatch m = full_match();
      if (field == 0) m.deck_name = t;
      if (field == 1) m.games[0].reason = t;
      if (field == 2) m.opponent_basics->push_back(t);
      EXPECT_FALSE(platform::dump_compact(to_json_value(m)).ok());
      // Starts non-empty because the writer appends to text already there: on refusal it has to
      // cut back to these four bytes, neither leaving half a record nor clearing the string.
      std::string out = "kept";
      EXPECT_FALSE(append_match_json(out, m));
      EXPECT_EQ(out, "kept") << "a refused record leaves nothing behind";
      EXPECT_FALSE(to_json(m).ok());
    }
  }
}

// Long histories load through a quick reader of lines as the program writes them. It may leave a line
// to the whole-document reader, but what it reads must be what that reader reads.
TEST(RecordJson, TheQuickReaderAgreesWithTheDocumentReader) {
  const std::string head = R"({"matchId":"a","startedAt":1,"endedAt":2,"eventId":"E","bestOf":3,"myTeamId":1,)";
  const std::string tail = R"("games":[{"winningTeamId":1,"onPlay":true}],"result":"win"})";
  // An inserted fragment must bring its own trailing comma, since head ends with one and tail
  // begins with a key.
  auto with = [&](const std::string& middle) { return head + middle + tail; };
  struct Case {
    std::string name;
    std::string line;
    bool quick;  // the quick reader answers it
    bool ok;     // the document reader reads it
  };
  const Case cases[] = {
      {"minimal", kMinimalLine, true, true},
      {"every field, quotes escaped", *to_json(full_match()), true, true},
      {"null optionals", with(R"("deckName":null,"deckMain":null,)"), true, true},
      {"unknown keys", with(R"("future":{"x":[1,{"y":null}]},)"), true, true},
      {"the widest time", R"({"matchId":"a","startedAt":18446744073709551615,"endedAt":2,"eventId":"E",)"
                          R"("bestOf":3,"myTeamId":1,)" + tail, true, true},
      {"a repeated key", with(R"("deckName":"x","deckName":"y",)"), false, false},
      {"a repeated key deep inside", with(R"("future":{"a":[{"k":1,"k":2}]},)"), false, false},
      {"a code point escape", with(R"("opponentName":"Zo\u00eb",)"), false, true},
      {"a lone surrogate", with(R"("opponentName":"\ud800",)"), false, false},
      {"white space first", " " + std::string(kMinimalLine), false, true},
      {"deep unknown nesting", with(R"("future":[[[[[[[[1]]]]]]]],)"), false, true},
      {"bestOf too wide", R"({"matchId":"a","startedAt":1,"endedAt":2,"eventId":"E","bestOf":256,"myTeamId":1,)" + tail,
       false, false},
      {"a float count", with(R"("seasonOrdinal":3.0,)"), false, false},
      {"a negative card", with(R"("deckMain":[1,-2],)"), false, false},
      {"a card above 32 bits", with(R"("deckMain":[4294967296],)"), false, false},
      {"a game that is no object", head + R"("games":[1],"result":"win"})", false, false},
      {"a missing key", R"({"matchId":"a","startedAt":1,"endedAt":2,"eventId":"E","bestOf":3,)" + tail, false, false},
      {"a raw control character", with("\"deckName\":\"a\tb\","), false, false},
      {"text after the object", kMinimalLine + std::string(" x"), false, false},
      {"not UTF-8", with("\"deckName\":\"\xff\","), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto quick = read_tracked_match_quickly(c.line);
    auto in_full = read_tracked_match_document(c.line);
    EXPECT_EQ(quick.has_value(), c.quick);
    EXPECT_EQ(in_full.ok(), c.ok) << (in_full.ok() ? "" : in_full.error());
    // Values can be compared only where both readers gave a record; the two checks above already
    // report a reader that answered unexpectedly.
    if (quick && in_full.ok()) {
      EXPECT_EQ(*quick, *in_full);
    }
    // The combined reader must hide which path was taken: it accepts exactly what the document
    // reader accepts, and on refusal gives that reader's error text, since an empty quick answer
    // carries no reason.
    auto read = read_tracked_match(c.line);
    EXPECT_EQ(read.ok(), c.ok);
    if (!read.ok() && !in_full.ok()) {
      EXPECT_EQ(read.error(), in_full.error());
    }
  }
}

TEST(RecordJson, ReaderDropsUnknownKeysAndNullOptionals) {
  struct Case {
    std::string line;
    std::string written_again;
  };
  // Stops before the closing brace so that a case can add keys after "result". Its game holds a
  // null and an unknown key, so it comes back as {}.
  const std::string tail = R"("games":[{"onPlay":null,"extra":1}],"result":"win")";
  const std::string head = R"({"matchId":"a","startedAt":1,"endedAt":2,"eventId":"E","bestOf":3,"myTeamId":1,)";
  const Case cases[] = {
      {head + R"("future":{"x":[1,2]},)" + tail + "}",
       head + R"("games":[{}],"result":"win"})"},
      {head + tail + R"(,"deckName":null,"deckMain":null,"opponentSeen":null,"seasonOrdinal":null})",
       head + R"("games":[{}],"result":"win"})"},
      {" " + head + tail + "}\t ", head + R"("games":[{}],"result":"win"})"},
  };
  for (const auto& c : cases) {
    auto m = read_tracked_match(c.line);
    ASSERT_TRUE(m.ok()) << c.line << ": " << m.error();
    // Writing the record again shows what the reader kept: all three lines, with their extra keys,
    // nulls or outer blanks, shrink to the same text.
    EXPECT_EQ(*to_json(*m), c.written_again);
  }
}

TEST(RecordJson, ReaderRejectsLinesThatDoNotMatchTheForm) {
  // The value is JSON text, so a string needs its own quotes, as in R"("10")". The ordered
  // document keeps the key order: a key already in the line is replaced in place, and a new one
  // such as "deckMain" goes to the end.
  auto with = [](const std::string& key, const std::string& value) {
    auto j = nlohmann::ordered_json::parse(kMinimalLine);
    j[key] = nlohmann::ordered_json::parse(value);
    return j.dump();
  };
  auto without = [](const std::string& key) {
    auto j = nlohmann::ordered_json::parse(kMinimalLine);
    j.erase(key);
    return j.dump();
  };
  std::vector<std::string> rejected;
  // Each required key is tried twice, once missing and once null, which gives 16 lines. Null
  // stands for "unset" only in optional fields.
  for (const char* key : {"matchId", "startedAt", "endedAt", "eventId", "bestOf", "myTeamId", "games", "result"}) {
    rejected.push_back(without(key));
    rejected.push_back(with(key, "null"));
  }
  // Nothing is converted to fit: "10" is not read as a number, and 10.0 and 1.0 are refused
  // although they are whole. Negative numbers fail for times, mulligans and cards alike, and one
  // bad list entry fails the line.
  const std::pair<const char*, const char*> wrong_values[] = {
      {"startedAt", R"("10")"},
      {"startedAt", "-1"},
      {"startedAt", "10.0"},
      {"startedAt", "18446744073709551616"},
      {"bestOf", "256"},
      {"bestOf", "1.5"},
      {"myTeamId", "4294967296"},
      {"matchId", "7"},
      {"games", "{}"},
      {"games", "[1]"},
      {"games", R"([{"onPlay":"yes"}])"},
      {"games", R"([{"mulligans":-1}])"},
      {"games", R"([{"reason":1}])"},
      {"deckMain", "[4294967296]"},
      {"deckMain", "[1.0]"},
      {"deckSide", R"("1,2")"},
      {"opponentSeen", "[-3]"},
      {"opponentBasics", R"(["Island",3])"},
      {"opponentName", "false"},
      {"seasonOrdinal", "4294967296"},
  };
  for (const auto& [key, value] : wrong_values) rejected.push_back(with(key, value));
  std::string dup_top = kMinimalLine;
  // Position 1 is just after the opening brace, so "result" occurs first as "win" and later as
  // "unknown". The text is edited directly because the document used by the helpers above cannot
  // hold a key twice.
  dup_top.insert(1, R"("result":"win",)");
  rejected.push_back(dup_top);
  rejected.push_back(R"({"matchId":"m1","startedAt":10,"endedAt":20,"eventId":"Unknown","bestOf":1,)"
                     R"("myTeamId":2,"games":[{"onPlay":true,"onPlay":false}],"result":"unknown"})");
  // One record is the whole line: a second value, a stray comma or an enclosing array makes it
  // invalid, even though the record inside is good.
  rejected.push_back(std::string(kMinimalLine) + " {}");
  rejected.push_back(std::string(kMinimalLine) + ",");
  rejected.push_back("[" + std::string(kMinimalLine) + "]");
  rejected.push_back("");
  rejected.push_back("   ");
  // Forty characters end right after the key "endedAt", before its colon.
  rejected.push_back(std::string(kMinimalLine).substr(0, 40));  // a line torn by a crash

  for (const auto& line : rejected) EXPECT_FALSE(read_tracked_match(line).ok()) << line;
}

TEST(RecordJson, DeckExportReaderRefusesTheWholeListOnOneBadEntry) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The three keys are required strings. An extra "id" is ignored, but a null "format" is refused,
  // and in the fourth case the missing "format" of B costs the good entry A as well.
  const Case cases[] = {
      {R"([{"name":"A","format":"","text":"4 X","id":9}])", true},
      {"[]", true},
      {R"({"name":"A","format":"","text":""})", false},
      {R"([{"name":"A","format":"","text":""},{"name":"B","text":""}])", false},
      {R"([{"name":"A","format":null,"text":""}])", false},
      {R"([{"name":1,"format":"","text":""}])", false},
      {R"([{"name":"A","format":"","text":"","text":""}])", false},
      {R"(["A"])", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_deck_exports_text(c.text).ok(), c.accepted) << c.text;
  }
  // The keys come in another order than the fields of DeckExport, so they must be matched by name,
  // not by position.
  auto decks = read_deck_exports(nlohmann::json::parse(R"([{"text":"1 Y\n","format":"Standard","name":"B"}])"));
  ASSERT_TRUE(decks.ok()) << decks.error();
  EXPECT_EQ(decks->front(), (DeckExport{"B", "Standard", "1 Y\n"}));
  auto missing = read_deck_exports(nlohmann::json::parse(R"([{"name":"A","format":""}])"));
  // Stops the test here if the list was accepted, because the next check reads the error. That
  // error has to name the missing key.
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("text"), std::string::npos) << missing.error();
}

TEST(IsoDate, CalendarDatesOfUnixMilliseconds) {
  // A day has 86,400,000 ms, so 86,399,999 is still the first day and one more millisecond starts
  // the second. Years past 9999 take more digits instead of wrapping, and the largest 64-bit value
  // must give a far future date: as a signed number it would be -1 and fall in 1969.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "1970-01-01"},
      {86'399'999, "1970-01-01"},
      {86'400'000, "1970-01-02"},
      {951'782'400'000, "2000-02-29"},  // a century leap year
      {951'868'800'000, "2000-03-01"},
      {1'709'164'800'000, "2024-02-29"},
      {253'402'300'799'999, "9999-12-31"},
      {253'402'300'800'000, "10000-01-01"},
      {UINT64_MAX, "584556019-04-03"},
  };
  for (const auto& [ms, want] : cases) EXPECT_EQ(iso_date(ms), want) << ms;
}

}  // namespace
}  // namespace tracker
