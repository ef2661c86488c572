// The history's files on disk: who may read them, a history kept behind a symbolic link, what a cut-off
// rewrite or append leaves behind, a file system that fills up, and rewrites that let go of the tracker
// lock while matches keep coming.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "companion/settings_file.h"
#include "store_fixture.h"
#include "tracker/history_load.h"
#include "tracker/history_rewrite.h"
#include "tracker/history_store.h"
#include "tracker/history_write_errors.h"
#include "tracker/record_json.h"

namespace tracker::store_test {
namespace {

namespace fs = std::filesystem;

std::string line_of(const TrackedMatch& m) { return *to_json(m) + "\n"; }

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Sets the usual umask for the test and restores the one before.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

std::vector<fs::path> temporaries_in(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".tmp") out.push_back(e.path());
  }
  return out;
}

TEST(HistoryFiles, NewFoldersAndFilesAreTheUsersAloneAndExistingModesAreNeverLoosened) {
  Umask usual(022);
  StoreApp s;
  s.load();
  const fs::path fresh = s.data_dir() / "fresh";
  {
    std::lock_guard<std::mutex> lock(s.shared().lock);
    s.shared().data.matches_path = fresh / "tracker-matches.jsonl";
  }
  record_matches(s.app(), {make_match("a")}, std::nullopt);
  EXPECT_EQ(mode_of(fresh), 0700u);
  EXPECT_EQ(mode_of(fresh / "tracker-matches.jsonl"), 0600u);

  const fs::path switch_file = s.data_dir() / "settings" / "overlay-enabled";
  companion::write_switch(switch_file, true);
  EXPECT_EQ(mode_of(switch_file.parent_path()), 0700u);
  EXPECT_EQ(mode_of(switch_file), 0600u);

  // A rewrite (here the repair of a torn last line) keeps a stricter mode and tightens a looser one.
  struct Case {
    unsigned before;
    unsigned after;
  };
  for (const Case& c : {Case{0644, 0600}, Case{0640, 0600}, Case{0600, 0600}, Case{0400, 0400}}) {
    SCOPED_TRACE(c.before);
    StoreApp t;
    write_file(t.history_file(), line_of(make_match("a")) + R"({"matchId":"cut)");
    ASSERT_EQ(::chmod(t.history_file().c_str(), c.before), 0);
    t.load();
    reconcile_persistence(t.app());
    EXPECT_EQ(read_file(t.history_file()), line_of(make_match("a")));
    EXPECT_EQ(mode_of(t.history_file()), c.after);
  }
}

TEST(HistoryFiles, AHistoryBehindASymbolicLinkKeepsItsTargetUpToDate) {
  StoreApp s;
  const fs::path target = s.data_dir() / "synced" / "my-history.jsonl";
  write_file(target, line_of(make_match("a")));
  fs::create_symlink(target, s.history_file());
  s.load();

  TrackedMatch b = make_match("b");
  record_matches(s.app(), {b}, std::nullopt);
  b.opponent_seen = std::vector<uint32_t>{7, 7};
  record_matches(s.app(), {b}, std::nullopt);  // more cards for a known match: a whole rewrite

  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(s.history_file())));
  EXPECT_EQ(read_file(target), line_of(make_match("a")) + line_of(b));
  EXPECT_TRUE(temporaries_in(s.data_dir()).empty());
  EXPECT_TRUE(temporaries_in(target.parent_path()).empty());
}

// History or deleted-ids files that are links to endless devices or FIFOs: loading neither hangs nor
// fills memory, nothing is written through the link, and recording goes on in a regular file.
TEST(HistoryFiles, LinksToDevicesAndFifosAreNeverReadNorWrittenThrough) {
  for (const char* target : {"/dev/zero", "/dev/urandom", "fifo"}) {
    SCOPED_TRACE(target);
    StoreApp s;
    fs::create_directories(s.data_dir());
    fs::path pointed = target;
    if (pointed == "fifo") {
      pointed = s.data_dir() / "a-fifo";
      ASSERT_EQ(::mkfifo(pointed.c_str(), 0600), 0);
    }
    fs::create_symlink(pointed, s.history_file());
    fs::create_symlink(pointed, s.deleted_file());
    s.load();
    EXPECT_TRUE(s.copy_data().matches.empty());
    EXPECT_TRUE(s.copy_data().known_ids.empty());
    record_matches(s.app(), {make_match("a")}, std::nullopt);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(s.history_file())));  // the link was moved aside
    EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")));
    EXPECT_TRUE(fs::is_character_file(pointed) || fs::is_fifo(pointed));
  }
}

