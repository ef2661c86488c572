// The client's messages written as pretty-printed JSON over many lines after their header line: put
// back together whole, bounded, and never swallowing a line of the log that is no part of one.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/client_block.h"

namespace tracker {
namespace {

using Take = ClientBlock::Take;

// What a header followed by `lines` does: the answer to each line, and the block completed, if any.
struct Outcome {
  std::vector<Take> takes;
  std::string block;
};

Outcome offer(const std::vector<std::string>& lines) {
  ClientBlock block;
  block.expect();
  Outcome out;
  for (const std::string& line : lines) {
    Take take = block.active() ? block.take(line) : Take::kNotMine;
    out.takes.push_back(take);
    if (take == Take::kComplete) out.block = std::string(block.text());
  }
  return out;
}

TEST(ClientBlock, GathersABlockAndLeavesEverythingElseToTheCaller) {
  const Take kNot = Take::kNotMine;
  const Take kIn = Take::kTaken;
  const Take kDone = Take::kComplete;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Take> takes;
    std::string block;
  };
  const std::vector<Case> cases = {
      {"a pretty-printed block",
       {"{", "  \"payload\": {", "    \"ids\": [", "      1,", "      2", "    ]", "  }", "}", "next line"},
       {kIn, kIn, kIn, kIn, kIn, kIn, kIn, kDone, kNot},
       "{\n  \"payload\": {\n    \"ids\": [\n      1,\n      2\n    ]\n  }\n}\n"},
      {"braces inside texts do not count", {"{", "  \"a\": \"}{\\\"}\",", "  \"b\": 1", "}"},
       {kIn, kIn, kIn, kDone}, "{\n  \"a\": \"}{\\\"}\",\n  \"b\": 1\n}\n"},
      {"a payload written whole on one line is the caller's", {"{\"a\": {\"b\": 1}}", "{"}, {kNot, kNot}, ""},
      {"a header followed by another kind of line", {"[UnityCrossThreadLogger]Client.SceneChange {}", "{"},
       {kNot, kNot}, ""},
      {"a block cut off by the next logger line",
       {"{", "  \"a\": 1,", "[UnityCrossThreadLogger]3/1/2026 8:00:10 PM: Match to X: GreToClientEvent {\"a\": 1}",
        "}"},
       {kIn, kIn, kNot, kNot}, ""},
      {"a logger line glued to the block's last line", {"{", "}[UnityCrossThreadLogger]Client.SceneChange {}"},
       {kIn, kNot}, ""},
      {"a logger line glued to the last line far after its brace",
       {"{", "}" + std::string(100, ' ') + "[UnityCrossThreadLogger]Client.SceneChange {}"}, {kIn, kNot}, ""},
      {"a logger tag inside a text", {"{", "  \"a\": \"x\\[UnityCrossThreadLogger]\"", "}"}, {kIn, kNot, kNot},
       ""},
      {"brackets that begin no logger tag", {"{", "  \"a\": [[UnityCross],", "  \"b\": [1]", "}"},
       {kIn, kIn, kIn, kDone}, "{\n  \"a\": [[UnityCross],\n  \"b\": [1]\n}\n"},
      {"a quote escaped across the end of a 64-byte stretch",
       {"{", "  \"a\": \"" + std::string(55, 'x') + "\\\"}\",", "  \"b\": 1", "}"}, {kIn, kIn, kIn, kDone},
       "{\n  \"a\": \"" + std::string(55, 'x') + "\\\"}\",\n  \"b\": 1\n}\n"},
      {"a backslash that ends a line escapes the next line's first byte",
       {"{", "  \"a\": \"x\\", "\"}", "}\"", "}"}, {kIn, kIn, kIn, kIn, kDone},
       "{\n  \"a\": \"x\\\n\"}\n}\"\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome got = offer(c.lines);
    EXPECT_EQ(got.takes, c.takes);
    EXPECT_EQ(got.block, c.block);
  }
}

// A block that does not close within its budget of lines or bytes is dropped; what follows is read as
// ordinary lines, and the next header starts afresh.
TEST(ClientBlock, ABlockPastItsBudgetIsDropped) {
  for (bool by_bytes : {false, true}) {
    SCOPED_TRACE(by_bytes ? "bytes" : "lines");
    ClientBlock block;
    block.expect();
    EXPECT_EQ(block.take("{"), Take::kTaken);
    const std::string line = by_bytes ? "  \"" + std::string(1000, 'x') + "\"," : "  1,";
    size_t offered = 0;
    while (block.active() && offered < 100000) {
      ASSERT_EQ(block.take(line), Take::kTaken);
      ++offered;
    }
    // The opening line and its line feed, then as many lines as fit; the one that does not is dropped.
    EXPECT_EQ(offered, by_bytes ? (kMaxClientBlockBytes - 2) / (line.size() + 1) + 1 : kMaxClientBlockLines);
    EXPECT_EQ(block.take("}"), Take::kNotMine);

    block.expect();
    EXPECT_EQ(block.take("{"), Take::kTaken);
    EXPECT_EQ(block.take("}"), Take::kComplete);
    EXPECT_EQ(block.text(), "{\n}\n");
  }
}

// The block's reading of a line skips from one quote, backslash, brace or bracket to the next; here it
// is held against the plain reading, byte by byte, over random lines of every length around the
// stretches it reads at once, with texts, escapes and logger tags falling anywhere.
class PlainBlock {
 public:
  void expect() { state_ = 1; }
  bool active() const { return state_ != 0; }
  Take take(std::string_view line) {
    if (state_ == 1) {
      state_ = 0;
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      if (!line.starts_with('{') || line.size() > kMaxClientBlockBytes) return Take::kNotMine;
      depth_ = 0;
      in_string_ = escaped_ = false;
      if (scan(line)) return Take::kNotMine;
      text_ = std::string(line) + "\n";
      lines_ = 1;
      state_ = 2;
      return Take::kTaken;
    }
    if (line.find("[UnityCrossThreadLogger]") != std::string_view::npos) {
      state_ = 0;
      return Take::kNotMine;
    }
    if (++lines_ > kMaxClientBlockLines || text_.size() + line.size() + 1 > kMaxClientBlockBytes) {
      state_ = 0;
      return Take::kTaken;
    }
    text_ += std::string(line) + "\n";
    if (!scan(line)) return Take::kTaken;
    state_ = 0;
    return Take::kComplete;
  }
  const std::string& text() const { return text_; }

