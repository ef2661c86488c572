#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("MLG_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string tmpl = (root / "atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  fs::path p = dir_ / "settings";
  write(p, "old text that is longer than the new one");
  ASSERT_TRUE(write_file_atomic(p, "new").ok());
  EXPECT_EQ(read(p), "new");
  EXPECT_FALSE(fs::exists(dir_ / "settings.tmp"));

  fs::path custom_temp = dir_ / "h.jsonl.tmp";
  ASSERT_TRUE(write_file_atomic(dir_ / "h.jsonl", "x\n", custom_temp).ok());
  EXPECT_EQ(read(dir_ / "h.jsonl"), "x\n");
  EXPECT_FALSE(fs::exists(custom_temp));
}

TEST_F(AtomicFileTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
  // A directory in the way of the rename: the temporary is written, the rename fails.
  fs::path p = dir_ / "blocked";
  fs::create_directories(p / "inside");
  auto r = write_file_atomic(p, "text");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("rename"), std::string::npos) << r.error();
  EXPECT_TRUE(fs::is_directory(p / "inside"));
  EXPECT_FALSE(fs::exists(dir_ / "blocked.tmp"));

  // No folder: nothing to write into.
  auto missing = write_file_atomic(dir_ / "no" / "such" / "file", "text");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("create"), std::string::npos) << missing.error();
}

TEST_F(AtomicFileTest, AppendStartsOnANewLineAfterATornLine) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    std::string after;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "rec\n"},
      {"empty", "", "rec\n"},
      {"whole line", "one\n", "one\nrec\n"},
      {"torn line", "{\"matchId\":\"a", "{\"matchId\":\"a\nrec\n"},
  };
  for (const auto& c : cases) {
    fs::path p = dir_ / (std::string(c.name) + ".jsonl");
    if (c.before) write(p, *c.before);
    ASSERT_TRUE(append_line_safe(p, "rec\n", true).ok()) << c.name;
    EXPECT_EQ(read(p), c.after) << c.name;
  }
}

TEST_F(AtomicFileTest, AppendReportsTheStepThatFailed) {
  AppendStep step = AppendStep::kWrite;
  auto r = append_line_safe(dir_ / "no-folder" / "h.jsonl", "rec\n", false, &step);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(step, AppendStep::kOpen);
  EXPECT_EQ(r.error(), "No such file or directory");
}

}  // namespace
}  // namespace platform
