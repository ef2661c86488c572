// Links that leave the application: a click never takes the view away; in the opener's scope the link
// reaches the user's default handler (a recorder registered in the test's home), outside it nothing
// happens, whether the link is followed, opened in a new window or passed to window.open. Also the
// launch's own links, read in any letter case, and the languages the page sees.

#include <gio/gio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;
namespace fs = std::filesystem;

// A default handler for web and mail links that appends each link it is given to `log`.
void register_recorder(const gtk_test::TempHome& home, const fs::path& log) {
  const fs::path script = home.root() / "bin" / "recorder";
  fs::create_directories(script.parent_path());
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  const fs::path apps = home.root() / "data" / "applications";
  fs::create_directories(apps);
  std::ofstream(apps / "recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string() << " %u\nNoDisplay=true\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/file;"
      << "x-scheme-handler/ftp;\n";
  std::ofstream(home.root() / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/http=recorder.desktop\nx-scheme-handler/https=recorder.desktop\n"
      << "x-scheme-handler/mailto=recorder.desktop\nx-scheme-handler/file=recorder.desktop\n"
      << "x-scheme-handler/ftp=recorder.desktop\n";
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Links, OutsideLinksGoToTheOpenerInScopeAndNeverMoveTheView) {
  gtk_test::TempHome home;
  if (fs::path(g_get_user_config_dir()) != home.root() / "config") {
    GTEST_SKIP() << "GLib's folders were fixed by an earlier test of this process";
  }
  const fs::path log = home.root() / "opened.txt";
  register_recorder(home, log);
  setenv("LANGUAGE", "de_AT:fr", 1);
  setenv("LANG", "en_GB.UTF-8", 1);

  json report;
  std::vector<std::string> listened;
  platform::Builder builder;
  builder.plugins = {platform::OpenerPlugin{},
                     platform::DeepLinkPlugin{{"mlg"}, [&](App&, const std::vector<std::string>& urls) {
                                                listened.insert(listened.end(), urls.begin(), urls.end());
                                              }}};
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name == "click") {
      for (const json& p : call.args["points"]) {
        Result<void> clicked = platform::gtk::testing::click_page(app, "main", p["x"].get<double>(), p["y"].get<double>());
        EXPECT_TRUE(clicked.ok()) << (clicked.ok() ? "" : clicked.error());
      }
      return Result<std::string>("null");
    }
    if (call.name != "report") return std::nullopt;
    report = call.args;
    app.exit(0);
    return Result<std::string>("null");
  };
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "links.html")}),
                              {"marrowlight", "--hidden", "MLG://auth?code=X", "https://not-a-link.example"}),
            0);
  unsetenv("LANGUAGE");
  unsetenv("LANG");

  EXPECT_EQ(report["location"], "mlg-app://localhost/links.html");
  // The page's own new-window call makes no window (and, below, opens no file).
  EXPECT_EQ(report["windowOpen"], "no window");
  // WebKit shows pages only the first preferred language (the whole list goes into Accept-Language).
  EXPECT_EQ(report["languages"], json::parse(R"(["de-AT"])"));
  // Links of the launch, the scheme matched in any case and handed on in lower case.
  EXPECT_EQ(report["deepLink"], json::parse(R"(["mlg://auth?code=X"])"));
  EXPECT_EQ(listened, std::vector<std::string>{"mlg://auth?code=X"});

  // The handler runs on its own; the deadline only bounds a broken build.
  const std::vector<std::string> expected = {"https://example.com/blank", "https://example.com/plain?q=1",
                                             "mailto:someone@example.com"};
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lines_of(log).size() < expected.size() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a refused link that got out would show now
  EXPECT_EQ(lines_of(log), expected);
}

}  // namespace
