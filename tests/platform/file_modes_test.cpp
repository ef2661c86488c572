// The private umask and the user's own files: under it the program's files are closed to others from
// the start, while what the user saves gets the modes of their usual umask; the engine's folders are
// walked once to close what older versions left open.

#include "platform/file_modes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/atomic_file.h"
#include "plugins/temp_folder.h"
#include "user_umask.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}

class FileModesTest : public ::testing::Test {
 protected:
  // A user whose group may read their files: 027, so the user's modes differ from the private ones.
  test_support::UserUmask user_{027};
  plugins_test::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(FileModesTest, UnderThePrivateUmaskOwnFilesAreClosedAndTheUsersGetTheirUsualModes) {
  EXPECT_EQ(user_umask(), 027u) << "before adoption the process's own umask is the user's";
  adopt_private_umask();
  adopt_private_umask();  // a second adoption must not take the private umask for the user's
  EXPECT_EQ(user_umask(), 027u);

  // What any library makes with its default modes is this user's alone.
  std::ofstream(dir_ / "engine-file") << "x";
  fs::create_directories(dir_ / "engine-folder");
  EXPECT_EQ(mode_of(dir_ / "engine-file"), 0600u);
  EXPECT_EQ(mode_of(dir_ / "engine-folder"), 0700u);

  // What the user saves: new folders and files with the modes of the user's umask.
  const fs::path decks = dir_ / "Downloads" / "decks";
  ASSERT_TRUE(create_user_dirs(decks).ok());
  EXPECT_EQ(mode_of(dir_ / "Downloads"), 0750u);
  EXPECT_EQ(mode_of(decks), 0750u);
  const fs::path csv = dir_ / "Downloads" / "matches.csv";
  ASSERT_TRUE(write_file_atomic(csv, "a", ReplaceOptions::user_file(csv)).ok());
  EXPECT_EQ(mode_of(csv), 0640u);
  // A file the user narrowed keeps its mode when it is replaced.
  ::chmod(csv.c_str(), 0600);
  ASSERT_TRUE(write_file_atomic(csv, "b", ReplaceOptions::user_file(csv)).ok());
  EXPECT_EQ(mode_of(csv), 0600u);
  std::ofstream(dir_ / "saved.png") << "png";
  give_user_file_mode(dir_ / "saved.png");
  EXPECT_EQ(mode_of(dir_ / "saved.png"), 0640u);
  // An existing folder is the user's: it is left as it is.
  ::chmod(decks.c_str(), 0700);
  ASSERT_TRUE(create_user_dirs(decks).ok());
  EXPECT_EQ(mode_of(decks), 0700u);

  forget_adopted_umask();
  std::ofstream(dir_ / "after") << "x";
  EXPECT_EQ(mode_of(dir_ / "after"), 0640u) << "forgetting puts the user's umask back";
}

TEST_F(FileModesTest, AnOpenTreeFromAnOlderVersionIsClosedOnceNotAtEveryStart) {
  const fs::path tree = dir_ / "webview";
  fs::create_directories(tree / "storage");
  std::ofstream(tree / "storage" / "origin") << "x";
  ::chmod(tree.c_str(), 0755);
  ::chmod((tree / "storage").c_str(), 0755);
  ::chmod((tree / "storage" / "origin").c_str(), 0644);

  ASSERT_TRUE(make_private_tree_once(tree).ok());
  EXPECT_EQ(mode_of(tree), 0700u);
  EXPECT_EQ(mode_of(tree / "storage"), 0700u);
  EXPECT_EQ(mode_of(tree / "storage" / "origin"), 0600u);
  EXPECT_EQ(mode_of(tree / kClosedTreeMarker), 0600u);

  // Once closed, a start does not walk the tree again: an entry opened since stays as it is.
  ::chmod((tree / "storage" / "origin").c_str(), 0644);
  ASSERT_TRUE(make_private_tree_once(tree).ok());
  EXPECT_EQ(mode_of(tree / "storage" / "origin"), 0644u);
  // Without the marker (a tree an older version wrote again) it is walked.
  fs::remove(tree / kClosedTreeMarker);
  ASSERT_TRUE(make_private_tree_once(tree).ok());
  EXPECT_EQ(mode_of(tree / "storage" / "origin"), 0600u);

  // A missing tree is made for this user alone and marked, with nothing to walk.
  ASSERT_TRUE(make_private_tree_once(dir_ / "cache" / "webview").ok());
  EXPECT_EQ(mode_of(dir_ / "cache"), 0700u);
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "webview" / kClosedTreeMarker));
}

}  // namespace
}  // namespace platform
