// A page's own downloads are saved into the Downloads folder without a dialog, never over a file that
// is there, under a name of the folder's own, and each is answered to the page; the rules of names and
// moves hold on their own too.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "gtk/desktop_fixture.h"
#include "platform/gtk/page_downloads.h"
#include "user_umask.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;
namespace gtk = platform::gtk;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}

TEST(PageDownloads, OwnFilesAreSavedBesideEachOtherAndTheirOutcomeReachesThePage) {
  gtk_test::TempHome home;
  // The program adopts its private umask as it starts; the user's is the one it found.
  test_support::UserUmask user(027);
  json report;
  platform::Builder builder;
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    report = call.args;
    app.exit(0);
    return Result<std::string>("null");
  };
  builder.setup = [](App& app) -> Result<void> {
    return app.spawn([&app] {
      platform::Wakeup never;
      if (!app.clock().sleep_for(std::chrono::seconds(60), never)) (void)app.post([&app] { app.exit(7); });
    });
  };
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "downloads.html")})), 0);

  const std::filesystem::path downloads = home.root() / "Downloads";
  const json& outcomes = report["outcomes"];
  ASSERT_EQ(outcomes.size(), 3u) << report.dump();
  EXPECT_EQ(outcomes[0], json({{"name", "card.png"}, {"ok", true}, {"file", (downloads / "card.png").string()}}));
  EXPECT_EQ(outcomes[1]["file"], (downloads / "card (2).png").string());
  // A name with a path in it keeps its last part, in the folder.
  EXPECT_EQ(outcomes[2]["file"], (downloads / "card (3).png").string());
  const std::string png = std::string("\x89PNG\r\n\x1a\n\x01\x02\x03", 11);
  EXPECT_EQ(read_file(downloads / "card.png"), png);
  EXPECT_EQ(read_file(downloads / "card (2).png"), png);
  // Nothing else: no partial file, nothing outside the folder, no window for the blob link.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"card (2).png", "card (3).png", "card.png"}));
  EXPECT_FALSE(std::filesystem::exists(home.root() / "escape"));
  EXPECT_EQ(report["href"], "mlg-app://localhost/downloads.html");
  // The engine writes under the private umask; a saved image, and the Downloads folder made for it, are
  // the user's own, with the modes of the user's umask.
  EXPECT_EQ(mode_of(downloads), 0750u);
  for (const std::string& name : names) EXPECT_EQ(mode_of(downloads / name), 0640u) << name;
}

TEST(PageDownloads, OnlyThePagesOwnAddressesAreTheirOwnFiles) {
  struct Case {
    const char* page;
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"mlg-app://localhost/index.html", "blob:mlg-app://localhost/2f9c-11", true},
      {"mlg-app://localhost/index.html#/stats", "data:image/png;base64,iVBO", true},
      {"https://marrowlight.app/page", "blob:https://marrowlight.app/2f9c", false},
      {"https://marrowlight.app/page", "data:image/png;base64,iVBO", false},
      {"mlg-app://localhost/index.html", "blob:https://evil.example/2f9c", false},
      {"mlg-app://localhost/index.html", "https://marrowlight.app/file.png", false},
      {"mlg-app://localhost.evil/index.html", "blob:mlg-app://localhost.evil/1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(gtk::is_own_page_download(c.page, c.uri), c.own) << c.page << " " << c.uri;
}

TEST(PageDownloads, SuggestedNamesBecomeNamesOfTheFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"marrowlight-recap.png", "marrowlight-recap.png"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\card.png", "card.png"},
      {"...hidden.png", "hidden.png"},
      {"a\nb\x01.png", "ab.png"},
      {"  ", "download"},
      {"", "download"},
      {"..", "download"},
      {std::string(300, 'x') + ".png", std::string(200, 'x')},
      {std::string(199, 'x') + "\xc3\xa9" + "yz", std::string(199, 'x')},
  };
  for (const auto& [suggested, name] : cases) EXPECT_EQ(gtk::safe_file_name(suggested), name) << suggested;
}

TEST(PageDownloads, NumberedNamesKeepTheExtension) {
  EXPECT_EQ(gtk::numbered_name("card.png", 1), "card.png");
  EXPECT_EQ(gtk::numbered_name("card.png", 2), "card (2).png");
  EXPECT_EQ(gtk::numbered_name("archive.tar.gz", 3), "archive.tar (3).gz");
  EXPECT_EQ(gtk::numbered_name("README", 2), "README (2)");
  EXPECT_EQ(gtk::numbered_name(".profile", 2), ".profile (2)");
}

TEST(PageDownloads, AMoveNeverReplacesAFile) {
  gtk_test::TempHome home;
  const std::filesystem::path folder = home.root() / "out";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "card.png") << "first";
  std::ofstream(folder / "card (2).png") << "second";
  std::ofstream(folder / ".part") << "third";
  Result<std::filesystem::path> moved = gtk::move_to_free_name(folder / ".part", folder, "card.png");
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(*moved, folder / "card (3).png");
  EXPECT_EQ(read_file(folder / "card.png"), "first");
  EXPECT_EQ(read_file(folder / "card (2).png"), "second");
  EXPECT_EQ(read_file(folder / "card (3).png"), "third");
  EXPECT_FALSE(std::filesystem::exists(folder / ".part"));
  Result<std::filesystem::path> missing = gtk::move_to_free_name(folder / ".gone", folder, "card.png");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
}

}  // namespace
