// The autostart and link-handler entries as the desktop reads them back (GIO launches them, and the
// desktop-file validator passes them), and the opener's refusals; nothing here needs a display.

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "gtk/desktop_fixture.h"
#include "platform/gtk/desktop_open.h"
#include "user_umask.h"

namespace {

using namespace platform::gtk;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program that writes the output of the shell command `first` ($0 by default) and then the arguments it
// was started with, one a line, to `out`.
fs::path recorder(const fs::path& path, const fs::path& out, const std::string& first = "printf '%s\\n' \"$0\"") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n{ " << first << "; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                      << out.string() << ".part' && mv '" << out.string() << ".part' '" << out.string() << "'\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// The lines the recorder wrote to `out`, once it has (within 20 s).
Args recorded_lines(const fs::path& out) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Args lines;
  std::istringstream in(read_all(out));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the recorder wrote once GIO started the entry at `entry` (with `uris`, if any).
Args launched_args(const fs::path& entry, const fs::path& out, const std::vector<std::string>& uris = {}) {
  fs::remove(out);
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  EXPECT_NE(info, nullptr) << read_all(entry);
  if (info == nullptr) return {};
  GList* list = nullptr;
  for (const std::string& u : uris) list = g_list_append(list, const_cast<char*>(u.c_str()));
  GError* error = nullptr;
  gboolean launched = g_app_info_launch_uris(G_APP_INFO(info), list, nullptr, &error);
  g_list_free(list);
  g_object_unref(info);
  EXPECT_TRUE(launched) << (error != nullptr ? error->message : "");
  if (error != nullptr) g_error_free(error);
  return recorded_lines(out);
}

// GLib fixes the user's folders at their first use in a process: a later test's home is not the one
// GIO reads. Each test runs in a process of its own under ctest.
bool gio_reads(const gtk_test::TempHome& home) {
  return fs::path(g_get_user_data_dir()) == home.root() / "data" &&
         fs::path(g_get_user_config_dir()) == home.root() / "config";
}

int validate(const fs::path& entry) {
  std::string command = "desktop-file-validate '" + entry.string() + "' >&2";
  return std::system(command.c_str());
}

// Folder names with blanks, quotes, "%", "$", "`" and a backslash.
const char* const kAwkwardFolders[] = {"Marrow light", "it's \"quoted\"", "100% $HOME `x` back\\slash"};

TEST(Autostart, EntryStartsExactlyThisProgramHiddenAndReadsBackAsOn) {
  gtk_test::TempHome home;
  const std::string id = gtk_test::kIdentifier;
  auto path = autostart_entry_path(id);
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), home.root() / "config" / "autostart" / (id + ".desktop"));

  for (const char* folder : kAwkwardFolders) {
    const fs::path out = home.root() / "launched.txt";
    const fs::path program = recorder(home.root() / "opt" / folder / "marrowlight", out);
    ASSERT_EQ(autostart_enabled(id, program).value(), false);
    ASSERT_TRUE(enable_autostart(id, "Marrowlight", program, {"--hidden"}).ok());
    EXPECT_TRUE(autostart_enabled(id, program).value()) << folder;
    EXPECT_EQ(validate(path.value()), 0) << read_all(path.value());
    EXPECT_EQ(launched_args(path.value(), out), (Args{program.string(), "--hidden"})) << read_all(path.value());
    // Another program's entry under this name does not count as this program starting at login.
    EXPECT_FALSE(autostart_enabled(id, home.root() / "opt" / "other").value());
    ASSERT_TRUE(disable_autostart(id).ok());
    EXPECT_FALSE(autostart_enabled(id, program).value());
    EXPECT_TRUE(disable_autostart(id).ok());
  }
}

