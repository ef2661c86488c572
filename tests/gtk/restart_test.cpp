// A restart asked for by a page replaces this very process with the same program: the launch's
// arguments without its links, "--hidden" because "main" was hidden, unsaved store changes written
// first, and the new process becomes the running instance instead of handing over to the old one.
// The test runs twice: the restarted test binary finds its first run's folder in the environment.

#include <algorithm>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "gtk/desktop_fixture.h"

namespace {

using platform::App;
using platform::Result;

constexpr const char* kFirstRunHome = "MLG_RESTART_TEST_HOME";
constexpr const char* kFilter = "--gtest_filter=Process.RestartReplacesThisProcessWithTheSameProgram";

std::vector<std::string> own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    args.push_back(text.substr(start, end - start));
  }
  return args;
}

platform::Builder instance_builder() {
  platform::Builder builder;
  builder.plugins = {platform::SingleInstancePlugin{[](App&, const std::vector<std::string>&, const std::string&) {}},
                     platform::StorePlugin{}, platform::ProcessPlugin{}, platform::DeepLinkPlugin{{"mlg"}, nullptr}};
  return builder;
}

TEST(Process, RestartReplacesThisProcessWithTheSameProgram) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  if (const char* first_home = std::getenv(kFirstRunHome)) {
    // The second run, in the restarted process.
    unsetenv(kFirstRunHome);
    EXPECT_EQ(own_command_line(), (std::vector<std::string>{self, kFilter, "--hidden"}));
    std::ifstream in(std::filesystem::path(first_home) / "data" / gtk_test::kIdentifier / "restart.json");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(nlohmann::json::parse(text, nullptr, false), nlohmann::json({{"before", "restart"}}));
    // This process is the running instance now: its setup runs instead of handing over.
    bool setup_ran = false;
    platform::Builder builder = instance_builder();
    builder.setup = [&](App& app) -> Result<void> {
      setup_ran = true;
      app.exit(0);
      return platform::ok();
    };
    EXPECT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({})), 0);
    EXPECT_TRUE(setup_ran);
    return;
  }

  // The restart replaces the whole test process, so this test runs only alone (as ctest runs it).
  std::vector<std::string> started_with = own_command_line();
  if (std::find(started_with.begin(), started_with.end(), kFilter) == started_with.end()) {
    GTEST_SKIP() << "runs only alone, with " << kFilter;
  }
  gtk_test::TempHome home;
  setenv(kFirstRunHome, home.root().c_str(), 1);
  platform::WindowConfig main = gtk_test::page_window("main", "restart.html");
  main.visible = false;
  int status = gtk_test::run_app(instance_builder(), gtk_test::test_context({main}),
                                 {self, kFilter, "MLG://auth?code=1", " mlg://other"});
  FAIL() << "the restart came back with status " << status << " instead of replacing the process";
}

}  // namespace