TEST(HistoryFiles, WhatACutOffRewriteOrAppendLeftIsCleanedAtStart) {
  StoreApp s;
  const std::string history = line_of(make_match("a")) + line_of(make_match("b"));
  write_file(s.history_file(), history + R"({"matchId":"c","startedAt":17)");
  write_file(s.data_dir() / "tracker-matches.jsonl.tmp", history + history);
  s.load();
  EXPECT_FALSE(fs::exists(s.data_dir() / "tracker-matches.jsonl.tmp"));

  // The start-up's reconcile mends the torn line although memory holds no more matches than the file.
  reconcile_persistence(s.app());
  EXPECT_EQ(read_file(s.history_file()), history);
  EXPECT_EQ(PERSIST_REPAIRS.load(), 1u);
}

TEST(HistoryFiles, AFullDiskLeavesNoEmptyFileOfRejectedLines) {
  StoreApp s;
  const std::string odd = R"({"matchId":"x","startedAt":"soon"})";
  write_file(s.history_file(), line_of(make_match("a")) + odd + "\n" + R"({"matchId":"cut)");
  s.load();
  const std::string before = read_file(s.history_file());

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  full.rlim_cur = 0;  // not one byte more fits anywhere
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  reconcile_persistence(s.app());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(fs::exists(s.data_dir() / "tracker-matches.rejected.jsonl"));
  EXPECT_EQ(read_file(s.history_file()), before);
  EXPECT_EQ(PERSIST_REPAIRS.load(), 0u);

  // With room again, the next reconcile keeps the odd lines aside and mends the file.
  reconcile_persistence(s.app());
  EXPECT_EQ(read_file(s.history_file()), line_of(make_match("a")));
  EXPECT_EQ(read_file(s.data_dir() / "tracker-matches.rejected.jsonl"), odd + "\n" + R"({"matchId":"cut)" + "\n");
}

