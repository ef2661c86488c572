#pragma once
// HTTP requests for the pages and the updater: one libcurl multi handle driven by one thread of the
// client's own. The client follows redirects itself, checking every hop against its scope before the
// hop is requested, so a host outside the scope never receives anything. TLS is always verified against
// the system's certificate authorities.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/plugins/url_scope.h"
#include "platform/result.h"

namespace platform::net {

// How a request treats caches. The client keeps no HTTP cache of its own: the modes that bypass caches
// ask the servers and proxies on the way not to answer from theirs, and "only if cached" always fails.
enum class CacheMode { Default, NoStore, Reload, NoCache, ForceCache, OnlyIfCached };

struct HttpRequest {
  std::string method = "GET";
  std::string url{};
  std::vector<std::pair<std::string, std::string>> headers{};  // sent as given, the User-Agent too
  std::string body{};                                          // any bytes; sent for methods other than GET/HEAD
  CacheMode cache = CacheMode::Default;
  // Largest response body accepted, after decoding; 0 takes the client's limit.
  size_t max_body_bytes = 0;
  // Called on the client's thread when the final response's headers are in (never for a redirect), with
  // its announced length when the body is sent without a content encoding.
  std::function<void(std::optional<uint64_t> content_length)> on_start{};
  // Called on the client's thread for each piece of the final response's body as it arrives.
  std::function<void(size_t bytes)> on_chunk{};
};

struct HttpResponse {
  long status = 0;
  std::string status_text{};                                   // the reason phrase; empty over HTTP/2
  std::string url{};                                           // the URL that answered, after redirects
  std::vector<std::pair<std::string, std::string>> headers{};  // names in lower case, in the order received
  std::string body{};                                          // decoded, binary-safe
};

struct HttpClientOptions {
  UrlScope scope;
  // Netscape cookie file, kept with mode 0600; its folder is made (0700) when missing. Empty: cookies
  // live in memory only.
  std::filesystem::path cookie_jar{};
  size_t max_body_bytes = 64u << 20;
  // The proxy for a URL ("http://host:port", "socks5h://…"), or "" to connect directly. Called on the
  // client's thread before each hop. Unset: always direct (environment variables are not read).
  std::function<std::string(const std::string& url)> proxy_for{};
  // A server that sends nothing for this long fails the request.
  std::chrono::seconds stall_timeout{30};
  std::chrono::seconds connect_timeout{30};
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options);
  ~HttpClient();  // cancels everything, joins its thread
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  using RequestId = uint64_t;

  // Starts `request`. `done` runs exactly once, on the client's thread, with the response (whatever its
  // status) or an error text. Requests that would be unsafe to send are refused without anything sent:
  // a URL or redirect outside the scope, methods CONNECT, TRACE and TRACK, header names that are not
  // tokens, values holding CR, LF or NUL, and the headers the client owns (Host, Content-Length,
  // Transfer-Encoding, Connection and the other hop-by-hop ones). An Accept-Encoding header is dropped:
  // the client offers the encodings it decodes itself, so the decoded size stays under the limit. May
  // be called from any thread, `done` included.
  RequestId start(HttpRequest request, std::function<void(Result<HttpResponse>)> done);

  // `done` gets "request cancelled" unless it already ran. Unknown or finished ids are ignored.
  void cancel(RequestId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Sends `request` and waits for its answer. Never call it from `client`'s own thread (a `done` or
// progress callback): that thread would wait for itself.
Result<HttpResponse> fetch_blocking(HttpClient& client, HttpRequest request);

}  // namespace platform::net
