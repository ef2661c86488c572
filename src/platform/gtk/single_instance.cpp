#include "platform/gtk/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/diagnostics.h"
#include "platform/gtk/gtk_app.h"

namespace platform::gtk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kReceipt = "ok\n";
constexpr const char* kRefusalPrefix = "refused: ";
// A later launch waits this long for the running instance to listen and to answer.
constexpr auto kHandOverDeadline = std::chrono::seconds(5);
// The pause between two attempts to reach an instance that holds the lock but is not listening yet.
constexpr auto kConnectRetry = std::chrono::milliseconds(50);
// How long the running instance gives one client to send its whole message.
constexpr auto kClientDeadline = std::chrono::seconds(2);
// Clients served at once; further ones wait in the listen backlog until one is done.
constexpr size_t kMaxClients = 16;
constexpr int kListenBacklog = 16;
constexpr size_t kReceiveBytes = 64 * 1024;

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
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

// Makes the socket's folder when it is missing (0700, with its missing parents) and checks that it is this
// user's own and not open to every user, since the socket and the lock live there.
Result<void> ensure_private_folder(const std::filesystem::path& dir) {
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return make_error(errno_text("mkdir " + built.string()));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return make_error(errno_text("stat " + dir.string()));
  if (!S_ISDIR(st.st_mode)) return make_error(dir.string() + " is not a folder");
  if (st.st_uid != ::getuid()) return make_error(dir.string() + " belongs to another user");
  if ((st.st_mode & S_IWOTH) != 0) return make_error(dir.string() + " is writable by every user");
  return ok();
}

// Takes the instance lock without waiting; answers the open lock file, -1 when another process holds it.
Result<int> try_lock(const std::string& lock_path) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return make_error(errno_text("open " + lock_path));
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return -1;
    errno = err;
    return make_error(errno_text("lock " + lock_path));
  }
}

// Sends the whole of `data` before `deadline`; stops early (answering false) when the peer stops reading.
bool send_until(int fd, const std::string& data, Clock::time_point deadline) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int wait = remaining_ms(deadline);
      if (wait == 0 || ::poll(&p, 1, wait) <= 0) return false;
      if ((p.revents & (POLLERR | POLLHUP)) != 0 && (p.revents & POLLOUT) == 0) return false;
      continue;
    }
    return false;  // the peer closed: it may still have left an answer
  }
  return true;
}

// Reads what the peer sends until it closes, at most `limit` bytes, before `deadline`.
std::string receive_until(int fd, size_t limit, Clock::time_point deadline) {
  std::string out;
  char buf[256];
  while (out.size() < limit) {
    pollfd p{fd, POLLIN, 0};
    int wait = remaining_ms(deadline);
    if (wait == 0) break;
    int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Hands the launch to the instance at `address`. Answers true once it took it; the error otherwise.
Result<bool> hand_over(const sockaddr_un& address, const std::string& message, Clock::time_point deadline,
                       bool& reached) {
  reached = false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return make_error(errno_text("socket"));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    std::string why = errno_text("connect");
    ::close(fd);
    return make_error(why);
  }
  reached = true;
  (void)send_until(fd, message, deadline);
  ::shutdown(fd, SHUT_WR);
  std::string answer = receive_until(fd, 512, deadline);
  ::close(fd);
  if (answer == kReceipt) return true;
  if (answer.rfind(kRefusalPrefix, 0) == 0) {
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return make_error("the running instance " + answer);
  }
  return make_error("the running instance did not answer in time");
}

// Binds and listens at `path` (the caller holds the lock, so whatever is there is stale).
Result<int> listen_at(const std::filesystem::path& path, const sockaddr_un& address, struct stat& bound) {
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return make_error(errno_text("socket"));
  mode_t old_mask = ::umask(0077);
  int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  ::umask(old_mask);
  if (rc != 0 || ::listen(fd, kListenBacklog) != 0 || ::lstat(path.c_str(), &bound) != 0) {
    std::string why = errno_text("listen on " + path.string());
    ::close(fd);
    return make_error(why);
  }
  return fd;
}

// One later launch being read by the running instance.
struct Client {
  int fd = -1;
  std::string message;
  Clock::time_point deadline;
};

void answer_and_close(Client& c, const std::string& answer) {
  (void)::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(c.fd);
  c.fd = -1;
}

}  // namespace

std::filesystem::path instance_socket_path(const std::string& identifier, const std::filesystem::path& data_dir) {
  std::filesystem::path preferred;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    preferred = std::filesystem::path(runtime) / (identifier + ".instance");
  } else {
    preferred = data_dir / "instance.sock";
  }
  // A folder that anyone may write to (a runtime folder set to /tmp) would let another user take the
  // name first: the per-user folder is used then too.
  struct stat st {};
  const bool folder_ok = ::lstat(preferred.parent_path().c_str(), &st) != 0 ||
                         (S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & S_IWOTH) == 0);
  if (folder_ok && preferred.string().size() < sizeof(sockaddr_un::sun_path)) return preferred;
  return std::filesystem::path("/tmp") / (identifier + "-" + std::to_string(::getuid())) / "instance.sock";
}

