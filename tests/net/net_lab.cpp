/*
 * Moves the process into its own namespaces and then builds a small HTTPS world there:
 * certificates, a CA bundle and a hosts file mounted over the system's, and a Node child that
 * serves the test hosts. enter_private_network() must succeed before the first Lab::get(), because
 * start() refuses to run without the flag it sets. The first Lab::get() runs the whole setup once
 * and keeps the outcome in error_. The child learns the path of requests.jsonl from its config,
 * and requests() reads that same file back. Destroying the Lab stops the child and deletes the
 * folder.
 */
#include "net/net_lab.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef MLG_NET_SERVER_SCRIPT
#error "MLG_NET_SERVER_SCRIPT must name tests/net/loopback_server.mjs"
#endif

namespace net_test {
namespace {

// Reads errno, so call it straight after the failing call, before anything else can overwrite it.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Set once the process is inside its own namespaces; the lab never lays files over the real system's.
bool private_network_ready = false;

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// A missing or unreadable file reads as "", the same as an empty one.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The separator goes in only once there is text: {"a", "b"} with "," gives "a,b", and an empty
// list gives "".
std::string join(const std::vector<std::string>& words, const std::string& separator) {
  std::string out;
  for (const auto& word : words) out += (out.empty() ? "" : separator) + word;
  return out;
}

// The CA bundle libcurl reads when nothing else is configured.
std::string default_ca_bundle() {
  CURL* handle = curl_easy_init();
  char* path = nullptr;
  // The string belongs to libcurl, so it is copied before the handle is cleaned up. A null path
  // becomes "", which start() reports as an error.
  curl_easy_getinfo(handle, CURLINFO_CAINFO, &path);
  std::string bundle = path != nullptr ? path : "";
  curl_easy_cleanup(handle);
  return bundle;
}

}  // namespace

std::string enter_private_network() {
  // Both ids are read before unshare: in a new user namespace without a mapping, getuid() and
  // getgid() answer the overflow id instead of the real one.
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) return system_error("unshare");
  // The kernel lets an unprivileged process write gid_map only after setgroups has been denied, so
  // this comes first.
  if (!write_text("/proc/self/setgroups", "deny")) return "cannot write /proc/self/setgroups";
  // Maps a single id. For uid 1000 the line is "0 1000 1": root inside is user 1000 outside, which
  // gives the process the rights to mount and to configure the network in here.
  if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return "cannot write uid_map";
  if (!write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return "cannot write gid_map";
  // Recursively private, so the mounts made later over the CA bundle and /etc/hosts do not spread
  // to the namespace the process came from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return system_error("mount private /");
  // No data passes through this socket; it is just a handle for the interface ioctls. A new
  // network namespace starts with its loopback down.
  int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return system_error("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  // The flags were read first, so IFF_UP is added to what is already set rather than replacing it.
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  ::close(sock);
  if (!up) return system_error("bring loopback up");
  // Set last, so a failure at any earlier step keeps Lab::start() from mounting over the real
  // system's files.
  private_network_ready = true;
  return "";
}

// Sends the child's stdout and stderr into one pipe, reads it to the end and then collects the
// status. Answers -1 when the pipe or fork fails or a signal ended the child, and 127 when the
// program could not be executed. `argv` must hold at least the program name, which is looked up in
// PATH.
int run_program(const std::vector<std::string>& argv, std::string* output) {
  int pipe_fds[2];
  // Both ends close on exec; the copies dup2 makes on 1 and 2 do not inherit that flag and stay
  // open for the program.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    // The pointers borrow from `argv`, which stays alive until exec replaces the process. execvp
    // needs the null at the end.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  // Reading comes before waitpid: a child that fills the pipe would block and never exit. read
  // answers 0 only when no write end is open, so the parent has to close its own copy first.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The static is built on the first call and destroyed at normal exit. A failed start is not tried
// again; later callers see the same error().
Lab& Lab::get() {
  static Lab lab;
  return lab;
}

Lab::Lab() { error_ = start(); }

Lab::~Lab() {
  // The pid stays -1 until a fork succeeds, and kill(-1) would signal every process this one may
  // signal.
  if (server_pid_ > 0) {
    ::kill(server_pid_, SIGTERM);
    ::waitpid(server_pid_, nullptr, 0);
  }
  std::error_code ignored;
  // dir_ is empty when no folder was made. The error_code form keeps remove_all from throwing out
  // of the destructor.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::filesystem::path Lab::make_folder(std::string_view name) {
  // The counter keeps folders apart when tests ask for the same name: "case-1-updater", then
  // "case-2-updater".
  std::filesystem::path folder = dir_ / ("case-" + std::to_string(++folders_) + "-" + std::string(name));
  std::filesystem::create_directories(folder);
  return folder;
}

std::vector<nlohmann::json> Lab::requests(std::string_view token) const {
  std::vector<nlohmann::json> found;
  // The log is read afresh on each call, so the answer includes what the servers have written up
  // to now.
  std::istringstream lines(read_text(dir_ / "requests.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    // Parsing without exceptions yields a discarded value for a line that is not complete JSON,
    // and that line is skipped.
    nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_discarded()) continue;
    if (entry.value("path", std::string()).find(token) != std::string::npos) found.push_back(std::move(entry));
  }
  return found;
}

// Runs the setup in order and answers the first failure it detects, or "" when the servers are
// ready.
std::string Lab::start() {
  if (!private_network_ready) return "the process is not inside its private network (see the start of main)";
  const char* base_env = std::getenv("MLG_TEST_TMP");
  std::filesystem::path base = base_env != nullptr && *base_env != '\0' ? base_env : "/tmp";
  std::error_code error;
  std::filesystem::create_directories(base, error);
  std::string pattern = (base / "net-lab-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return system_error("mkdtemp " + pattern);
  dir_ = pattern;
  std::filesystem::create_directories(files_dir());
  auto at = [&](const char* name) { return (dir_ / name).string(); };

  // The test authority and one certificate for every trusted test host; a self-signed one for the rest.
  std::vector<std::string> names = kFirstHosts;
  names.insert(names.end(), kSecondHosts.begin(), kSecondHosts.end());
  names.insert(names.end(), kHttp2Hosts.begin(), kHttp2Hosts.end());
  std::vector<std::string> alt;
  for (const auto& name : names) alt.push_back("DNS:" + name);
  write_text(at("server.ext"),
             "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
             "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid,issuer\nsubjectAltName=" +
                 join(alt, ",") + "\n");
  // "-nodes" leaves the keys unencrypted, so openssl does not stop to ask for a passphrase.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  // Order matters: the authority's key and the server's request must exist before the third step
  // signs one with the other. The last certificate signs itself.
  std::vector<std::vector<std::string>> steps = {
      {"openssl", "req",
       "-x509",   ec[0],
       ec[1],     ec[2],
       ec[3],     ec[4],
       "-keyout", at("ca.key"),
       "-out",    at("ca.pem"),
       "-days",   "2",
       "-subj",   "/CN=Marrowlight network test authority",
       "-addext", "basicConstraints=critical,CA:TRUE",
       "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
      {"openssl", "req", ec[0], ec[1], ec[2], ec[3], ec[4], "-keyout", at("server.key"), "-out", at("server.csr"),
       "-subj", "/CN=site.test"},
      {"openssl", "x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey", at("ca.key"),
       "-CAcreateserial", "-out", at("server.pem"), "-days", "2", "-extfile", at("server.ext")},
      {"openssl", "req", "-x509", ec[0], ec[1], ec[2], ec[3], ec[4], "-keyout", at("untrusted.key"), "-out",
       at("untrusted.pem"), "-days", "2", "-subj", "/CN=" + kUntrustedHost, "-addext",
       "subjectAltName=DNS:" + kUntrustedHost},
  };
  for (const auto& step : steps) {
    std::string output;
    if (run_program(step, &output) != 0) return "openssl failed: " + join(step, " ") + "\n" + output;
  }

  std::string bundle = default_ca_bundle();
  if (bundle.empty()) return "libcurl names no default CA bundle";
  // The system bundle is read before the mount hides it. The added newline keeps the two PEM
  // blocks apart if the bundle does not end with one.
  if (!write_text(at("bundle.pem"), read_text(bundle) + "\n" + read_text(at("ca.pem")))) return "cannot write bundle";
  if (::mount(at("bundle.pem").c_str(), bundle.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return system_error("bind the test bundle over " + bundle);
  }
  // Each group of names gets its own loopback address, so the servers can all listen on port 443.
  std::string hosts = "127.0.0.1 localhost\n127.0.0.1 " + join(kFirstHosts, " ") + "\n127.0.0.2 " +
                      join(kSecondHosts, " ") + "\n127.0.0.3 " + kUntrustedHost + "\n127.0.0.4 " +
                      join(kHttp2Hosts, " ") + "\n";
  if (!write_text(at("hosts"), hosts)) return "cannot write hosts";
  if (::mount(at("hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
    return system_error("bind the test hosts over /etc/hosts");
  }

  nlohmann::json config = {{"log", at("requests.jsonl")},
                           {"files", files_dir().string()},
                           {"servers",
                            {{{"name", "first"},
                              {"address", "127.0.0.1"},
                              {"port", 443},
                              {"key", at("server.key")},
                              {"cert", at("server.pem")}},
                             {{"name", "second"},
                              {"address", "127.0.0.2"},
                              {"port", 443},
                              {"key", at("server.key")},
                              {"cert", at("server.pem")}},
                             {{"name", "untrusted"},
                              {"address", "127.0.0.3"},
                              {"port", 443},
                              {"key", at("untrusted.key")},
                              {"cert", at("untrusted.pem")}},
                             {{"name", "third"},
                              {"address", "127.0.0.4"},
                              {"port", 443},
                              {"key", at("server.key")},
                              {"cert", at("server.pem")},
                              {"http2", true}}}}};
  write_text(at("servers.json"), config.dump());
  write_text(at("requests.jsonl"), "");

  // The child's stdout becomes the signal that the servers are listening; its stderr is left as it
  // is.
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return system_error("pipe");
  pid_t pid = ::fork();
  if (pid < 0) return system_error("fork");
  // The parent-death signal survives exec, so node is killed even if the tests crash before ~Lab
  // can run.
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(ready[1], 1);
    std::string script = MLG_NET_SERVER_SCRIPT;
    std::string config_path = at("servers.json");
    char* args[] = {const_cast<char*>("node"), script.data(), config_path.data(), nullptr};
    ::execvp("node", args);
    ::_exit(127);
  }
  // Recorded before the wait below, so the destructor also reaps a child that never became ready.
  server_pid_ = pid;
  ::close(ready[1]);
  std::string said;
  char buffer[256];
  // The word may arrive in pieces, such as "rea" and "dy\n", so the whole text is searched each
  // time. End of file means the child closed its stdout, for instance because node could not be
  // executed.
  while (said.find("ready\n") == std::string::npos) {
    ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  ::close(ready[0]);
  if (said.find("ready\n") == std::string::npos) return "the loopback servers did not start: " + said;
  return "";
}

}  // namespace net_test
