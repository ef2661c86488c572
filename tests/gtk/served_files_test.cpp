// The app's scheme as a page's own fetch sees it: the length of every answer (without it a download
// shows no progress), and a folder's page with and without its trailing slash.

#include <filesystem>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;
using platform::App;
using platform::CommandCall;
using platform::Result;

TEST(ServedFiles, CarryTheirLengthAndServeAFoldersPage) {
  gtk_test::TempHome home;
  json report;
  platform::Builder builder;
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    report = call.args;
    app.exit(0);
    return Result<std::string>("null");
  };
  int status = gtk_test::run_app(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "served.html")}));
  ASSERT_EQ(status, 0);
  const json& r = report["results"];
  const auto size = std::filesystem::file_size(std::string(MLG_TEST_PAGES_DIR) + "/data file.json");
  EXPECT_EQ(r["length"], std::to_string(size)) << r.dump();
  EXPECT_EQ(r["streamed"], size) << r.dump();
  for (const char* form : {"slash", "bare"}) {
    EXPECT_EQ(r[form]["status"], 200) << form << " " << r.dump();
    EXPECT_EQ(r[form]["text"], true) << form;
    EXPECT_EQ(r[form]["policy"], true) << form << ": a page is served with its policy";
  }
  EXPECT_EQ(r["missing"], 404);
}

}  // namespace
