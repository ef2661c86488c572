// The app's scheme as a page's own fetch sees it: the length of every answer (without it a download
// shows no progress), and a folder's page with and without its trailing slash.

#include <filesystem>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;

TEST(ServedFiles, CarryTheirLengthAndServeAFoldersPage) {
  gtk_test::TempHome home;
  auto [status, report] = gtk_test::run_until_report("served.html");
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
