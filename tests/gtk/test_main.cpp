// Runs the desktop tests on a virtual X display: without one, the binary starts itself again under
// `xvfb-run -a`. Listing the tests needs no display.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

bool listing_only(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  bool have_display = display != nullptr && display[0] != '\0';
  if (!have_display && !listing_only(argc, argv) && std::getenv("MLG_XVFB_STARTED") == nullptr) {
    setenv("MLG_XVFB_STARTED", "1", 1);
    std::vector<std::string> words = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"};
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
    std::vector<char*> exec_args;
    for (std::string& w : words) exec_args.push_back(w.data());
    exec_args.push_back(nullptr);
    execvp("xvfb-run", exec_args.data());
    // No xvfb-run: go on and let the display tests fail with their own message.
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
