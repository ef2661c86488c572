// A plain click on an outside link opens it in the user's browser and leaves the page where it is;
// links inside the application navigate as usual.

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

// Registers a browser for https links in the test home that writes each address it is given to `log`.
void register_recording_browser(const gtk_test::TempHome& home, const std::filesystem::path& log) {
  std::filesystem::path apps = home.root() / "data" / "applications";
  std::filesystem::create_directories(apps);
  std::filesystem::path script = home.root() / "record-url.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::ofstream(apps / "mlg-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nMimeType=x-scheme-handler/https;\n"
      << "Exec=" << script.string() << " %u\n";
  std::ofstream(home.root() / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=mlg-test-browser.desktop\n";
}

TEST(LinkPolicy, PlainClickOnAnOutsideLinkOpensTheBrowserAndStays) {
  gtk_test::TempHome home;
  std::filesystem::path log = home.root() / "opened.txt";
  register_recording_browser(home, log);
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
      if (!app.clock().sleep_for(std::chrono::seconds(30), never)) (void)app.post([&app] { app.exit(7); });
    });
  };
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "link_policy.html")})), 0);

  EXPECT_EQ(report["href"], "mlg-app://localhost/link_policy.html#/inside") << report.dump();
  EXPECT_EQ(report["marker"], true);
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    opened = text.str();
    if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(opened, "https://marrowlight.invalid/away?x=1\n");
}

}  // namespace