TEST(Autostart, AnEntrySwitchedOffOrBrokenIsOff) {
  gtk_test::TempHome home;
  const std::string id = gtk_test::kIdentifier;
  const fs::path program = recorder(home.root() / "opt" / "marrowlight", home.root() / "out");
  const fs::path entry = autostart_entry_path(id).value();
  ASSERT_TRUE(enable_autostart(id, "Marrowlight", program, {"--hidden"}).ok());
  const std::string good = read_all(entry);
  struct Case {
    std::string text;
    bool enabled;
  };
  const Case cases[] = {
      {good, true},
      {good + "Hidden=true\n", false},
      {good + "Hidden=false\n", true},
      {"[Desktop Entry]\nType=Application\nName=M\nExec=\"" + program.string() + "\" --hidden\n"
       "X-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nType=Application\nName=M\nExec=/usr/bin/true --hidden\n", false},
      {"[Desktop Entry]\nType=Application\nName=M\nExec=\"" + program.string() + "\n", false},
      {"[Desktop Entry]\nType=Application\nName=M\n", false},
      {"not a desktop entry\n", false},
  };
  for (const Case& c : cases) {
    std::ofstream(entry, std::ios::trunc) << c.text;
    EXPECT_EQ(autostart_enabled(id, program).value(), c.enabled) << c.text;
  }
}

TEST(SchemeHandler, EntryOpensLinksWithThisProgramAndBecomesTheDefault) {
  gtk_test::TempHome home;
  if (!gio_reads(home)) GTEST_SKIP() << "GLib's folders were fixed by an earlier test of this process";
  const std::string id = gtk_test::kIdentifier;
  const fs::path out = home.root() / "opened.txt";
  const fs::path program = recorder(home.root() / "opt" / kAwkwardFolders[2] / "marrowlight", out);
  ASSERT_TRUE(register_scheme_handler(id, "Marrowlight", program, "mlg").ok());
  const fs::path entry = scheme_handler_entry_path(id).value();
  EXPECT_EQ(entry, home.root() / "data" / "applications" / (id + ".url-handler.desktop"));
  EXPECT_EQ(validate(entry), 0) << read_all(entry);
  const std::string text = read_all(entry);
  EXPECT_NE(text.find("\nNoDisplay=true\n"), std::string::npos);
  EXPECT_NE(text.find("\nMimeType=x-scheme-handler/mlg;\n"), std::string::npos);
  EXPECT_EQ(launched_args(entry, out, {"mlg://auth?code=x"}), (Args{program.string(), "mlg://auth?code=x"}));

  GAppInfo* handler = g_app_info_get_default_for_uri_scheme("mlg");
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(g_app_info_get_id(handler), (id + ".url-handler.desktop").c_str());
  g_object_unref(handler);
  // Registering again at the next start changes nothing.
  ASSERT_TRUE(register_scheme_handler(id, "Marrowlight", program, "mlg").ok());
  EXPECT_EQ(read_all(entry), text);
}

