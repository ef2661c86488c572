// The real program under a hostile desktop: later launches that cannot hand over (one too large, one
// made while another client holds the socket open and sends nothing) never become a second instance,
// and the program ends with status 0 when asked to, whether a client is still connected or the tracker
// is in the middle of reading a large previous log.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include "program_runner.h"

namespace {

using namespace std::chrono_literals;
using e2e::exited_with;
using e2e::Program;
using e2e::ProgramHome;
using e2e::read_file;
using e2e::wait_until;
namespace fs = std::filesystem;

// A client of the instance socket that connects and then says nothing.
class SilentClient {
 public:
  explicit SilentClient(const fs::path& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~SilentClient() { ::close(fd_); }
  bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Complete lines of the history file.
size_t history_lines(const fs::path& file) {
  std::string text = read_file(file);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Whether the process has `file` open.
bool has_open(pid_t pid, const fs::path& file) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(it->path(), link_ec) == file) return true;
  }
  return false;
}

TEST(ProgramInstance, LaunchesThatCannotHandOverNeverRunASecondTracker) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the X display of the test run";
  ProgramHome home;
  Program first({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "first.err");
  ASSERT_TRUE(wait_until([&] { return fs::exists(fs::symlink_status(home.instance_socket())); }, 60s));
  {
    // An ordinary later launch hands over and ends: the instance is serving.
    Program plain({MLG_PROGRAM}, home.env(), home.root() / "plain.err");
    EXPECT_TRUE(exited_with(plain.wait_for_exit(30s), 0)) << read_file(home.root() / "plain.err");
  }

  SilentClient silent(home.instance_socket());
  ASSERT_TRUE(silent.connected());

  // Arguments adding up to more than 1 MiB: refused, and the launch ends with an error instead of
  // taking over.
  std::vector<std::string> huge = {MLG_PROGRAM};
  for (int i = 0; i < 9; ++i) huge.push_back(std::string(120'000, static_cast<char>('a' + i)));
  {
    Program too_big(huge, home.env(), home.root() / "huge.err");
    std::optional<int> status = too_big.wait_for_exit(30s);
    ASSERT_TRUE(status.has_value()) << "the over-size launch kept running: " << read_file(home.root() / "huge.err");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "wait status " << *status;
    EXPECT_NE(read_file(home.root() / "huge.err").find("already running"), std::string::npos)
        << read_file(home.root() / "huge.err");
  }
  // The silent client is still connected: the next launch is handed over all the same.
  {
    Program next({MLG_PROGRAM, "mlg://deck/next"}, home.env(), home.root() / "next.err");
    EXPECT_TRUE(exited_with(next.wait_for_exit(30s), 0)) << read_file(home.root() / "next.err");
  }
  ASSERT_TRUE(first.running());
  EXPECT_TRUE(fs::exists(fs::symlink_status(home.instance_socket())));

  // One tracker follows the log: the next match is recorded once.
  fs::copy_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log", home.log_dir() / "Player.log");
  ASSERT_TRUE(wait_until([&] { return history_lines(home.history_file()) >= 1; }, 90s));
  std::this_thread::sleep_for(3500ms);  // two more polls of any other tracker
  EXPECT_EQ(read_file(home.history_file()), read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl"));

  // Asked to end while a silent client is connected, it ends at once and cleanly.
  SilentClient last(home.instance_socket());
  ASSERT_TRUE(last.connected());
  std::this_thread::sleep_for(200ms);  // taken in by the instance
  std::optional<int> ended = first.terminate(10s);
  EXPECT_TRUE(exited_with(ended, 0)) << (ended ? "wait status " + std::to_string(*ended) : "still running") << "\n"
                                     << read_file(home.root() / "first.err");
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.instance_socket())));
}

TEST(ProgramInstance, AskedToEndDuringALargeBackfillItEndsWithStatusZero) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs the X display of the test run";
  ProgramHome home;
  // A previous log of a few hundred MB: a match's room announced over and over, without time stamps,
  // so that every line asks the clock for the time (an object that exit would destroy under the reader).
  const std::string session =
      R"({"matchGameRoomStateChangedEvent": {"gameRoomInfo": {"gameRoomConfig": {"matchId": "m-1", )"
      R"("reservedPlayers": []}, "stateType": "MatchGameRoomStateType_Playing"}}})"
      "\n";
  const fs::path prev = home.log_dir() / "Player-prev.log";
  {
    std::string block;
    while (block.size() < (4u << 20)) block += session;
    std::ofstream out(prev, std::ios::binary);
    for (uint64_t written = 0; written < (400ull << 20); written += block.size()) out << block;
  }

  Program program({MLG_PROGRAM, "--hidden"}, home.env(), home.root() / "program.err");
  ASSERT_TRUE(wait_until([&] { return has_open(program.pid(), prev) || !program.running(); }, 60s));
  ASSERT_TRUE(program.running()) << read_file(home.root() / "program.err");
  std::optional<int> ended = program.terminate(10s);
  const std::string errors = read_file(home.root() / "program.err");
  EXPECT_TRUE(exited_with(ended, 0)) << (ended ? "wait status " + std::to_string(*ended) : "still running") << "\n"
                                     << errors;
  EXPECT_EQ(errors.find("pure virtual"), std::string::npos) << errors;
}

}  // namespace
