// Reading the game log: bounded reads, framing into lines, lossy decoding, and the over-long line rule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tracker/line_framer.h"
#include "tracker/log_feed.h"
#include "tracker/log_parser.h"
#include "tracker/log_reader.h"
#include "tracker/utf8_lossy.h"

namespace tracker {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kFffd = "\xEF\xBF\xBD";

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("MLG_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string templ = (root / "log-reading-XXXXXX").string();
    path_ = mkdtemp(templ.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path write(const std::string& name, const std::string& bytes) const {
    fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  fs::path path_;
};

// Pushes `stream` into a framer in pieces cut at `cuts` (byte positions), then finishes it when asked.
std::vector<std::string> frame(const std::string& stream, const std::vector<size_t>& cuts, bool finish) {
  std::vector<std::string> lines;
  LineFramer framer;
  auto on_line = [&](std::string_view line) { lines.emplace_back(line); };
  size_t from = 0;
  for (size_t cut : cuts) {
    framer.push(std::string_view(stream).substr(from, cut - from), on_line);
    from = cut;
  }
  framer.push(std::string_view(stream).substr(from), on_line);
  if (finish) framer.finish(on_line);
  return lines;
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubsequence) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x83\x8F", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x83\x8F"},
      {"a\x80z", "a" + kFffd + "z"},                        // stray continuation byte
      {"a\xC3z", "a" + kFffd + "z"},                        // lead byte without its continuation
      {"\xE2\x82", kFffd},                                  // truncated at the end: one replacement
      {"\xC0\xAF", kFffd + kFffd},                          // overlong form: two bytes, two replacements
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xFF", kFffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.bytes;
  }
}

TEST(LineFramer, CompleteLinesLeaveWholeHoweverTheBytesAreSplit) {
  // "é" is two bytes and "€" three; every split point, inside characters too, must give the same lines.
  const std::string stream = "first caf\xC3\xA9\nsecond \xE2\x82\xAC\r\nthird";
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    EXPECT_THAT(frame(stream, {cut}, false), ElementsAre("first caf\xC3\xA9", "second \xE2\x82\xAC\r"))
        << "cut at " << cut;
  }
  // Byte by byte.
  std::vector<size_t> every;
  for (size_t i = 1; i < stream.size(); ++i) every.push_back(i);
  EXPECT_THAT(frame(stream, every, true), ElementsAre("first caf\xC3\xA9", "second \xE2\x82\xAC\r", "third"));
  // An invalid byte is replaced within its own line only.
  EXPECT_THAT(frame("bad \xFF here\nfine\n", {5}, false), ElementsAre("bad " + kFffd + " here", "fine"));
}

// What a crash leaves: a run of NUL bytes where the last writes were lost, then the game's next lines.
// However long the run, and however the reads split it, the line after it arrives whole.
TEST(LineFramer, NulRunsInFrontOfALineAreNoPartOfIt) {
  const std::string line = "[UnityCrossThreadLogger]==> completion {\"x\": 1}";
  for (size_t run : {size_t{3}, kMaxLineBytes - 10, kMaxLineBytes + 10, 3 * kMaxLineBytes}) {
    const std::string stream = "before\n" + std::string(run, '\0') + line + "\nafter\n";
    for (std::vector<size_t> cuts : std::vector<std::vector<size_t>>{{}, {4 * 1024 * 1024, 8 * 1024 * 1024}, {9}}) {
      std::erase_if(cuts, [&](size_t cut) { return cut > stream.size(); });
      EXPECT_THAT(frame(stream, cuts, true), ElementsAre("before", line, "after")) << "run of " << run;
    }
  }
}

