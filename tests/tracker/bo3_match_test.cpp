// A best-of-three match from the game's log lines to the one finished record.

#include <gtest/gtest.h>

#include "tracker/parser_test_support.h"
#include "tracker/log_parser.h"
#include "tracker/record_json.h"

namespace tracker {
namespace {

using testing::read_text_file;
using testing::split_lines;

TEST(Bo3MatchLog, FinishesExactlyOneMatchWithTheExpectedRecord) {
  std::string log = read_text_file(std::string(MLG_TEST_DATA_DIR) + "/bo3_match.log");
  std::string expected = read_text_file(std::string(MLG_TEST_DATA_DIR) + "/bo3_match.expected.jsonl");
  ASSERT_FALSE(log.empty());
  ASSERT_FALSE(expected.empty());

  testing::FixedClock clock(1);
  LogParser parser(clock);
  std::vector<TrackedMatch> finished;
  for (const std::string& line : split_lines(log)) {
    for (TrackedMatch& match : parser.feed_line(line)) finished.push_back(std::move(match));
  }

  ASSERT_EQ(finished.size(), 1u);
  auto written = to_json(finished[0]);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*written + "\n", expected);

  EXPECT_EQ(parser.parse_errors, 0u);
  EXPECT_EQ(parser.detailed_logs, true);
  EXPECT_EQ(parser.local_player, "Wanderer#54321");
  EXPECT_EQ(parser.current_rank, "Gold 1");  // the rank the game reported after the match
  EXPECT_FALSE(parser.current_match_id.has_value());
  EXPECT_TRUE(parser.pending.empty());
  EXPECT_TRUE(parser.deck_tracker.deck_counts.empty());
}

// A crash or a power cut leaves runs of NUL bytes where the game's last writes were lost; the lines
// around them (the match's completion among them) still read as they were written.
TEST(Bo3MatchLog, NulBytesAroundLinesLoseNothing) {
  std::string log = read_text_file(std::string(MLG_TEST_DATA_DIR) + "/bo3_match.log");
  std::string expected = read_text_file(std::string(MLG_TEST_DATA_DIR) + "/bo3_match.expected.jsonl");
  const std::string nuls(64, '\0');
  struct Case {
    const char* name;
    bool before;
    bool after;
  };
  for (const Case& c : {Case{"before every line", true, false}, Case{"after every line", false, true},
                        Case{"around every line", true, true}}) {
    SCOPED_TRACE(c.name);
    testing::FixedClock clock(1);
    LogParser parser(clock);
    std::vector<TrackedMatch> finished;
    for (const std::string& line : split_lines(log)) {
      std::string damaged = (c.before ? nuls : "") + line + (c.after ? nuls : "");
      for (TrackedMatch& match : parser.feed_line(damaged)) finished.push_back(std::move(match));
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(*to_json(finished[0]) + "\n", expected);
    EXPECT_EQ(parser.parse_errors, 0u);
  }
}

}  // namespace
}  // namespace tracker
