/*
 * Exercises writing files so that a reader sees either the old or the new content, closing a
 * folder tree to other users, and appending lines to a log. Each test works in its own temporary
 * folder and checks the result on the real file system: content, modes and leftover temporaries.
 * Failures are provoked with real obstacles, such as a directory or a link in the way, a missing
 * folder or a file size limit, and the error text or the reported step shows where the call
 * stopped.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The folder is new for every test, so fixed names such as "settings" cannot meet files left by
// another test or by a run going on at the same time.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("MLG_TEST_TMP");
    fs::path root = base ? fs::path(base) : fs::temp_directory_path();
    // mkdtemp creates only the last folder of its path, so the root has to exist first.
    fs::create_directories(root);
    std::string tmpl = (root / "atomic-XXXXXX").string();
    // mkdtemp replaces the six X characters in place. It needs a writable buffer, and `tmpl` holds
    // the real path only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A missing file reads as an empty string, so a test that cares about the difference has to ask
  // fs::exists as well.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next step looks at it.
  static void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  fs::path p = dir_ / "settings";
  // The old text is longer on purpose: writing over it in place without truncating would leave its
  // tail behind "new".
  write(p, "old text that is longer than the new one");
  ASSERT_TRUE(write_file_atomic(p, "new").ok());
  EXPECT_EQ(read(p), "new");
  EXPECT_FALSE(fs::exists(dir_ / "settings.tmp"));

  fs::path custom_temp = dir_ / "h.jsonl.tmp";
  ASSERT_TRUE(write_file_atomic(dir_ / "h.jsonl", "x\n", ReplaceOptions::with_temp(custom_temp)).ok());
  EXPECT_EQ(read(dir_ / "h.jsonl"), "x\n");
  EXPECT_FALSE(fs::exists(custom_temp));
}

TEST_F(AtomicFileTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
  // A directory in the way of the rename: the temporary is written, the rename fails.
  fs::path p = dir_ / "blocked";
  // A file cannot be renamed over a directory, and the entry inside lets the test see that the old
  // directory was not cleared away either.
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

TEST_F(AtomicFileTest, AReplacementInPiecesHoldsWhatFollowsItsLastRestartAndIsNothingUntilCommitted) {
  fs::path p = dir_ / "history.jsonl";
  write(p, "old\n");
  {
    // Leaving this block destroys the replacement without a commit, which must delete the
    // temporary and leave the target alone.
    auto abandoned = FileReplacement::begin(p);
    ASSERT_TRUE(abandoned.ok()) << abandoned.error();
    ASSERT_TRUE(abandoned->write("half of a rewrite").ok());
    // Seeing the temporary here gives the later check its meaning: the file did exist and was
    // removed.
    EXPECT_TRUE(fs::exists(abandoned->temp_path()));
  }
  EXPECT_EQ(read(p), "old\n");
  EXPECT_FALSE(fs::exists(dir_ / "history.jsonl.tmp"));

  auto r = FileReplacement::begin(p);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r->write("a first try\n").ok());
  // Restarting drops what was written so far, so "a first try" must not show up in the committed
  // file.
  ASSERT_TRUE(r->restart().ok());
  ASSERT_TRUE(r->write("one\n").ok());
  ASSERT_TRUE(r->write("two\n").ok());
  // The data is synced before the rename and the folder after it, the usual order for a
  // replacement that should survive a power loss. Until commit renames the temporary, readers
  // still get the old content.
  ASSERT_TRUE(r->sync().ok());
  EXPECT_EQ(read(p), "old\n");
  ASSERT_TRUE(r->commit().ok());
  r->sync_folder();
  EXPECT_EQ(read(p), "one\ntwo\n");
  EXPECT_FALSE(fs::exists(dir_ / "history.jsonl.tmp"));
}

TEST_F(AtomicFileTest, AFreshTemporaryGivesTheNewFileExactlyTheModeAskedForAndLeavesNothingBehind) {
  fs::path p = dir_ / "marrowlight";
  write(p, "old program");
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
  // Under umask 077 a file created with 0755 would end up as 0700, so finding 0755 shows that the
  // mode was set apart from creation. The umask belongs to the whole process and is put back
  // before any check can leave the test.
  const mode_t before = ::umask(077);
  auto r = write_file_atomic(p, "new program", ReplaceOptions::fresh_with_mode(0755));
  ::umask(before);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read(p), "new program");
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::mask, static_cast<fs::perms>(0755));
  // The name of a fresh temporary is not known here, so the whole folder is listed to show that
  // only the target remains.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"marrowlight"});
}

TEST_F(AtomicFileTest, ATemporaryPathTakenByALinkIsNeverWrittenThrough) {
  fs::path victim = dir_ / "elsewhere";
  write(victim, "not ours");
  // The link sits at the default temporary path. Opening it for writing would overwrite the file
  // it points to, so the call has to stop at the create step.
  fs::create_symlink(victim, dir_ / "settings.tmp");
  auto r = write_file_atomic(dir_ / "settings", "new");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("create"), std::string::npos) << r.error();
  EXPECT_EQ(read(victim), "not ours");
  EXPECT_FALSE(fs::exists(dir_ / "settings"));
}

TEST_F(AtomicFileTest, APrivateTreeClosesWhatLiesBelowToOthersWithoutFollowingLinks) {
  // lstat describes a link itself rather than its target. A failed call gives 0, which equals none
  // of the modes expected below.
  auto mode = [](const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
  };
  const fs::path tree = dir_ / "engine";
  fs::create_directories(tree / "storage" / "deep");
  write(tree / "storage" / "deep" / "local.db", "x");
  write(dir_ / "outside", "y");
  ::chmod(tree.c_str(), 0755);
  ::chmod((tree / "storage").c_str(), 0775);
  ::chmod((tree / "storage" / "deep").c_str(), 0755);
  ::chmod((tree / "storage" / "deep" / "local.db").c_str(), 0664);
  ::chmod((dir_ / "outside").c_str(), 0644);
  // The link is the only way from the tree to "outside", so a walk that followed it would turn
  // that file's 0644 into 0600.
  fs::create_symlink(dir_ / "outside", tree / "storage" / "link");

  ASSERT_TRUE(make_private_tree(tree).ok());
  // Owner bits stay and those of group and others go: 0775 becomes 0700 for a folder, 0664 becomes
  // 0600 for a file.
  EXPECT_EQ(mode(tree), 0700u);
  EXPECT_EQ(mode(tree / "storage"), 0700u);
  EXPECT_EQ(mode(tree / "storage" / "deep"), 0700u);
  EXPECT_EQ(mode(tree / "storage" / "deep" / "local.db"), 0600u);
  EXPECT_EQ(mode(dir_ / "outside"), 0644u) << "a link's target is not the tree's";

  // A missing tree is made, with its missing parents, for this user alone.
  ASSERT_TRUE(make_private_tree(dir_ / "cache" / "app" / "engine").ok());
  EXPECT_EQ(mode(dir_ / "cache"), 0700u);
  EXPECT_EQ(mode(dir_ / "cache" / "app" / "engine"), 0700u);
}

TEST_F(AtomicFileTest, AppendStartsOnANewLineAfterATornLine) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    std::string after;
  };
  // A newline is put first only when the file has content that does not end in one. The torn line
  // thus stays a broken line of its own and the new record is still readable; an empty file gets
  // no blank first line.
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

// A write that fails part-way (here: the file may grow by three bytes only) cuts the file back, so no
// piece of the text stays as a torn last line, whether the file ended on a whole line or a torn one.
TEST_F(AtomicFileTest, AnAppendThatFailsPartWayLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    bool durable;
    std::string after;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, ""},
      {"whole line", "one\n", false, "one\n"},
      {"torn line", "{\"matchId\":\"a", true, "{\"matchId\":\"a"},
  };
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with the "File too large" error instead.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& c : cases) {
    fs::path p = dir_ / (std::string(c.name) + ".jsonl");
    if (c.before) write(p, *c.before);
    rlimit tight = saved;
    // For "one\n" the limit is 4 + 3 = 7 bytes, so three bytes of the record fit before writing
    // fails. Those three have to be cut off again for the file to read "one\n".
    tight.rlim_cur = c.before.value_or("").size() + 3;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    AppendStep step = AppendStep::kOpen;
    // The limit holds for every file the process writes, so it is lifted right after the call,
    // before the checks can leave the test or print anything. Only the soft limit was lowered,
    // which is why it can be raised again.
    auto r = append_line_safe(p, "a record longer than the room\n", c.durable, &step);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(step, AppendStep::kWrite) << c.name;
    EXPECT_EQ(r.error(), "File too large") << c.name;
    EXPECT_EQ(read(p), c.after) << c.name;
  }
  std::signal(SIGXFSZ, old_handler);
}

TEST_F(AtomicFileTest, AppendReportsTheStepThatFailed) {
  // The variable starts at a different step from the one expected, so kOpen can only have come
  // from the call.
  AppendStep step = AppendStep::kWrite;
  auto r = append_line_safe(dir_ / "no-folder" / "h.jsonl", "rec\n", false, &step);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(step, AppendStep::kOpen);
  EXPECT_EQ(r.error(), "No such file or directory");
}

}  // namespace
}  // namespace platform