TEST(LineFramer, OverLongLinesFollowOneRuleWhateverTheReadSizes) {
  const std::string head(kMaxLineBytes + 1, 'x');  // one byte past the limit: dropped as a whole
  struct Case {
    std::string name;
    std::string stream;
    std::vector<std::string> lines;
  } cases[] = {
      {"exactly the limit stays", std::string(kMaxLineBytes, 'y') + "\nnext\n",
       {std::string(kMaxLineBytes, 'y'), "next"}},
      {"past the limit: the rest is its own line", "before\n" + head + "tail\nafter\n",
       {"before", "tail", "after"}},
      {"dropped run ends right at the line feed", head + "\nafter\n", {"", "after"}},
      {"two limits long", head + head + "end\n", {"end"}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<size_t>> splits = {
        {},                                            // one read
        {c.stream.size() / 2},                         // two reads
        {1000, kMaxLineBytes, kMaxLineBytes + 5},      // reads ending around the limit
        {4 * 1024 * 1024, 8 * 1024 * 1024, 12 * 1024 * 1024},  // chunk-sized reads
    };
    for (auto cuts : splits) {
      std::erase_if(cuts, [&](size_t cut) { return cut > c.stream.size(); });
      EXPECT_EQ(frame(c.stream, cuts, true), c.lines) << c.name;
    }
  }
  LineFramer framer;
  framer.push(head + head, [](std::string_view) {});
  EXPECT_LE(framer.pending_bytes(), kMaxLineBytes);
}

TEST(ReadSpan, HandsOnBoundedChunksAndReportsHowFarItGot) {
  TempDir dir;
  std::string content(kReadChunkBytes * 2 + 10, 'a');
  for (size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>('a' + i % 26);
  fs::path file = dir.write("big.log", content);

  std::string gathered;
  size_t largest = 0;
  auto sink = [&](std::string_view bytes) {
    gathered.append(bytes);
    largest = std::max(largest, bytes.size());
  };
  ReadResult whole = read_span(file, 5, content.size(), sink);
  EXPECT_FALSE(whole.error);
  EXPECT_EQ(whole.bytes, content.size() - 5);
  EXPECT_EQ(gathered, content.substr(5));
  EXPECT_EQ(largest, kReadChunkBytes);

  // Asking past the end reads what is there and says it stopped short.
  gathered.clear();
  ReadResult past = read_span(file, content.size() - 3, content.size() + 100, sink);
  EXPECT_TRUE(past.error);
  EXPECT_EQ(past.bytes, 3u);
  EXPECT_EQ(gathered, content.substr(content.size() - 3));

  ReadResult missing = read_span(dir.path() / "absent.log", 0, 10, sink);
  EXPECT_TRUE(missing.error);
  EXPECT_EQ(missing.bytes, 0u);
}

TEST(ReadWhole, CharacterAcrossAChunkBoundaryStaysIntact) {
  TempDir dir;
  // "€" (three bytes) starts two bytes before the first chunk boundary.
  std::string content = std::string(kReadChunkBytes - 2, 'a') + "\xE2\x82\xAC" + "b\nlast";
  fs::path file = dir.write("Player.log", content);
  std::vector<std::string> lines;
  LineFramer framer;
  auto on_line = [&](std::string_view line) { lines.emplace_back(line); };
  ReadResult read = read_whole(file, [&](std::string_view bytes) { framer.push(bytes, on_line); });
  framer.finish(on_line);
  EXPECT_FALSE(read.error);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "\xE2\x82\xAC" "b");
  EXPECT_EQ(lines[1], "last");
}

// Two looks at a log name the same file when device and inode agree and so do the first bytes, as far
// as both reach: a log only grows at its end.
TEST(SameLog, NeedsTheSameFileAndFirstBytesThatAgree) {
  const FileIdentity file{8, 1234};
  struct Case {
    const char* name;
    LogFingerprint before;
    LogFingerprint now;
    bool same;
  } cases[] = {
      {"nothing changed", {file, "Log started 20:00:00\n"}, {file, "Log started 20:00:00\n"}, true},
      {"grown since", {file, "Log sta"}, {file, "Log started 20:00:00\nDETAILED"}, true},
      {"first bytes not seen yet", {file, ""}, {file, "Log started 20:00:00\n"}, true},
      {"cut shorter, what is left agrees", {file, "Log started 20:00:00\n"}, {file, "Log started"}, true},
      {"another start time, same length", {file, "Log started 20:00:00\n"}, {file, "Log started 21:30:05\n"}, false},
      {"another inode", {file, "Log started 20:00:00\n"}, {{8, 1235}, "Log started 20:00:00\n"}, false},
      {"another device", {file, "Log started 20:00:00\n"}, {{9, 1234}, "Log started 20:00:00\n"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_log(c.before, c.now), c.same) << c.name;
}

TEST(LogFile, ReadsThroughTheDescriptorAfterTheFileWasRenamedOrRemoved) {
  TempDir dir;
  fs::path log = dir.write("Player.log", "first line\n");
  std::optional<LogFile> file = LogFile::open(log);
  ASSERT_TRUE(file);
  std::ofstream(log, std::ios::binary | std::ios::app) << "last line\n";
  fs::rename(log, dir.path() / "Player-prev.log");
  fs::remove(dir.path() / "Player-prev.log");
  dir.write("Player.log", "a new log\n");
  ASSERT_EQ(file->size(), std::optional<uint64_t>(21));
  std::string text;
  ReadResult read = file->read(0, 21, [&](std::string_view bytes) { text.append(bytes); });
  EXPECT_FALSE(read.error);
  EXPECT_EQ(text, "first line\nlast line\n");
  EXPECT_EQ(file->head(5), "first");
  EXPECT_EQ(file->head(kLogHeadBytes + 100), text);  // never past the end
  EXPECT_FALSE(LogFile::open(dir.path() / "absent.log"));
  EXPECT_FALSE(LogFile::open(dir.path()));  // a folder is no log
}

TEST(FeedFile, ParsesTheLastLineWithoutALineFeed) {
  TempDir dir;
  for (const std::string ending : {"", "\n", "\r\n"}) {
    fs::path file = dir.write("Player-prev.log", "noise line\nDETAILED LOGS: ENABLED" + ending);
    LogParser parser;
    FileFeed feed = feed_file(file, parser);
    EXPECT_FALSE(feed.error);
    EXPECT_EQ(parser.detailed_logs, std::optional<bool>(true)) << "ending " << ending.size();
  }
  LogParser parser;
  FileFeed missing = feed_file(dir.path() / "nothing.log", parser);
  EXPECT_TRUE(missing.error);
  EXPECT_EQ(parser.detailed_logs, std::nullopt);
}

}  // namespace
}  // namespace tracker
