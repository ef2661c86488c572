#pragma once
// One running instance per user. Whether an instance runs is decided by a lock (`flock`) on a file beside
// the instance socket, which the running instance holds for its whole life; never by whether a hand-over
// worked. The running instance listens on a Unix socket; a later launch finds the lock taken, connects,
// hands over its arguments and working directory, waits for the receipt and exits 0. A later launch that
// cannot hand over (no answer in time, a refused or over-size message) exits non-zero with a line on
// standard error: it never removes the socket and never runs as a second instance. Only connections
// from the same user are accepted; a silent, slow or malformed client never holds up the next one.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plugins.h"
#include "platform/result.h"

namespace platform::gtk {

class GtkApp;

// The longest hand-over message (working directory and arguments) the running instance takes.
constexpr size_t kMaxLaunchMessageBytes = 1 << 20;

// The socket for `identifier`: under $XDG_RUNTIME_DIR when set, else in `data_dir`. A path too long for
// a Unix socket address, or a folder that is not this user's own or that every user may write to, gives a
// short path in a per-user 0700 folder under /tmp instead, so single instance works whatever the length
// of the home or runtime folder.
std::filesystem::path instance_socket_path(const std::string& identifier, const std::filesystem::path& data_dir);

// What a launch turned out to be.
enum class LaunchRole {
  kFirst,          // it holds the instance lock and serves later launches
  kHandedOver,     // another instance took its arguments; it should exit 0
  kNotHandedOver,  // another instance runs but did not take the launch; it should exit non-zero
};

class SingleInstanceServer {
 public:
  // Takes the instance lock beside `socket_path` and listens there (`role` kFirst, a server is answered;
  // a stale socket is removed first, by the lock holder only), or, when the lock is held, hands `args` and
  // `cwd` to the running instance (`role` kHandedOver, no server). A running instance that cannot be
  // reached, does not answer in time or refuses the message gives `role` kNotHandedOver and an error
  // saying why. Any other error means single instance could not be set up at all (`role` kFirst).
  static Result<std::unique_ptr<SingleInstanceServer>> claim(const std::filesystem::path& socket_path,
                                                             const std::vector<std::string>& args,
                                                             const std::string& cwd, LaunchRole& role);
  // Stops serving at once (a client half-way through its message is dropped, none is waited for),
  // removes the socket it bound and releases the instance lock, so a new process can claim at once.
  ~SingleInstanceServer();
  SingleInstanceServer(const SingleInstanceServer&) = delete;
  SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

  // Accepts later launches on a thread of its own; each one's arguments reach `callback` on a new
  // program thread of `app`. Called at most once.
  void serve(GtkApp& app, SecondLaunchCallback callback);

 private:
  SingleInstanceServer(int lock_fd, int listen_fd, int wake_fd, std::filesystem::path path, dev_t dev, ino_t ino)
      : lock_fd_(lock_fd), listen_fd_(listen_fd), wake_fd_(wake_fd), path_(std::move(path)), dev_(dev), ino_(ino) {}
  void accept_loop(GtkApp& app, const SecondLaunchCallback& callback);

  int lock_fd_;                 // the instance lock, held while this object lives
  int listen_fd_;               // listening socket, non-blocking
  int wake_fd_;                 // eventfd: a write ends the accept loop
  std::filesystem::path path_;  // the socket, removed at destruction while it is still ours
  dev_t dev_;                   // identity of the socket file bound, so another's is never removed
  ino_t ino_;
  std::thread thread_;          // the accept loop
};

}  // namespace platform::gtk
