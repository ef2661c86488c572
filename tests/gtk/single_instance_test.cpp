// A later launch hands its arguments and working directory to the running one and is told to exit;
// the running one receives them on a program thread. Whether an instance runs is decided by its lock,
// never by whether a hand-over worked: clients that send nothing, half a message, garbage or too much
// never make a later launch take over, and never keep the next launch waiting.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "gtk/desktop_fixture.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/single_instance.h"

namespace {

using platform::gtk::LaunchRole;
using platform::gtk::SingleInstanceServer;

// What the running instance received from later launches.
struct Received {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::vector<std::string>> launches;
  std::string cwd;
  bool on_loop_thread = true;

  platform::SecondLaunchCallback callback() {
    return [this](platform::App& a, const std::vector<std::string>& args, const std::string& cwd_in) {
      std::lock_guard<std::mutex> lock(mutex);
      launches.push_back(args);
      cwd = cwd_in;
      on_loop_thread = a.is_loop_thread();
      cv.notify_all();
    };
  }
  bool wait_for(size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return launches.size() >= n; });
  }
};

// A client of the instance socket that is not a launch: it connects and sends what the test says.
class RawClient {
 public:
  explicit RawClient(const std::filesystem::path& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send_text(const std::string& text) { (void)!::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::unique_ptr<SingleInstanceServer> first_instance(const std::filesystem::path& socket) {
  LaunchRole role = LaunchRole::kHandedOver;
  auto first = SingleInstanceServer::claim(socket, {"marrowlight"}, "/", role);
  EXPECT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(role, LaunchRole::kFirst);
  return first.ok() ? std::move(first.value()) : nullptr;
}

TEST(SingleInstance, SecondLaunchHandsOverItsArguments) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  EXPECT_EQ(socket, home.root() / "run" / "com.marrowlight.desktop.instance");
  auto first = first_instance(socket);
  ASSERT_NE(first, nullptr);

  Received received;
  platform::gtk::GtkApp app({"marrowlight"});
  first->serve(app, received.callback());

  // Arguments go through byte for byte: empty ones, and a file name that is not UTF-8.
  const std::vector<std::string> second_args = {"/usr/bin/marrowlight", "--hidden", "mlg://deck/abc?x=1 y", "",
                                                "/home/u/d\xe9" "cks/caf\xe9.txt", "\"quoted\" {json}"};
  LaunchRole role = LaunchRole::kFirst;
  auto second = SingleInstanceServer::claim(socket, second_args, "/work dir/\xff", role);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(role, LaunchRole::kHandedOver);
  EXPECT_EQ(second.value(), nullptr);

  ASSERT_TRUE(received.wait_for(1));
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(received.launches[0], second_args);
  EXPECT_EQ(received.cwd, "/work dir/\xff");
  EXPECT_FALSE(received.on_loop_thread);
}

// The early start (the tracker's) belongs to the instance that holds the lock: a launch that hands over
// never runs it, nor builds a window.
TEST(SingleInstance, AHandedOverLaunchRunsNoEarlyStart) {
  gtk_test::TempHome home;
  auto first = first_instance(platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir()));
  ASSERT_NE(first, nullptr);
  Received received;
  platform::gtk::GtkApp running({"marrowlight"});
  first->serve(running, received.callback());

  bool early_ran = false;
  bool setup_ran = false;
  platform::Builder builder;
  builder.plugins.push_back(platform::SingleInstancePlugin{[](platform::App&, const std::vector<std::string>&,
                                                               const std::string&) {}});
  builder.before_windows = [&](platform::App&) { early_ran = true; };
  builder.setup = [&](platform::App&) -> platform::Result<void> {
    setup_ran = true;
    return platform::ok();
  };
  platform::gtk::GtkApp later({"marrowlight", "--hidden"});
  platform::Result<int> status =
      later.run(std::move(builder), gtk_test::test_context({gtk_test::page_window("main", "index.html")}));
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(status.value(), 0);
  EXPECT_FALSE(early_ran);
  EXPECT_FALSE(setup_ran);
  ASSERT_TRUE(received.wait_for(1));
}

TEST(SingleInstance, StaleSocketIsTakenOverOnlyByTheLockHolder) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  { auto gone = first_instance(socket); }
  std::ofstream(socket.string()) << "left behind";  // a file where the socket was, as after a crash
  auto again = first_instance(socket);
  ASSERT_NE(again, nullptr);

  // While that instance holds the lock, a launch that gets no answer (it is not serving yet) gives up,
  // and leaves the socket where it is.
  LaunchRole role = LaunchRole::kFirst;
  auto refused = SingleInstanceServer::claim(socket, {"marrowlight"}, "/", role);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(role, LaunchRole::kNotHandedOver);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket)));

  // Once it ends, its socket and lock go with it and the next launch is the instance.
  again.reset();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
  auto next = first_instance(socket);
  EXPECT_NE(next, nullptr);
}

