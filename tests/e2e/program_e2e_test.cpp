// The real program, started as a user starts it, follows a game log and writes the history file.
// It runs on the X display of the test run; without one it is started under xvfb-run. Everything it
// could touch (home, data, config, cache, runtime folders) lives in a temporary folder.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

extern "C" char** environ;

// Upper bounds for the program's start and stop; the test ends as soon as the file is there.
constexpr auto kWaitForHistory = std::chrono::seconds(90);
constexpr auto kWaitForExit = std::chrono::seconds(10);

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path make_temp_root() {
  const char* base = std::getenv("MLG_TEST_TMP");
  fs::path root = base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(root);
  std::string templ = (root / "e2e-XXXXXX").string();
  return mkdtemp(templ.data());
}

// The program, started in a process group of its own so that stopping it also ends an xvfb-run
// wrapper and its display server.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      execvpe(args[0], args.data(), envp.data());
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
  }
  ~Program() { stop(); }

  bool started() const { return pid_ > 0; }

  // Whether the program is still running; records its exit status once it ended.
  bool running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return false;
    }
    return true;
  }

  // Asks the program alone to end, as a session that ends does, and waits (bounded) for it. Answers its
  // wait status, or none when it had to be killed or had already ended before the request.
  std::optional<int> terminate() {
    if (!running()) return std::nullopt;
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kWaitForExit;
    while (running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (running()) return std::nullopt;
    return status_;
  }

  // Ends the program's process group: a polite request first, then a kill.
  void stop() {
    if (pid_ <= 0) return;
    if (running()) {
      kill(-pid_, SIGTERM);
      auto deadline = std::chrono::steady_clock::now() + kWaitForExit;
      while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (running()) {
        kill(-pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
      }
    }
    kill(-pid_, SIGKILL);  // whatever the wrapper left behind in the group
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The history file once it holds at least one complete line, searched in the data home.
std::optional<fs::path> find_history(const fs::path& data_home) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(data_home, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != "tracker-matches.jsonl") continue;
    std::string text = read_file(it->path());
    if (!text.empty() && text.back() == '\n') return it->path();
  }
  return std::nullopt;
}

TEST(ProgramEndToEnd, BestOfThreeLogBecomesItsHistoryLine) {
  fs::path root = make_temp_root();
  fs::path home = root / "home";
  fs::path log_dir = home / "Library" / "Logs" / "Wizards Of The Coast" / "MTGA";
  fs::path data_home = root / "data";
  fs::create_directories(log_dir);
  fs::create_directories(data_home);
  fs::copy_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log", log_dir / "Player.log");
  std::string expected = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl");
  ASSERT_FALSE(expected.empty());

  std::map<std::string, std::string> env = {
      {"HOME", home.string()},
      {"XDG_DATA_HOME", data_home.string()},
      {"XDG_CONFIG_HOME", (root / "config").string()},
      {"XDG_CACHE_HOME", (root / "cache").string()},
      {"XDG_STATE_HOME", (root / "state").string()},
      {"XDG_RUNTIME_DIR", (root / "run").string()},
      {"USER", "e2e"},
      // A bus address that leads nowhere: without one, the desktop libraries would start a session bus
      // of their own for the display (a daemon outside the program's process group that outlives the
      // test) or reach the user's own bus; the program runs without a tray icon instead.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "run" / "no-session-bus").string()},
      {"GDK_BACKEND", "x11"},
      {"NO_AT_BRIDGE", "1"},
      {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1"},
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
  };
  fs::create_directories(root / "run");
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> argv = {MLG_PROGRAM, "--hidden"};
  const char* display = std::getenv("DISPLAY");
  // Under an xvfb-run wrapper the wrapper, not the program, would receive the request to end.
  const bool direct = display && *display;
  if (direct) {
    env["DISPLAY"] = display;
    if (const char* auth = std::getenv("XAUTHORITY")) env["XAUTHORITY"] = auth;
  } else {
    argv.insert(argv.begin(), {"xvfb-run", "-a"});
  }

  Program program(argv, env);
  ASSERT_TRUE(program.started());
  std::optional<fs::path> history;
  auto deadline = std::chrono::steady_clock::now() + kWaitForHistory;
  while (!(history = find_history(data_home)) && program.running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool still_running = program.running();
  // The program, its threads asleep, must end at once and cleanly when asked to (with a post-match
  // timer asleep too: the companion end-to-end test asks right after a match's alert).
  std::optional<int> ended = still_running && direct ? program.terminate() : std::nullopt;
  program.stop();

  ASSERT_TRUE(history) << "no history file was written; the program was "
                       << (still_running ? "still running" : "no longer running");
  if (direct) {
    ASSERT_TRUE(still_running) << "the program ended by itself";
    ASSERT_TRUE(ended) << "the program did not end when asked to";
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << "wait status " << *ended;
  }
  EXPECT_EQ(history->parent_path().parent_path(), data_home);  // directly in the application's folder
  EXPECT_EQ(read_file(*history), expected);

  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
