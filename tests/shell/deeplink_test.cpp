/*
 * Checks how mlg links reach the running program, whether as the arguments of a second launch or
 * as links opened while it runs. The fixture starts with "main" hidden and clears the events of
 * the start, so each test counts only what its own launch or link emitted. A second launch shows
 * the window even without a link and passes on its first one; opened links show it once per
 * accepted link and pass on each in turn.
 */
#include <gmock/gmock.h>

#include "shell/deeplink.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DeepLinkTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(start({"marrowlight", "--hidden"}));
    backend.clear_emitted();
  }
  size_t shown() { return backend.emitted_payloads("main:shown").size(); }
  std::vector<std::string> links() { return backend.emitted_payloads("deep-link"); }
};

TEST_F(DeepLinkTest, SecondLaunchAlwaysShowsMainAndPassesOnTheFirstLink) {
  struct Case {
    std::vector<std::string> args;
    size_t shown;
    std::vector<std::string> links;  // JSON payloads
  };
  const std::vector<Case> cases = {
      {{"marrowlight"}, 1, {}},
      {{"marrowlight", "--hidden"}, 1, {}},  // a second launch never stays hidden
      {{"marrowlight", "  mlg://auth?code=1 \n"}, 2, {R"("mlg://auth?code=1")"}},
      {{"marrowlight", "MLG://Auth"}, 2, {R"("MLG://Auth")"}},  // as typed
      {{"marrowlight", "mlg://first", "mlg://second"}, 2, {R"("mlg://first")"}},
      {{"marrowlight", "--flag", "\u3000mlg://x"}, 2, {R"("mlg://x")"}},
      {{"marrowlight", "https://example.org", "mlg:/x", "mlg:"}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    backend.clear_emitted();
    backend.second_launch(c.args, "/somewhere");
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(links(), c.links);
    EXPECT_TRUE(backend.window("main").visible);
  }
}

TEST_F(DeepLinkTest, OpenedLinksOfOtherSchemesChangeNothing) {
  backend.open_deep_links({"https://example.org/", "mlg:/x", "mlg", ""});
  EXPECT_EQ(shown(), 0u);
  EXPECT_THAT(links(), IsEmpty());
  EXPECT_FALSE(backend.window("main").visible);

  backend.open_deep_links({"mlg://auth#token", "other://x", "mlg://second"});
  EXPECT_EQ(shown(), 2u);
  EXPECT_THAT(links(), ElementsAre(R"("mlg://auth#token")", R"("mlg://second")"));
  EXPECT_TRUE(backend.window("main").visible);
}

TEST_F(DeepLinkTest, AFailedSendIsWrittenToStandardError) {
  backend.fail_app("emit", "no listeners");
  backend.open_deep_links({"mlg://auth"});
  EXPECT_TRUE(backend.window("main").visible);  // shown before the send
  const auto lines = backend.diagnostics();
  // back() on an empty vector is undefined, so the test stops here first.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[deeplink] emit failed: no listeners");
}

}  // namespace
}  // namespace shell_test
