/*
 * Checks when an executable counts as installed: it lies in a bin folder, and the menu entry named
 * after the program's id lies in share/applications under the same prefix. Each case builds a
 * small tree of files in a temporary folder and compares the verdict of is_installed_program.
 */
#include "platform/plugins/installed_program.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace platform::plugins {
namespace {

// The menu entry's file name is this id plus ".desktop", which is why the paths below end in
// ".desktop.desktop".
constexpr const char* kId = "com.marrowlight.desktop";

struct Layout {
  const char* what;
  const char* executable;  // relative to the folder
  const char* entry;       // relative to the folder; empty for none
  bool installed;
};

TEST(InstalledProgram, OnlyAnExecutableInBinBesideItsMenuEntryIsInstalled) {
  const Layout layouts[] = {
      {"prefix with its entry", "usr/bin/marrowlight", "usr/share/applications/com.marrowlight.desktop.desktop", true},
      {"local prefix", "usr/local/bin/marrowlight", "usr/local/share/applications/com.marrowlight.desktop.desktop",
       true},
      {"no entry", "usr/bin/marrowlight", "", false},
      {"another program's entry", "usr/bin/marrowlight", "usr/share/applications/other.desktop", false},
      {"build folder", "build/marrowlight", "build/share/applications/com.marrowlight.desktop.desktop", false},
      {"entry of another prefix", "opt/bin/marrowlight", "usr/share/applications/com.marrowlight.desktop.desktop",
       false},
  };
  for (const Layout& layout : layouts) {
    // A new folder for each row, so an entry written for one layout cannot make a later one pass.
    plugins_test::TempFolder root;
    const std::filesystem::path exe = root.path() / layout.executable;
    std::filesystem::create_directories(exe.parent_path());
    plugins_test::write_file(exe, "#!/bin/sh\n");
    if (layout.entry[0] != '\0') {
      const std::filesystem::path entry = root.path() / layout.entry;
      std::filesystem::create_directories(entry.parent_path());
      plugins_test::write_file(entry, "[Desktop Entry]\n");
    }
    EXPECT_EQ(is_installed_program(exe, kId), layout.installed) << layout.what;
  }
}

TEST(InstalledProgram, ALinkToAnInstalledCopyCountsAsInstalledAndAMissingFileDoesNot) {
  plugins_test::TempFolder root;
  const std::filesystem::path exe = root.path() / "usr/bin/marrowlight";
  std::filesystem::create_directories(exe.parent_path());
  std::filesystem::create_directories(root.path() / "usr/share/applications");
  plugins_test::write_file(exe, "#!/bin/sh\n");
  plugins_test::write_file(root.path() / "usr/share/applications/com.marrowlight.desktop.desktop", "");
  const std::filesystem::path link = root.path() / "marrowlight";
  std::filesystem::create_symlink(exe, link);
  // The link itself is in no bin folder, so the answer has to come from the place of the file it
  // points to.
  EXPECT_TRUE(is_installed_program(link, kId));
  EXPECT_FALSE(is_installed_program(root.path() / "usr/bin/missing", kId));
  // An empty id is refused even for the executable that was just accepted through the link.
  EXPECT_FALSE(is_installed_program(exe, ""));
}

}  // namespace
}  // namespace platform::plugins
