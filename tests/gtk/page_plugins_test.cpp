// Plugin operations from real pages: answers for the program's windows, refusals for a window of another
// label (whose commands still answer), forged events refused, and one store shared by two windows and
// written when the program exits through the process plugin.

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;

json resolved(const json& v) { return json{{"resolved", v}}; }
json rejected(const std::string& text) { return json{{"rejected", text}}; }

TEST(PagePlugins, WindowsOfTheProgramAreServedOthersRefusedAndStoresShared) {
  gtk_test::TempHome home;
  json results, refused, toast_read;
  int ready = 0;

  platform::Builder builder;
  builder.plugins = {platform::StorePlugin{}, platform::OpenerPlugin{}, platform::ProcessPlugin{},
                     platform::AutostartPlugin{{"--hidden"}}, platform::DeepLinkPlugin{{"mlg"}, nullptr}};
  auto maybe_read = [&](App& app) {
    if (++ready == 2) {
      EXPECT_TRUE(app.emit_to("toast", "read-store", "null").ok());
    }
  };
  // The run ends once both the refused window and the toast window have reported, in whichever order.
  auto maybe_finish = [&](App& app) {
    if (!refused.is_null() && !toast_read.is_null()) {
      EXPECT_TRUE(app.emit_to("main", "finish", "null").ok());
    }
  };
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    if (call.args.contains("refused")) {
      EXPECT_EQ(call.window_label, "settings");
      refused = call.args["refused"];
      maybe_finish(app);
    } else if (call.args.contains("ready")) {
      maybe_read(app);
    } else if (call.args.contains("results")) {
      results = call.args["results"];
      maybe_read(app);
    } else if (call.args.contains("toastRead")) {
      toast_read = call.args["toastRead"];
      maybe_finish(app);
    }
    return Result<std::string>("null");
  };

  auto context = gtk_test::test_context({gtk_test::page_window("main", "plugins.html"),
                                         gtk_test::page_window("toast", "plugins.html"),
                                         gtk_test::page_window("settings", "plugins.html")});
  // The page asked for exit status 7: the run ends as the tray's Quit ends it, with that status.
  ASSERT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 7);

  EXPECT_EQ(refused, json({{"store", rejected("store.load not allowed")},
                           {"app", rejected("app.version not allowed")},
                           {"hide", rejected("window.hide not allowed")},
                           {"size", rejected("window.outer_size not allowed")},
                           {"emit", rejected("emit not allowed")},
                           {"emitTo", rejected("emit not allowed")},
                           {"exit", rejected("process.exit not allowed")}}));

  EXPECT_EQ(results["version"], resolved("3.9.9"));
  EXPECT_EQ(results["name"], resolved("Marrowlight"));
  EXPECT_EQ(results["identifier"], resolved(gtk_test::kIdentifier));
  EXPECT_EQ(results["forgedLive"], rejected("event tracker:live not allowed"));
  EXPECT_EQ(results["forgedToast"], rejected("event mlg:toast not allowed"));
  EXPECT_EQ(results["prefs"], resolved(nullptr));
  EXPECT_EQ(results["badName"], rejected("store name must be a plain file name, without \"/\""));
  EXPECT_EQ(results["badArgs"], rejected("invalid arguments for store.set"));
  EXPECT_EQ(results["notLoaded"], rejected("store shared.json is not loaded"));
  EXPECT_EQ(results["load"], resolved(nullptr));
  EXPECT_EQ(results["loaded"], resolved(true));
  EXPECT_EQ(results["unknownOp"], rejected("store.drop not allowed"));
  EXPECT_EQ(results["unusedFamily"], rejected("not available"));
  EXPECT_EQ(results["autostart"], json::array({resolved(false), resolved(nullptr), resolved(true), resolved(nullptr),
                                               resolved(false)}));
  EXPECT_EQ(results["openFile"], rejected("not allowed to open file:///etc/passwd"));
  EXPECT_EQ(results["openScheme"], rejected("not allowed to open mlg://auth"));
  EXPECT_EQ(results["revealRelative"], rejected("cannot reveal relative/file: not an absolute path"));
  EXPECT_EQ(results["deepLink"], resolved(nullptr));
  EXPECT_EQ(results["badExit"], rejected("invalid arguments for process.exit"));

  // The toast window saw what main stored: one store for both.
  EXPECT_EQ(toast_read, json::parse(R"({"exists":true,"value":{"who":"main"}})"));
  // Nothing was saved on request (auto-save off): the exit wrote both windows' changes, privately.
  const std::filesystem::path file = home.data_dir() / "shared.json";
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(json::parse(text, nullptr, false), json::parse(R"({"from":{"who":"main"},"toast":[1,"two"]})"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(home.root() / "data" / "escape.json"));
}

TEST(PagePlugins, HttpAndUpdaterAnswerTheirArgumentErrorsOrAreNotAvailable) {
  gtk_test::TempHome home;
  json results;
  platform::Builder builder;
  builder.plugins = {platform::HttpPlugin{}, platform::UpdaterPlugin{{"https://marrowlight.app/updater/latest.json"}, ""}};
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    results = call.args["results"];
    app.exit(0);
    return Result<std::string>("null");
  };
  auto context = gtk_test::test_context({gtk_test::page_window("main", "net.html")});
  context.http_scope = {"https://api.scryfall.com/**"};
  ASSERT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 0);
  EXPECT_EQ(results["badFetch"], rejected("invalid arguments for http.fetch"));
  EXPECT_EQ(results["badBody"], rejected("invalid arguments for http.fetch"));
  EXPECT_TRUE(results["refused"].contains("rejected")) << results["refused"];
  EXPECT_EQ(results["cancelUnknown"], resolved(nullptr));
  EXPECT_EQ(results["installFirst"], rejected("no update pending: check for one first"));
  // The test program lies in its build folder, which its user may write: an update could replace it.
  EXPECT_EQ(results["canInstall"], resolved(json::parse(R"({"canInstall":true,"package":false,"reason":""})")));
}

}  // namespace
