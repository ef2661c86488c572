// The web engine's folders under the real program: the pages' local storage and the engine's caches are
// this user's alone, while the program runs and after it ended, also where an older run left them open.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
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

TEST(WebEngineFolders, AreThisUsersAloneWhileRunningAndAfter) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the X display of the test run";
  ProgramHome home;
  const fs::path data = home.data_dir() / "webview";
  const fs::path cache = home.root() / "cache" / "com.marrowlight.desktop" / "webview";
  // What an older build left: the data folder's engine folder open to all, with a file in it.
  fs::create_directories(data);
  fs::permissions(data, fs::perms(0755), fs::perm_options::replace);
  { std::ofstream(data / "left-by-an-older-run") << "x"; }
  fs::permissions(data / "left-by-an-older-run", fs::perms(0644), fs::perm_options::replace);

  Program program({MLG_PROGRAM}, home.env(), home.root() / "program.err");
  std::optional<fs::path> storage;
  ASSERT_TRUE(wait_until([&] { return (storage = local_storage(data)).has_value() || !program.running(); }, 90s));
  ASSERT_TRUE(program.running()) << read_file(home.root() / "program.err");
  ASSERT_TRUE(storage) << "the pages wrote no local storage";
  // While it runs: nobody else can reach into either folder.
  EXPECT_EQ(mode_of(data), "0700");
  EXPECT_EQ(mode_of(cache), "0700");
  EXPECT_EQ(mode_of(cache.parent_path()), "0700");
  EXPECT_EQ(mode_of(data / "left-by-an-older-run"), "0600");

  EXPECT_TRUE(exited_with(program.terminate(30s), 0)) << read_file(home.root() / "program.err");
  EXPECT_EQ(mode_of(*storage), "0600");
  EXPECT_EQ(mode_of(data), "0700");
  EXPECT_EQ(mode_of(cache), "0700");

  // The engine's own processes may still write as the program ends, with their default modes, inside
  // the closed folders; whatever they left open is closed by the next start, before its engine runs.
  std::vector<fs::path> left_open;
  for (const fs::path& folder : {data, cache}) {
    for (const std::string& entry : open_to_others(folder)) left_open.push_back(entry.substr(0, entry.rfind(' ')));
  }
  Program next({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "next.err");
  EXPECT_TRUE(wait_until([&] {
    for (const fs::path& p : left_open) {
      struct stat st {};
      if (::lstat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0) return false;
    }
    return true;
  }, 60s)) << left_open.size() << " entries left open to others after the next start";
  // What happens at this run's end was seen above; it ends with the test.
}

}  // namespace
