// The real program on the virtual display: it starts with its embedded entry page and its tray, a
// second launch hands over to it and exits 0, and SIGTERM ends it with status 0 after it stored the
// main window's state.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "gtk/desktop_fixture.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);

pid_t start_program(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> words = {MLG_PROGRAM_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for `pid` to end; its exit status, or -1 when a signal ended it.
int wait_exit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, StartsHandsOverASecondLaunchAndEndsOnSigterm) {
  if (std::string(MLG_PROGRAM_PATH).empty()) GTEST_SKIP() << "the program is not built";
  gtk_test::TempHome home;
  // The tray icon file is written at the very end of the setup step: the program is then fully up.
  std::filesystem::path tray_icon = home.root() / "run" / gtk_test::kIdentifier / "mlg-tray.png";

  pid_t first = start_program({});
  ASSERT_GT(first, 0);
  while (!std::filesystem::exists(tray_icon)) {
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WNOHANG), 0) << "the program ended during start-up";
    std::this_thread::sleep_for(kPollInterval);
  }

  pid_t second = start_program({"--hidden"});
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_exit(second), 0);

  int status = 0;
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance must keep running";
  ASSERT_EQ(kill(first, SIGTERM), 0);
  EXPECT_EQ(wait_exit(first), 0);

  std::ifstream in(home.data_dir() / "window-state.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json stored = nlohmann::json::parse(text.str(), nullptr, false);
  ASSERT_TRUE(stored.is_object()) << text.str();
  ASSERT_TRUE(stored.contains("main")) << text.str();
  // 1280 x 860 logical pixels at scale 1 on the virtual display.
  EXPECT_EQ(stored["main"]["width"], 1280);
  EXPECT_EQ(stored["main"]["height"], 860);
}

}  // namespace
