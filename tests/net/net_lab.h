#pragma once
// A private network for the network tests and benchmarks: the process moves into its own user, mount
// and network namespaces (loopback only), trusts a test certificate authority made for the run (laid
// over the system bundle, which is where the client looks), maps test host names to loopback addresses
// through a private /etc/hosts, and runs HTTPS servers on port 443 (tests/net/loopback_server.mjs).
// The client under test is the product's, unchanged: it reaches these servers by name, over verified
// TLS, on the default port.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace net_test {

// Host names served by the first server (127.0.0.1), the second (127.0.0.2) and one whose certificate
// no authority signed (127.0.0.3). All speak HTTP/1.1.
inline const std::vector<std::string> kFirstHosts = {"site.test",        "www.site.test",      "api.cards.test",
                                                     "a.img.cards.test", "b.c.img.cards.test", "img.cards.test"};
inline const std::vector<std::string> kSecondHosts = {"mirror.test", "elsewhere.test", "cdn.test"};
inline const std::string kUntrustedHost = "untrusted.test";
// Served by a third server (127.0.0.4) that speaks HTTP/2 when the client offers it.
inline const std::vector<std::string> kHttp2Hosts = {"h2.site.test"};

// Moves the process into the private namespaces. Must run before any thread starts (first thing in
// main). Answers "" or why it could not.
std::string enter_private_network();

// Runs a program, waits for it, and answers its exit status; its output goes to `output` when given.
int run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

class Lab {
 public:
  // The lab, set up on first use. Check error() before using it.
  static Lab& get();
  ~Lab();

  const std::string& error() const { return error_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Files served under "https://<host>/files/<name>".
  std::filesystem::path files_dir() const { return dir_ / "files"; }
  // A new empty folder inside the lab's folder.
  std::filesystem::path make_folder(std::string_view name);
  // Every request the servers received so far, oldest first, whose path contains `token`.
  std::vector<nlohmann::json> requests(std::string_view token) const;

 private:
  Lab();
  std::string start();

  std::string error_;
  std::filesystem::path dir_;
  int server_pid_ = -1;
  int folders_ = 0;
};

}  // namespace net_test