 private:
  bool scan(std::string_view line) {
    for (char c : line) {
      if (in_string_) {
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          in_string_ = false;
        }
      } else if (c == '"') {
        in_string_ = true;
      } else if (c == '{') {
        ++depth_;
      } else if (c == '}' && depth_ > 0 && --depth_ == 0) {
        return true;
      }
    }
    return false;
  }

  int state_ = 0;  // 0 idle, 1 expected, 2 gathering
  std::string text_;
  size_t lines_ = 0;
  size_t depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

TEST(ClientBlock, ReadsEveryLineAsThePlainReadingDoes) {
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string alphabet = "\"\\{}[ ] a:,x";
  const std::string tag = "[UnityCrossThreadLogger]";
  for (int round = 0; round < 3000; ++round) {
    ClientBlock block;
    PlainBlock plain;
    for (int line_number = 0; line_number < 40; ++line_number) {
      std::string line;
      // Lines of every length up to two stretches and more, most of them short as in a real block.
      const size_t length = random() % 4 == 0 ? random() % 150 : random() % 24;
      for (size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
      if (random() % 12 == 0) line.insert(random() % (line.size() + 1), tag);
      if (random() % 8 == 0) line = "{" + line;
      if (!block.active() || random() % 10 == 0) {
        block.expect();
        plain.expect();
      }
      const Take got = block.take(line);
      const Take want = plain.take(line);
      ASSERT_EQ(got, want) << "round " << round << ", line " << line_number << ": " << line;
      if (got == Take::kComplete) {
        ASSERT_EQ(block.text(), plain.text()) << "round " << round;
      }
      ASSERT_EQ(block.active(), plain.active()) << "round " << round << ": " << line;
    }
  }
}

TEST(ClientBlock, ClearForgetsAHalfGatheredBlock) {
  ClientBlock block;
  block.expect();
  EXPECT_EQ(block.take("{"), Take::kTaken);
  block.clear();
  EXPECT_FALSE(block.active());
  block.expect();
  EXPECT_EQ(block.take("{"), Take::kTaken);
  EXPECT_EQ(block.take("}"), Take::kComplete);
  EXPECT_EQ(block.text(), "{\n}\n");
}

}  // namespace
}  // namespace tracker
