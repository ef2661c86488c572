#include "platform/gtk/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/diagnostics.h"
#include "platform/gtk/gtk_app.h"

namespace platform::gtk {
namespace {

constexpr size_t kMaxMessageBytes = 1 << 20;
constexpr const char* kReceipt = "ok\n";
// How long a later launch waits for the running one's receipt before it takes over.
constexpr int kReceiptTimeoutSeconds = 5;

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string read_all(int fd, size_t limit) {
  std::string out;
  char buf[4096];
  while (out.size() < limit) {
    ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// A launch's message: the working directory, then every argument, each ended by a NUL byte. Neither can
// hold a NUL, and any other byte goes through as it is (a file name need not be UTF-8).
std::string encode_launch(const std::vector<std::string>& args, const std::string& cwd) {
  std::string out = cwd;
  out.push_back('\0');
  for (const std::string& a : args) {
    out += a;
    out.push_back('\0');
  }
  return out;
}

// Splits a launch's message; false when it is not one (empty, or its last field is cut off).
bool decode_launch(const std::string& text, std::vector<std::string>& args, std::string& cwd) {
  if (text.empty() || text.back() != '\0') return false;
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  cwd = fields.front();
  args.assign(fields.begin() + 1, fields.end());
  return true;
}

}  // namespace

std::filesystem::path instance_socket_path(const std::string& identifier, const std::filesystem::path& data_dir) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / (identifier + ".instance");
  return data_dir / "instance.sock";
}

Result<std::unique_ptr<SingleInstanceServer>> SingleInstanceServer::claim(const std::filesystem::path& socket_path,
                                                                          const std::vector<std::string>& args,
                                                                          const std::string& cwd,
                                                                          bool& handed_over) {
  handed_over = false;
  sockaddr_un address;
  if (!fill_address(socket_path, address)) return make_error("instance socket path too long: " + socket_path.string());

  // Two launches at the same moment must not both find no answer and both listen: the check and the
  // takeover happen under a lock file beside the socket.
  std::error_code dir_error;
  std::filesystem::create_directories(socket_path.parent_path(), dir_error);
  std::string lock_path = socket_path.string() + ".lock";
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd >= 0) {
    while (::flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  struct LockRelease {
    int fd;
    ~LockRelease() {
      if (fd >= 0) ::close(fd);  // closing drops the lock
    }
  } release{lock_fd};

  int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0) return make_error(std::string("cannot create the instance socket: ") + std::strerror(errno));
  timeval receipt_timeout{kReceiptTimeoutSeconds, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &receipt_timeout, sizeof(receipt_timeout));
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    bool sent = write_all(client, encode_launch(args, cwd));
    ::shutdown(client, SHUT_WR);
    std::string receipt = sent ? read_all(client, 16) : "";
    ::close(client);
    if (receipt == kReceipt) {
      handed_over = true;
      return std::unique_ptr<SingleInstanceServer>();
    }
    // The other side vanished mid-way: take over below.
  } else {
    ::close(client);
  }

  std::error_code ec;
  std::filesystem::remove(socket_path, ec);  // nobody answers on it
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return make_error(std::string("cannot create the instance socket: ") + std::strerror(errno));
  mode_t old_mask = ::umask(0077);
  int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::umask(old_mask);
  if (bound != 0 || ::listen(fd, 8) != 0) {
    std::string why = std::strerror(errno);
    ::close(fd);
    return make_error("cannot listen on " + socket_path.string() + ": " + why);
  }
  return std::unique_ptr<SingleInstanceServer>(new SingleInstanceServer(fd, socket_path));
}

SingleInstanceServer::~SingleInstanceServer() {
  ::shutdown(fd_, SHUT_RDWR);  // wakes the accept loop
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

void SingleInstanceServer::serve(GtkApp& app, SecondLaunchCallback callback) {
  thread_ = std::thread([this, &app, callback = std::move(callback)] { accept_loop(app, callback); });
}

void SingleInstanceServer::accept_loop(GtkApp& app, const SecondLaunchCallback& callback) {
  for (;;) {
    int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(peer);
      continue;
    }
    std::string text = read_all(peer, kMaxMessageBytes);
    std::vector<std::string> args;
    std::string cwd;
    // A message that reaches the limit may be cut short: refused rather than delivered in part.
    bool valid = text.size() < kMaxMessageBytes && decode_launch(text, args, cwd);
    if (valid) write_all(peer, kReceipt);
    ::close(peer);
    if (!valid || !callback) continue;
    Result<void> started = app.spawn([&app, callback, args, cwd] { callback(app, args, cwd); },
                                     ThreadOptions{"second-launch", 0});
    if (!started) diag("[single-instance] " + started.error());
  }
}

}  // namespace platform::gtk