Result<std::unique_ptr<SingleInstanceServer>> SingleInstanceServer::claim(const std::filesystem::path& socket_path,
                                                                          const std::vector<std::string>& args,
                                                                          const std::string& cwd,
                                                                          LaunchRole& role) {
  role = LaunchRole::kFirst;
  sockaddr_un address;
  if (!fill_address(socket_path, address)) return make_error("instance socket path too long: " + socket_path.string());
  if (auto folder = ensure_private_folder(socket_path.parent_path()); !folder) return make_error(folder.error());
  const std::string lock_path = socket_path.string() + ".lock";

  const std::string message = encode_launch(args, cwd);
  const Clock::time_point deadline = Clock::now() + kHandOverDeadline;
  std::string last_error = "the running instance is not listening";
  for (;;) {
    Result<int> lock = try_lock(lock_path);
    if (!lock) return make_error(lock.error());
    if (lock.value() >= 0) {
      struct stat bound {};
      Result<int> listening = listen_at(socket_path, address, bound);
      if (!listening) {
        ::close(lock.value());
        return make_error(listening.error());
      }
      int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wake < 0) {
        std::string why = errno_text("eventfd");
        ::unlink(socket_path.c_str());
        ::close(listening.value());
        ::close(lock.value());
        return make_error(why);
      }
      return std::unique_ptr<SingleInstanceServer>(
          new SingleInstanceServer(lock.value(), listening.value(), wake, socket_path, bound.st_dev, bound.st_ino));
    }

    // Another process holds the lock: it is the instance, whatever state its socket is in.
    bool reached = false;
    Result<bool> taken = hand_over(address, message, deadline, reached);
    if (taken) {
      role = LaunchRole::kHandedOver;
      return std::unique_ptr<SingleInstanceServer>();
    }
    last_error = taken.error();
    // Once connected, the answer is final; before that the instance may still be starting (it holds the
    // lock a moment before it listens) or just ending (then the lock becomes free and is taken above).
    if (reached || Clock::now() >= deadline) {
      role = LaunchRole::kNotHandedOver;
      return make_error(last_error);
    }
    std::this_thread::sleep_for(kConnectRetry);
  }
}

SingleInstanceServer::~SingleInstanceServer() {
  uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof(one));
  if (thread_.joinable()) thread_.join();
  // The socket goes while the lock is still held, so it can never be a newer instance's socket.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
  ::close(listen_fd_);
  ::close(wake_fd_);
  ::close(lock_fd_);  // releases the lock
}

void SingleInstanceServer::serve(GtkApp& app, SecondLaunchCallback callback) {
  if (thread_.joinable()) return;
  thread_ = std::thread([this, &app, callback = std::move(callback)] { accept_loop(app, callback); });
}

void SingleInstanceServer::accept_loop(GtkApp& app, const SecondLaunchCallback& callback) {
  std::vector<Client> clients;
  std::vector<pollfd> fds;
  auto deliver = [&](Client& c) {
    std::vector<std::string> args;
    std::string cwd;
    if (!decode_launch(c.message, args, cwd)) {
      answer_and_close(c, std::string(kRefusalPrefix) + "the launch message is malformed\n");
      return;
    }
    answer_and_close(c, kReceipt);
    if (!callback) return;
    Result<void> started = app.spawn([&app, callback, args = std::move(args), cwd = std::move(cwd)] {
      callback(app, args, cwd);
    }, ThreadOptions{"second-launch", 0});
    if (!started) diag("[single-instance] " + started.error());
  };

  for (;;) {
    fds.clear();
    fds.push_back({wake_fd_, POLLIN, 0});
    fds.push_back({listen_fd_, static_cast<short>(clients.size() < kMaxClients ? POLLIN : 0), 0});
    Clock::time_point next = Clock::time_point::max();
    for (const Client& c : clients) {
      fds.push_back({c.fd, POLLIN, 0});
      if (c.deadline < next) next = c.deadline;
    }
    int timeout = next == Clock::time_point::max() ? -1 : remaining_ms(next);
    int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) {
      diag(errno_text("[single-instance] poll"));
      break;
    }
    if ((fds[0].revents & POLLIN) != 0) break;  // shutting down

    for (size_t i = 0; ready > 0 && i < clients.size(); ++i) {
      Client& c = clients[i];
      short events = fds[i + 2].revents;
      if (events == 0) continue;
      char buf[kReceiveBytes];
      for (;;) {
        ssize_t n = ::recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) {
          if (c.message.size() + static_cast<size_t>(n) > kMaxLaunchMessageBytes) {
            answer_and_close(c, std::string(kRefusalPrefix) + "the launch message is over " +
                                    std::to_string(kMaxLaunchMessageBytes) + " bytes\n");
            break;
          }
          c.message.append(buf, static_cast<size_t>(n));
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0) {
          deliver(c);  // the whole message is in
        } else {
          ::close(c.fd);
          c.fd = -1;
        }
        break;
      }
    }

    const Clock::time_point now = Clock::now();
    for (Client& c : clients) {
      if (c.fd >= 0 && c.deadline <= now) {
        answer_and_close(c, std::string(kRefusalPrefix) + "the launch message did not arrive in time\n");
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });

    if ((fds[1].revents & POLLIN) != 0) {
      while (clients.size() < kMaxClients) {
        int peer = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          break;  // nothing more waiting (or a passing shortage of descriptors)
        }
        ucred cred{};
        socklen_t len = sizeof(cred);
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
          ::close(peer);
          continue;
        }
        clients.push_back(Client{peer, {}, Clock::now() + kClientDeadline});
      }
    }
  }
  for (Client& c : clients) {
    if (c.fd >= 0) ::close(c.fd);
  }
}

}  // namespace platform::gtk
