// The autostart entry and the opener's refusals; nothing here needs a display.

#include <fstream>
#include <sstream>

#include "gtk/desktop_fixture.h"
#include "platform/gtk/desktop_open.h"

namespace {

using namespace platform::gtk;

TEST(Autostart, EntryIsWrittenAndRemovedOnlyOnRequest) {
  gtk_test::TempHome home;
  const std::string id = gtk_test::kIdentifier;
  ASSERT_EQ(autostart_enabled(id).value(), false);
  auto path = autostart_entry_path(id);
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), home.root() / "config" / "autostart" / (id + ".desktop"));

  ASSERT_TRUE(enable_autostart(id, "Marrowlight", "/opt/Marrow light/marrowlight", {"--hidden"}).ok());
  EXPECT_TRUE(autostart_enabled(id).value());
  std::ifstream in(path.value());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\nExec=\"/opt/Marrow light/marrowlight\" \"--hidden\"\n"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().rfind("[Desktop Entry]\nType=Application\n", 0), 0u);

  ASSERT_TRUE(disable_autostart(id).ok());
  EXPECT_FALSE(autostart_enabled(id).value());
  EXPECT_TRUE(disable_autostart(id).ok());
}

TEST(Opener, OnlyWebMailAndPhoneLinksAreOpened) {
  for (const char* url : {"file:///etc/passwd", "mlg://auth", "javascript:alert(1)", "/etc/passwd", ""}) {
    auto opened = open_external_url(url);
    ASSERT_FALSE(opened.ok()) << url;
    EXPECT_EQ(opened.error(), std::string("not allowed to open ") + url);
  }
}

}  // namespace
