#pragma once
// One running instance per user. The first launch listens on a Unix socket; a later launch connects,
// hands over its arguments and working directory, waits for the receipt and exits 0. Only connections
// from the same user are accepted.

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plugins.h"
#include "platform/result.h"

namespace platform::gtk {

class GtkApp;

// The socket for `identifier`: under $XDG_RUNTIME_DIR when set, else in `data_dir`.
std::filesystem::path instance_socket_path(const std::string& identifier, const std::filesystem::path& data_dir);

class SingleInstanceServer {
 public:
  // Either hands `args` and `cwd` to the instance listening at `socket_path` (`handed_over` becomes true
  // and no server is answered) or starts listening there, replacing a socket that nobody serves.
  // Fails when neither is possible.
  static Result<std::unique_ptr<SingleInstanceServer>> claim(const std::filesystem::path& socket_path,
                                                             const std::vector<std::string>& args,
                                                             const std::string& cwd, bool& handed_over);
  ~SingleInstanceServer();
  SingleInstanceServer(const SingleInstanceServer&) = delete;
  SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

  // Accepts later launches on a thread of its own; each one's arguments reach `callback` on a new
  // program thread of `app`.
  void serve(GtkApp& app, SecondLaunchCallback callback);

 private:
  SingleInstanceServer(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void accept_loop(GtkApp& app, const SecondLaunchCallback& callback);

  int fd_;                      // listening socket
  std::filesystem::path path_;  // removed at destruction
  std::thread thread_;          // the accept loop
};

}  // namespace platform::gtk