// Runs `body` in a child process inside user and mount namespaces of its own, with a tmpfs of
// `bytes` mounted at `dir` (which must exist), and answers the child's exit status: 0 when `body` ran
// without a failed expectation (the child prints its failures as they happen), 77 when the namespaces
// could not be made.
int run_on_small_disk(const fs::path& dir, size_t bytes, const std::function<void()>& body) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    auto put = [](const char* file, const std::string& text) { return bool(std::ofstream(file) << text); };
    const bool entered = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && put("/proc/self/setgroups", "deny") &&
                         put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                         put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         ::mount("small-disk", dir.c_str(), "tmpfs", 0,
                                 ("size=" + std::to_string(bytes)).c_str()) == 0;
    if (!entered) ::_exit(77);
    int code = 0;
    try {
      body();
      code = ::testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& e) {
      std::printf("uncaught: %s\n", e.what());
      code = 2;
    }
    ::umount2(dir.c_str(), MNT_DETACH);
    std::fflush(stdout);
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fills the file system holding `dir` to its last byte with a file named `name`.
void fill_up(const fs::path& dir, const std::string& name) {
  std::ofstream filler(dir / name, std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
  filler.clear();
  for (char c = 'x'; filler.put(c) && filler.flush();) {
  }
}

// On a small file system that fills up, the append of a match fails part-way: the history is left
// exactly as it was (every line whole, nothing for the rejected-lines file), the match is announced and
// kept in memory, and once there is room again the next reconcile writes it.
TEST(HistoryFiles, AFullFileSystemLeavesTheHistoryWholeAndTheMatchArrivesOnceThereIsRoom) {
  // The folder to mount it on; no application runs in this process while the child is forked.
  const char* base = std::getenv("MLG_TEST_TMP");
  const fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(root);
  std::string folder = (root / "small-disk-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path disk = folder;
  const int status = run_on_small_disk(disk, 256 * 1024, [&] {
    StoreApp s;
    const fs::path history = disk / "tracker-matches.jsonl";
    write_file(history, line_of(make_match("a")));
    {
      std::lock_guard<std::mutex> lock(s.shared().lock);
      s.shared().data.matches_path = history;
      s.shared().data.deleted_path = disk / "tracker-deleted.json";
      load_history(s.shared().data);
    }
    // A line longer than the room left in the history's last page, so that part of it is written.
    TrackedMatch big = make_match("b");
    big.deck_main = std::vector<uint32_t>(1200, 123456);
    fill_up(disk, "filler");

    record_matches(s.app(), {big}, std::nullopt);
    std::vector<std::string> rejected;
    EXPECT_THAT(load_matches(read_file(history), &rejected), ::testing::SizeIs(1));
    EXPECT_THAT(rejected, ::testing::IsEmpty());
    EXPECT_EQ(read_file(history), line_of(make_match("a")));
    EXPECT_FALSE(fs::exists(disk / "tracker-matches.rejected.jsonl"));
    EXPECT_TRUE(temporaries_in(disk).empty());
    EXPECT_THAT(s.backend().diagnostics(), ::testing::Contains(::testing::HasSubstr("No space left on device")));
    EXPECT_EQ(s.copy_data().matches.size(), 2u);
    EXPECT_EQ(s.payloads("tracker:match").size(), 1u);

    fs::remove(disk / "filler");
    reconcile_persistence(s.app());
    EXPECT_EQ(read_file(history), line_of(make_match("a")) + line_of(big));
    TrackerData restarted;
    restarted.matches_path = history;
    load_history(restarted);
    EXPECT_EQ(restarted.matches.size(), 2u);
    EXPECT_FALSE(restarted.history_needs_repair);
  });
  fs::remove_all(disk);
  if (status == 77) {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "cannot make a user and mount namespace for the small disk";
    GTEST_SKIP() << "no user and mount namespaces here";
  }
  EXPECT_EQ(status, 0) << "the small disk's own failures are printed above";
}

// A rewrite of a long history lets go of the tracker lock between slices. Whatever happens meanwhile
// (new matches appended, opponent cards merged into a stored match), the file ends up holding exactly
// what memory holds, and the matches the rewrite was asked to drop are gone from both.
TEST(HistoryRewrite, MatchesRecordedDuringARewriteEndUpInTheFile) {
  StoreApp s;
  constexpr int kHistory = 20'000;
  constexpr int kDuring = 200;
  std::string text;
  for (int i = 0; i < kHistory; ++i) {
    TrackedMatch m = make_match("h" + std::to_string(i));
    m.deck_main = std::vector<uint32_t>(60, static_cast<uint32_t>(i));
    text += line_of(m);
  }
  write_file(s.history_file(), text);
  s.load();

  std::thread rewriter([&] {
    auto& shared = s.shared();
    std::unique_lock<std::mutex> lock(shared.lock);
    auto removed = rewrite_history(shared, lock, [](const TrackedMatch& m) { return m.match_id != "h5"; });
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(removed.value(), 1u);
  });
  constexpr int kMergeEvery = 20;  // each merge rewrites the whole history itself
  for (int i = 0; i < kDuring; ++i) {
    record_matches(s.app(), {make_match("new" + std::to_string(i))}, std::nullopt);
    if (i % kMergeEvery != 0) continue;
    TrackedMatch known = make_match("h" + std::to_string(i * 7 % kHistory));
    known.opponent_seen = std::vector<uint32_t>{static_cast<uint32_t>(i)};
    record_matches(s.app(), {known}, std::nullopt);
  }
  rewriter.join();
  reconcile_persistence(s.app());

  TrackerData d = s.copy_data();
  EXPECT_EQ(d.matches.size(), static_cast<size_t>(kHistory - 1 + kDuring));
  EXPECT_EQ(d.status.matches_recorded, d.matches.size());
  std::vector<TrackedMatch> on_disk = load_matches(read_file(s.history_file()));
  EXPECT_TRUE(on_disk == d.matches) << "file holds " << on_disk.size() << " matches, memory " << d.matches.size();
  for (const TrackedMatch& m : on_disk) ASSERT_NE(m.match_id, "h5");
  EXPECT_TRUE(temporaries_in(s.data_dir()).empty());
}

}  // namespace
}  // namespace tracker::store_test
