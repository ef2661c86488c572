// The web engine's folders under the real program: the pages' local storage and the engine's caches are
// this user's alone, while the program runs and after it ended, also where an older version left them
// open.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using namespace std::chrono_literals;
using e2e::exited_with;
using e2e::Program;
using e2e::ProgramHome;
using e2e::read_file;
using e2e::wait_until;
namespace fs = std::filesystem;

// A file's permission bits in octal ("0700"), or "none".
std::string mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

// The pages' local storage file, once the engine has made it.
std::optional<fs::path> local_storage(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".localstorage" || it->path().filename() == "localstorage.sqlite3") return it->path();
  }
  return std::nullopt;
}

// Every folder and file below `folder` (itself included) whose mode lets others in, with its mode.
std::vector<std::string> open_to_others(const fs::path& folder) {
  std::vector<std::string> open;
  auto check = [&](const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
      open.push_back(p.string() + " " + mode_of(p));
    }
  };
  check(folder);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) check(it->path());
  return open;
}

// Sets the umask that the programs the test starts inherit, and puts the one before back at the end.
class StartingUmask {
 public:
  explicit StartingUmask(mode_t mask) : before_(::umask(mask)) {}
  ~StartingUmask() { ::umask(before_); }
  StartingUmask(const StartingUmask&) = delete;
  StartingUmask& operator=(const StartingUmask&) = delete;

 private:
  mode_t before_;
};

// Whether every process of the program's group (the web engine's too) has ended within `limit`.
bool group_ended(pid_t group, std::chrono::milliseconds limit) {
  return wait_until([&] { return ::kill(-group, 0) != 0 && errno == ESRCH; }, limit);
}

// The engine's processes write into its folders until they end, some of it after the program has been
// told to quit; whatever they write then must be closed to others too, without a pass that catches up.
TEST(WebEngineFolders, SixCleanFirstRunsLeaveNothingOpenToOthers) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the X display of the test run";
  // Started as from a usual session, where every file is made readable by all unless its maker says no.
  StartingUmask usual(022);
  constexpr int kRuns = 6;
  std::vector<std::unique_ptr<ProgramHome>> homes;
  std::vector<std::unique_ptr<Program>> programs;
  for (int i = 0; i < kRuns; ++i) {
    homes.push_back(std::make_unique<ProgramHome>());
    const ProgramHome& home = *homes.back();
    programs.push_back(std::make_unique<Program>(std::vector<std::string>{MLG_PROGRAM}, home.env(),
                                                 home.root() / "program.err"));
  }
  for (int i = 0; i < kRuns; ++i) {
    const ProgramHome& home = *homes[i];
    Program& program = *programs[i];
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const fs::path data = home.data_dir();
    const fs::path cache = home.root() / "cache" / "com.marrowlight.desktop";
    // Quit once the pages have written their storage: the engine is at work in both folders.
    ASSERT_TRUE(wait_until([&] { return local_storage(data / "webview").has_value() || !program.running(); }, 90s));
    ASSERT_TRUE(program.running()) << read_file(home.root() / "program.err");
    const pid_t group = program.pid();
    ASSERT_TRUE(exited_with(program.terminate(30s), 0)) << read_file(home.root() / "program.err");
    ASSERT_TRUE(group_ended(group, 30s)) << "the engine's processes outlived the program";
    for (const fs::path& folder : {data, cache}) {
      EXPECT_EQ(open_to_others(folder), std::vector<std::string>{}) << folder;
    }
    EXPECT_EQ(mode_of(data), "0700");
    EXPECT_EQ(mode_of(cache / "webview"), "0700");
  }
}

// What an older build left open to others is closed at the first start, before the engine runs.
TEST(WebEngineFolders, WhatAnOlderVersionLeftOpenIsClosedAtStart) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the X display of the test run";
  ProgramHome home;
  const fs::path data = home.data_dir() / "webview";
  const fs::path cache = home.root() / "cache" / "com.marrowlight.desktop" / "webview";
  for (const fs::path& folder : {data, cache}) {
    fs::create_directories(folder / "storage");
    for (const fs::path& open : {folder, folder / "storage"}) fs::permissions(open, fs::perms(0755), fs::perm_options::replace);
    { std::ofstream(folder / "storage" / "left-by-an-older-run") << "x"; }
    fs::permissions(folder / "storage" / "left-by-an-older-run", fs::perms(0644), fs::perm_options::replace);
  }

  Program program({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "program.err");
  ASSERT_TRUE(wait_until([&] { return local_storage(data).has_value() || !program.running(); }, 90s));
  ASSERT_TRUE(program.running()) << read_file(home.root() / "program.err");
  for (const fs::path& folder : {data, cache}) {
    EXPECT_EQ(open_to_others(folder), std::vector<std::string>{}) << folder;
    EXPECT_EQ(mode_of(folder / "storage" / "left-by-an-older-run"), "0600");
  }
  EXPECT_TRUE(exited_with(program.terminate(30s), 0)) << read_file(home.root() / "program.err");
}

}  // namespace