// Clients that are not well-formed launches: each is refused or times out, the instance keeps serving,
// and a real launch made while they are still connected is handed over at once.
TEST(SingleInstance, BadClientsNeverStopTheNextLaunch) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  auto first = first_instance(socket);
  ASSERT_NE(first, nullptr);
  Received received;
  platform::gtk::GtkApp app({"marrowlight"});
  first->serve(app, received.callback());

  struct Case {
    const char* name;
    std::string text;  // sent before the client stops sending
    bool finish;       // whether it says it is done (shutdown) or stays silent
  };
  const std::vector<Case> cases = {
      {"silent", "", false},
      {"half a message", std::string("/cwd\0marrow", 11), false},
      {"garbage, ended", "\x01\x02not a launch", true},
      {"empty, ended", "", true},
  };
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const Case& c : cases) {
    clients.push_back(std::make_unique<RawClient>(socket));
    ASSERT_TRUE(clients.back()->connected()) << c.name;
    clients.back()->send_text(c.text);
    if (c.finish) clients.back()->finish_sending();
  }

  for (int i = 0; i < 2; ++i) {
    const std::vector<std::string> args = {"marrowlight", "mlg://launch/" + std::to_string(i)};
    LaunchRole role = LaunchRole::kFirst;
    auto start = std::chrono::steady_clock::now();
    auto launch = SingleInstanceServer::claim(socket, args, "/", role);
    ASSERT_TRUE(launch.ok()) << launch.error();
    EXPECT_EQ(role, LaunchRole::kHandedOver);
    // Not a timing assertion on speed: a launch stuck behind a silent client waits its whole deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  ASSERT_TRUE(received.wait_for(2));
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(received.launches.size(), 2u);  // none of the bad clients was delivered
}

TEST(SingleInstance, AnOverSizeLaunchIsRefusedAndTheInstanceGoesOn) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  auto first = first_instance(socket);
  ASSERT_NE(first, nullptr);
  Received received;
  platform::gtk::GtkApp app({"marrowlight"});
  first->serve(app, received.callback());

  std::vector<std::string> huge = {"marrowlight"};
  for (int i = 0; i < 16; ++i) huge.push_back(std::string(64 * 1024, 'a' + i));
  LaunchRole role = LaunchRole::kFirst;
  auto refused = SingleInstanceServer::claim(socket, huge, "/", role);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(role, LaunchRole::kNotHandedOver);
  EXPECT_NE(refused.error().find("over 1048576 bytes"), std::string::npos) << refused.error();

  auto next = SingleInstanceServer::claim(socket, {"marrowlight", "--next"}, "/", role);
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_EQ(role, LaunchRole::kHandedOver);
  ASSERT_TRUE(received.wait_for(1));
  std::lock_guard<std::mutex> lock(received.mutex);
  EXPECT_EQ(received.launches.back(), (std::vector<std::string>{"marrowlight", "--next"}));
}

TEST(SingleInstance, EndingWithASilentClientConnectedReleasesEverythingAtOnce) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  auto first = first_instance(socket);
  ASSERT_NE(first, nullptr);
  Received received;
  platform::gtk::GtkApp app({"marrowlight"});
  first->serve(app, received.callback());
  RawClient silent(socket);
  ASSERT_TRUE(silent.connected());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the instance take the client in

  auto start = std::chrono::steady_clock::now();
  first.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
  auto next = first_instance(socket);  // the lock is free again
  EXPECT_NE(next, nullptr);
}

TEST(SingleInstance, ARuntimeFolderOpenToEveryUserIsNotUsed) {
  gtk_test::TempHome home;
  std::filesystem::path open_to_all = home.root() / "shared";
  std::filesystem::create_directories(open_to_all);
  ASSERT_EQ(::chmod(open_to_all.c_str(), 01777), 0);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string saved_text = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", open_to_all.c_str(), 1);
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  setenv("XDG_RUNTIME_DIR", saved_text.c_str(), 1);
  EXPECT_EQ(socket.parent_path(), std::filesystem::path("/tmp") /
                                      (std::string(gtk_test::kIdentifier) + "-" + std::to_string(::getuid())));
}

TEST(SingleInstance, AFolderTooLongForASocketAddressStillGivesOneInstance) {
  gtk_test::TempHome home;
  std::filesystem::path runtime = home.root() / std::string(120, 'r');
  std::filesystem::create_directories(runtime);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::string saved_text = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // An identifier of its own: the short folder is shared by every launch of this user.
  auto socket = platform::gtk::instance_socket_path("com.marrowlight.long-path-test", home.data_dir());
  setenv("XDG_RUNTIME_DIR", saved_text.c_str(), 1);
  EXPECT_LT(socket.string().size(), sizeof(sockaddr_un::sun_path));
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup{socket.parent_path()};

  auto first = first_instance(socket);
  ASSERT_NE(first, nullptr);
  struct stat st {};
  ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the fallback folder is this user's alone";

  Received received;
  platform::gtk::GtkApp app({"marrowlight"});
  first->serve(app, received.callback());
  LaunchRole role = LaunchRole::kFirst;
  auto second = SingleInstanceServer::claim(socket, {"marrowlight", "again"}, "/", role);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(role, LaunchRole::kHandedOver);
  ASSERT_TRUE(received.wait_for(1));
  first.reset();
}

}  // namespace
