// A later launch hands its arguments and working directory to the running one and is told to exit;
// the running one receives them on a program thread.

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "gtk/desktop_fixture.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/single_instance.h"

namespace {

using platform::gtk::SingleInstanceServer;

TEST(SingleInstance, SecondLaunchHandsOverItsArguments) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  EXPECT_EQ(socket, home.root() / "run" / "com.marrowlight.desktop.instance");

  bool handed_over = true;
  auto first = SingleInstanceServer::claim(socket, {"marrowlight"}, "/", handed_over);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_FALSE(handed_over);
  ASSERT_NE(first.value(), nullptr);

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> got_args;
  std::string got_cwd;
  bool on_loop_thread = true;
  platform::gtk::GtkApp app({"marrowlight"});
  first.value()->serve(app, [&](platform::App& a, const std::vector<std::string>& args, const std::string& cwd) {
    std::lock_guard<std::mutex> lock(mutex);
    got_args = args;
    got_cwd = cwd;
    on_loop_thread = a.is_loop_thread();
    cv.notify_all();
  });

  // Arguments go through byte for byte: empty ones, and a file name that is not UTF-8.
  const std::vector<std::string> second_args = {"/usr/bin/marrowlight", "--hidden", "mlg://deck/abc?x=1 y", "",
                                                "/home/u/d\xe9" "cks/caf\xe9.txt", "\"quoted\" {json}"};
  auto second = SingleInstanceServer::claim(socket, second_args, "/work dir/\xff", handed_over);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(handed_over);
  EXPECT_EQ(second.value(), nullptr);

  std::unique_lock<std::mutex> lock(mutex);
  cv.wait(lock, [&] { return !got_args.empty(); });
  EXPECT_EQ(got_args, second_args);
  EXPECT_EQ(got_cwd, "/work dir/\xff");
  EXPECT_FALSE(on_loop_thread);
}

TEST(SingleInstance, StaleSocketIsTakenOver) {
  gtk_test::TempHome home;
  auto socket = platform::gtk::instance_socket_path(gtk_test::kIdentifier, home.data_dir());
  bool handed_over = false;
  {
    auto gone = SingleInstanceServer::claim(socket, {"marrowlight"}, "/", handed_over);
    ASSERT_TRUE(gone.ok());
  }
  std::ofstream(socket.string()) << "left behind";  // a file where the socket was, as after a crash
  auto again = SingleInstanceServer::claim(socket, {"marrowlight"}, "/", handed_over);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_FALSE(handed_over);
  EXPECT_NE(again.value(), nullptr);
}

}  // namespace