TEST(SchemeHandler, AnotherInstalledHandlerStaysTheDefault) {
  gtk_test::TempHome home;
  if (!gio_reads(home)) GTEST_SKIP() << "GLib's folders were fixed by an earlier test of this process";
  const fs::path apps = home.root() / "data" / "applications";
  fs::create_directories(apps);
  std::ofstream(apps / "other-links.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\nNoDisplay=true\n"
         "MimeType=x-scheme-handler/mlg;\n";
  std::ofstream(home.root() / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/mlg=other-links.desktop\n";
  const fs::path program = recorder(home.root() / "opt" / "marrowlight", home.root() / "out");
  ASSERT_TRUE(register_scheme_handler(gtk_test::kIdentifier, "Marrowlight", program, "mlg").ok());
  EXPECT_TRUE(fs::exists(scheme_handler_entry_path(gtk_test::kIdentifier).value()));
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme("mlg");
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(g_app_info_get_id(handler), "other-links.desktop");
  g_object_unref(handler);
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The program runs under a private umask, but its desktop entries and the user's mimeapps.list belong
// to the user's desktop: they keep the modes the user's umask gives, and a file that is there keeps its
// own mode.
TEST(DesktopFiles, KeepTheUsersModesUnderTheProgramsPrivateUmask) {
  gtk_test::TempHome home;
  if (!gio_reads(home)) GTEST_SKIP() << "GLib's folders were fixed by an earlier test of this process";
  const std::string id = gtk_test::kIdentifier;
  const std::string handler_id = id + ".url-handler.desktop";
  const fs::path program = recorder(home.root() / "opt" / "marrowlight", home.root() / "out");
  const fs::path list = home.root() / "config" / "mimeapps.list";
  const fs::path handler = scheme_handler_entry_path(id).value();
  const fs::path autostart = autostart_entry_path(id).value();
  const std::string others = "[Default Applications]\ntext/html=road-browser.desktop\n";
  const std::string ours = "[Default Applications]\nx-scheme-handler/mlg=" + handler_id + ";\n";
  struct Case {
    const char* what;
    mode_t umask;
    std::optional<std::string> list_text;  // none: the user has no list yet
    unsigned list_mode;                      // the list's mode before, when there is one
    std::optional<unsigned> entry_mode;      // an entry of ours already there with this mode
    unsigned want_list;
    unsigned want_entries;
  };
  const Case cases[] = {
      {"no list yet", 022, std::nullopt, 0, std::nullopt, 0644, 0644},
      {"the usual list", 022, others, 0644, std::nullopt, 0644, 0644},
      {"a list the user closed to others", 022, others, 0600, std::nullopt, 0600, 0644},
      {"a list open to the group", 022, others, 0640, std::nullopt, 0640, 0644},
      {"entries that are there keep their modes", 022, others, 0644, 0640, 0644, 0640},
      {"another umask", 027, std::nullopt, 0, std::nullopt, 0640, 0640},
      {"a list naming ours already", 022, ours, 0644, std::nullopt, 0644, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(list);
    fs::remove(handler);
    fs::remove(autostart);
    if (c.list_text) {
      std::ofstream(list) << *c.list_text;
      fs::permissions(list, static_cast<fs::perms>(c.list_mode));
    }
    if (c.entry_mode) {
      for (const fs::path& entry : {handler, autostart}) {
        fs::create_directories(entry.parent_path());
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Older\nExec=/bin/true\n";
        fs::permissions(entry, static_cast<fs::perms>(*c.entry_mode));
      }
    }
    const ino_t list_before = inode_of(list);

    test_support::UserUmask user(c.umask);
    platform::adopt_private_umask();
    ASSERT_TRUE(register_scheme_handler(id, "Marrowlight", program, "mlg").ok());
    ASSERT_TRUE(enable_autostart(id, "Marrowlight", program, {"--hidden"}).ok());

    EXPECT_EQ(mode_of(list), c.want_list);
    const std::string text = read_all(list);
    EXPECT_NE(text.find("x-scheme-handler/mlg=" + handler_id), std::string::npos) << text;
    if (c.list_text == others) {
      EXPECT_NE(text.find("text/html=road-browser.desktop"), std::string::npos) << text;
    }
    // A list that names our entry already is not rewritten at every start.
    if (c.list_text == ours) {
      EXPECT_EQ(inode_of(list), list_before);
    }
    EXPECT_EQ(mode_of(handler), c.want_entries);
    EXPECT_EQ(mode_of(autostart), c.want_entries);
  }
}

TEST(Opener, OnlyWebMailAndPhoneLinksAreOpened) {
  for (const char* url : {"file:///etc/passwd", "mlg://auth", "javascript:alert(1)", "/etc/passwd", ""}) {
    auto opened = open_external_url(url);
    ASSERT_FALSE(opened.ok()) << url;
    EXPECT_EQ(opened.error(), std::string("not allowed to open ") + url);
  }
}

// The program runs under a private umask; the browser it starts for a link is the user's program, whose
// downloads must get the user's usual modes.
TEST(Opener, TheProgramItStartsRunsWithTheUsersUmask) {
  gtk_test::TempHome home;
  if (!gio_reads(home)) GTEST_SKIP() << "GLib's folders were fixed by an earlier test of this process";
  const fs::path out = home.root() / "opened";
  const fs::path browser = recorder(home.root() / "bin" / "browser", out, "umask");
  fs::create_directories(home.root() / "data" / "applications");
  std::ofstream(home.root() / "data" / "applications" / "test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\nExec=\"" << browser.string()
      << "\" %u\nMimeType=x-scheme-handler/https;\n";
  std::ofstream(home.root() / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n";

  test_support::UserUmask user(027);
  platform::adopt_private_umask();
  const std::string url = "https://example.org/deck?id=1";
  ASSERT_TRUE(open_external_url(url).ok());
  EXPECT_EQ(recorded_lines(out), Args({"0027", url}));
}

}  // namespace
