// The pages' preferred languages follow the desktop's locale variables.

#include <stdlib.h>

#include "gtk/desktop_fixture.h"

namespace {

using nlohmann::json;

TEST(PageLanguages, FollowTheLocaleVariables) {
  gtk_test::TempHome home;
  setenv("LANGUAGE", "nl_NL:de_AT", 1);
  setenv("LANG", "fr_FR.UTF-8", 1);
  auto [status, report] = gtk_test::run_until_report("languages.html");
  unsetenv("LANGUAGE");
  unsetenv("LANG");
  ASSERT_EQ(status, 0);
  // WebKitGTK shows pages only the first preferred language (the others go into Accept-Language).
  EXPECT_EQ(report["language"], "nl-NL") << report.dump();
  ASSERT_TRUE(report["languages"].is_array() && !report["languages"].empty()) << report.dump();
  EXPECT_EQ(report["languages"][0], "nl-NL");
  // The whole list reaches the page through its bridge, so a language further down can decide.
  EXPECT_EQ(report["bridgeLanguages"], json::parse(R"(["nl-NL", "de-AT", "fr-FR"])")) << report.dump();
  EXPECT_EQ(report["frozen"], true);
}

}  // namespace
