// The real program asked on a terminal: `--help` and `--version` print their answer and end with status
// 0, whether or not a copy is running, without starting one and without handing over to the running one.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <thread>

#include "gtk/x_session.h"
#include "program_runner.h"

namespace {

using namespace std::chrono_literals;
using e2e::exited_with;
using e2e::Program;
using e2e::ProgramHome;
using e2e::read_file;
using e2e::wait_until;
using gtk_test::XReader;
namespace fs = std::filesystem;

constexpr const char* kMainTitle = "Marrowlight — MTG Arena Companion";

struct Answer {
  bool ended_with_zero = false;
  std::string out;
};

Answer ask(const ProgramHome& home, const std::string& arg, const std::string& name) {
  Program program({MLG_PROGRAM, arg}, home.env(), home.root() / (name + ".err"), home.root() / (name + ".out"));
  Answer answer;
  answer.ended_with_zero = exited_with(program.wait_for_exit(20s), 0);
  answer.out = read_file(home.root() / (name + ".out"));
  return answer;
}

void expect_answers(const ProgramHome& home, const std::string& when) {
  SCOPED_TRACE(when);
  const Answer version = ask(home, "--version", "version-" + when);
  EXPECT_TRUE(version.ended_with_zero);
  EXPECT_EQ(version.out, "Marrowlight 3.9.9\n");
  const Answer help = ask(home, "--help", "help-" + when);
  EXPECT_TRUE(help.ended_with_zero);
  EXPECT_EQ(help.out.rfind("Usage: marrowlight [--hidden] [mlg://link ...]\n", 0), 0u) << help.out;
  // The home's own log folder is the first place searched, and the usage says what it found there; the
  // data folder is the one the program writes.
  EXPECT_NE(help.out.find("in this order"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find(":\n  ~/Library/Logs/Wizards Of The Coast/MTGA\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\nFound now: "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n  " + home.data_dir().string() + "\n"), std::string::npos) << help.out;
}

bool main_window_shown(XReader& x) {
  std::optional<::Window> main = x.top_level(kMainTitle);
  return main && x.viewable(*main);
}

TEST(ProgramCommandLine, HelpAndVersionAnswerWithoutStartingOrHandingOver) {
  // A display of this test's own: another test's program showing its main window on a shared one would
  // read as this running copy coming forward.
  gtk_test::PrivateDisplay own_display;
  const std::string no_display = own_display.start_xvfb(1280, 900);
  ASSERT_EQ(no_display, "");
  ProgramHome home;

  // No copy runs: nothing of the program starts, so it leaves no instance socket and no data folder.
  expect_answers(home, "alone");
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.instance_socket())));
  EXPECT_FALSE(fs::exists(home.data_dir()));

  // A copy runs in the tray: the answers are the same and the running copy is not told of them.
  Program running({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "running.err");
  ASSERT_TRUE(wait_until([&] { return fs::exists(fs::symlink_status(home.instance_socket())); }, 60s))
      << read_file(home.root() / "running.err");
  XReader x(own_display.view());
  expect_answers(home, "beside a running copy");
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(main_window_shown(x)) << "the running copy brought its window forward";
  EXPECT_TRUE(running.running());

  // What a hand-over looks like: a plain later launch brings the window forward.
  {
    Program plain({MLG_PROGRAM}, home.env(), home.root() / "plain.err");
    EXPECT_TRUE(exited_with(plain.wait_for_exit(30s), 0)) << read_file(home.root() / "plain.err");
  }
  EXPECT_TRUE(wait_until([&] { return main_window_shown(x); }, 30s));
  EXPECT_TRUE(exited_with(running.terminate(30s), 0)) << read_file(home.root() / "running.err");
}

}  // namespace
