// The client's messages written as pretty-printed JSON over many lines after their header line: put
// back together whole, bounded, and never swallowing a line of the log that is no part of one.

#include <gtest/gtest.h>

#include <string>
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
