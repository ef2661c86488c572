/*
 * Runs HTTPS requests on one background thread around a libcurl multi handle. Callers on other
 * threads only queue requests and cancellations under a mutex and wake that thread, which checks
 * each request, launches it, collects the response in callbacks and calls the request's callback
 * with the answer. Redirects are followed here, not by libcurl, so that every hop passes the same
 * URL check as the first. Cookies sit in a libcurl share used by all transfers and are loaded from
 * and saved to a jar file.
 */
#include "platform/plugins/http_client.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/unicode_text.h"

namespace platform::net {
namespace {

constexpr int kMaxRedirects = 20;
// Upper bound for one wait in turn; a wakeup or network activity ends the wait sooner.
constexpr auto kIdleWait = std::chrono::milliseconds(1000);
// Cookies can act as credentials, so the jar is readable and writable by its owner alone.
constexpr mode_t kJarMode = 0600;
constexpr mode_t kJarFolderMode = 0700;
constexpr const char* kCancelled = "request cancelled";

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper_text(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Method and header names must be HTTP tokens; this keeps blanks, colons and control characters
// out of the request line and header names.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

// Headers that describe the connection or the message framing. libcurl writes them from what it
// actually sends; one set by the caller could split or smuggle a request.
bool is_client_owned_header(const std::string& lower_name) {
  static const std::set<std::string> kOwned = {
      "host",    "content-length", "transfer-encoding", "connection", "keep-alive", "upgrade", "te",
      "trailer", "expect",         "proxy-connection"};
  return kOwned.count(lower_name) != 0;
}

// Other 3xx answers, such as 304, go to the caller as ordinary responses.
bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port: what decides whether credentials may follow a redirect.
std::string origin_of(const std::string& url) {
  std::optional<ParsedUrl> parsed = parse_https_url(url);
  // The port can be left out because both URLs compared have passed curl_agrees, which accepts
  // only 443. An unparsable URL gives an empty origin.
  return parsed ? parsed->scheme + "://" + parsed->host : std::string();
}

// libcurl parses the URL again when it sends it; the host it would connect to must be the one the
// scope judged, or the request is not sent.
bool curl_agrees(const std::string& url, const ParsedUrl& parsed) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return false;
  bool agrees = false;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    char* user = nullptr;
    bool has_scheme = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    bool has_host = curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    bool has_port = curl_url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK;
    bool has_user = curl_url_get(handle, CURLUPART_USER, &user, 0) == CURLUE_OK;
    agrees = has_scheme && ascii_lower(scheme) == "https" && has_host && ascii_lower(host) == parsed.host &&
             (!has_port || std::string_view(port) == "443") && !has_user;
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_free(user);
  }
  curl_url_cleanup(handle);
  return agrees;
}

// Resolves a Location header against the URL that sent it, as a browser does for relative ones.
std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
  if (location.empty()) return std::nullopt;
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<std::string> resolved;
  char* out = nullptr;
  if (curl_url_set(handle, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(handle, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_URL, &out, 0) == CURLUE_OK) {
    resolved = std::string(out);
  }
  curl_free(out);
  curl_url_cleanup(handle);
  return resolved;
}

// Compares names exactly, so it fits only response headers, which read_header stores in lower
// case. The first match wins, and the pointer is valid until the list changes.
const std::string* find_header(const std::vector<std::pair<std::string, std::string>>& headers,
                               std::string_view lower_name) {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return &value;
  }
  return nullptr;
}

// For request headers, which keep the spelling the caller gave them.
bool has_header_ci(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return ascii_lower(header.first) == lower_name; });
}

void erase_headers_ci(std::vector<std::pair<std::string, std::string>>& headers,
                      const std::set<std::string>& lower_names) {
  headers.erase(std::remove_if(headers.begin(), headers.end(),
                               [&](const auto& header) { return lower_names.count(ascii_lower(header.first)) != 0; }),
                headers.end());
}

// Shared by on_body and transport_error, so the caller sees the same text whichever of the two
// limits was hit.
std::string size_limit_error(size_t cap) {
  return "response body is larger than the limit of " + std::to_string(cap) + " bytes";
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// A function-local static is initialised exactly once even when several clients are constructed at
// the same time.
void ensure_curl_global() { static CurlGlobal global; }

}  // namespace

// One request from start to its answer, across all of its hops.
struct Transfer {
  HttpClient::RequestId id = 0;
  HttpRequest request;  // method, headers and body as the current hop sends them
  std::function<void(Result<HttpResponse>)> done;
  size_t cap = 0;              // largest body accepted
  std::string url;             // the hop being requested
  int redirects = 0;           // hops followed so far
  std::set<std::string> seen;  // method + URL of every hop, to tell a loop
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  // libcurl writes into this buffer while the handle lives, so it belongs to the same object as
  // the handle.
  char error_text[CURL_ERROR_SIZE] = {};

  // The response of the current hop.
  long status = 0;
  std::string status_text;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool final_response = false;  // headers are complete and this is no redirect
  std::string failure;          // why a callback stopped the transfer
  bool set_cookie = false;      // some hop stored a cookie

  ~Transfer() {
    // The handle goes first because it still points at the header list. By now it must have left
    // the multi handle, which finish sees to.
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (header_list != nullptr) curl_slist_free_all(header_list);
  }
};

// The thread, the libcurl handles and the queues. Apart from the mutex-guarded fields and the id
// counter, its state belongs to the client's thread once the constructor has started it.
struct HttpClient::Impl {
  explicit Impl(HttpClientOptions opts) : options(std::move(opts)) {
    ensure_curl_global();
    multi = curl_multi_init();
    share = curl_share_init();
    // No lock callbacks are installed: the constructor uses the share before the thread exists,
    // and afterwards only that thread does until it is joined.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    jar_handle = curl_easy_init();
    curl_easy_setopt(jar_handle, CURLOPT_SHARE, share);
    load_jar();
    // Started last, since run uses the handles and the cookies set up above.
    thread = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      std::lock_guard<std::mutex> lock(mu);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    // Waits until drain has answered everything. The callbacks run on this thread, so a client
    // must not be destroyed from inside one of them.
    thread.join();
    // A share cannot be freed while a handle still uses it, so the jar handle goes before it;
    // drain has already ended the transfers.
    curl_easy_cleanup(jar_handle);
    curl_multi_cleanup(multi);
    curl_share_cleanup(share);
  }

  // Returns without waiting. The callback runs on the client's thread and may even run before the
  // caller has received the id.
  RequestId start(HttpRequest request, std::function<void(Result<HttpResponse>)> done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = next_id.fetch_add(1);
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    // Read now, because the transfer is moved into the queue below and may soon be gone.
    RequestId id = transfer->id;
    {
      std::lock_guard<std::mutex> lock(mu);
      incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi);
    return id;
  }

  // Only queues the wish: the callback still gets its answer, normally the cancellation error. An
  // id that is unknown or already answered is ignored.
  void cancel(RequestId id) {
    {
      std::lock_guard<std::mutex> lock(mu);
      cancels.push_back(id);
    }
    curl_multi_wakeup(multi);
  }

  // The client's thread: takes new requests and cancellations, drives libcurl, answers.
  void run() {
    for (;;) {
      bool stop = false;
      try {
        stop = turn();
      } catch (...) {
        // Out of memory or a library surprise: this turn's work is lost, the thread and the other
        // requests carry on.
      }
      if (stop) break;
    }
    drain();
  }

  // One turn of the loop: new requests, cancellations, transfers, answers. True once stopping.
  bool turn() {
    std::deque<std::unique_ptr<Transfer>> fresh;
    std::vector<RequestId> cancelled;
    bool stop = false;
    {
      std::lock_guard<std::mutex> lock(mu);
      // The queues are emptied under the lock and worked on outside it, because a callback may
      // call start or cancel, which take the same mutex.
      fresh.swap(incoming);
      cancelled.swap(cancels);
      stop = stopping;
    }
    // New requests come before cancellations, so one that was started and cancelled within the
    // same turn is already active when its cancellation is looked up.
    for (auto& transfer : fresh) begin(std::move(transfer));
    for (RequestId id : cancelled) {
      if (active.count(id) != 0) finish(id, make_error(kCancelled));
    }
    if (stop) return true;

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      // Copied out first, because hop_done removes the easy handle from the multi handle, after
      // which the message may no longer be read.
      CURLcode code = message->data.result;
      hop_done(*transfer, code);
    }
    // Sleeps until a socket is ready, a libcurl timer is due, curl_multi_wakeup is called or
    // kIdleWait has passed. A wakeup sent before the wait begins still ends it, so no request is
    // missed.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kIdleWait.count()), nullptr);
    return false;
  }

  // Answers everything still open, including requests that a `done` starts on the way out.
  void drain() {
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> fresh;
      {
        std::lock_guard<std::mutex> lock(mu);
        fresh.swap(incoming);
        cancels.clear();
      }
      for (auto& transfer : fresh) answer(*transfer, make_error(kCancelled));
      // A callback may have queued another request while being answered, so the loop ends only
      // after a pass that found nothing to answer.
      if (active.empty() && fresh.empty()) break;
      while (!active.empty()) finish(active.begin()->first, make_error(kCancelled));
    }
    save_jar();
  }

  // Checks a new request; a refused one is answered without anything sent.
  void begin(std::unique_ptr<Transfer> transfer) {
    Transfer& t = *transfer;
    if (Result<void> checked = prepare(t); !checked.ok()) {
      answer(t, make_error(checked.error()));
      return;
    }
    RequestId id = t.id;
    // Entered before the launch, so that finish can find it if the launch fails. The Transfer
    // stays at the same heap address, which libcurl's callbacks rely on.
    active.emplace(id, std::move(transfer));
    if (Result<void> launched = launch(*active[id]); !launched.ok()) finish(id, make_error(launched.error()));
  }

  // Validates and normalises the request in place. The order matters: headers are checked before
  // they are trimmed, and the URL is judged before it becomes the first hop.
  Result<void> prepare(Transfer& t) {
    HttpRequest& request = t.request;
    std::string method = upper_text(request.method);
    static const std::set<std::string> kNormalised = {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"};
    // "post" becomes "POST", while a method outside the list keeps the caller's spelling.
    if (kNormalised.count(method) != 0) request.method = method;
    if (!is_token(request.method)) return make_error("method not allowed: " + request.method);
    // Tests the upper-case copy, so "trace" is refused just like "TRACE".
    if (method == "CONNECT" || method == "TRACE" || method == "TRACK") {
      return make_error("method not allowed: " + request.method);
    }
    if ((request.method == "GET" || request.method == "HEAD") && !request.body.empty()) {
      return make_error("a " + request.method + " request cannot have a body");
    }
    for (auto& [name, value] : request.headers) {
      if (!is_token(name)) return make_error("header name not allowed: " + name);
      // The explicit length 3 makes the NUL part of the searched set; a plain literal would end
      // before it.
      if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return make_error("header value not allowed for " + name + " (CR, LF or NUL)");
      }
      if (is_client_owned_header(ascii_lower(name))) return make_error("header not allowed: " + name);
      // Trimmed only after the check, since trim also strips a trailing CR or LF and would hide
      // it.
      value = std::string(trim(value));
    }
    // The client negotiates the content encoding itself, so that it can decode and cap what it decodes.
    erase_headers_ci(request.headers, {"accept-encoding"});
    if (request.cache == CacheMode::OnlyIfCached) return make_error("no cached response (this client keeps no cache)");

    // Zero means the client's own limit; any other value replaces it, be it smaller or larger.
    t.cap = request.max_body_bytes != 0 ? request.max_body_bytes : options.max_body_bytes;
    // The outgoing body is measured against the client's limit, not against the request's own
    // response cap.
    if (request.body.size() > options.max_body_bytes) {
      return make_error("request body is larger than the limit of " + std::to_string(options.max_body_bytes) +
                        " bytes");
    }
    if (!allowed(request.url)) return make_error("URL not allowed: " + request.url);
    t.url = request.url;
    // The first hop counts as seen, so a redirect straight back to it is recognised as a loop.
    t.seen.insert(request.method + " " + t.url);
    return ok();
  }

  // Used for the first URL and for each redirect target. The scope must accept the URL, and our
  // parser and libcurl's must agree on the host.
  bool allowed(const std::string& url) const {
    if (!options.scope.allows(url)) return false;
    std::optional<ParsedUrl> parsed = parse_https_url(url);
    return parsed && curl_agrees(url, *parsed);
  }

  // Sets up and adds the easy handle for the current hop.
  Result<void> launch(Transfer& t) {
    // On a redirect the previous hop's handle is still here. It must leave the multi handle before
    // it is freed, and be freed before the header list it points at.
    if (t.easy != nullptr) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.header_list != nullptr) {
      curl_slist_free_all(t.header_list);
      t.header_list = nullptr;
    }
    // The callbacks append to these fields, so leftovers from the redirect would mix with the next
    // answer. The set_cookie flag is kept on purpose, as it covers all hops.
    t.status = 0;
    t.status_text.clear();
    t.headers.clear();
    t.body.clear();
    t.final_response = false;
    t.failure.clear();
    t.error_text[0] = '\0';

    std::string proxy;
    if (options.proxy_for) {
      try {
        // Asked again for each hop, because a redirect may lead to a host that needs a different
        // proxy.
        proxy = options.proxy_for(t.url);
      } catch (...) {
        return make_error("proxy lookup failed for " + t.url);
      }
    }

    CURL* easy = curl_easy_init();
    if (easy == nullptr) return make_error("request failed: out of memory");
    // Stored at once, so that the Transfer frees the handle on any later failure.
    t.easy = easy;
    const HttpRequest& request = t.request;
    // Lets turn get from a finished handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Redirects go through follow, which checks the target and drops credentials; libcurl
    // following them by itself would skip both.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // This sets the lowest accepted version, so newer TLS versions can still be negotiated.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    // Keeps a proxy's answer to CONNECT away from on_header, which would take it for a response
    // from the server.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Keeps libcurl from using signals for timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Stops early when the announced size is already too large; on_body enforces the cap on the
    // bytes that really arrive.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
    // Together with the next option: a transfer slower than 1 byte per second for the whole
    // stall_timeout is aborted. There is no limit on the total time, so a long but steady download
    // can finish.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error_text);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

    const std::string& method = request.method;
    if (method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      // Methods that carry a body always say how long it is, an empty one included.
      if (method == "POST" || method == "PUT" || method == "PATCH" || !request.body.empty()) {
        // The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // libcurl keeps this pointer without copying, so request.body must not change while the
        // hop runs.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      }
      // Setting POSTFIELDS turns the request into a POST, so every other method has to put its own
      // name back.
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    auto add = [&](const std::string& line) { t.header_list = curl_slist_append(t.header_list, line.c_str()); };
    for (const auto& [name, value] : request.headers) {
      // libcurl removes a header given as "Name:"; "Name;" sends it with an empty value.
      add(value.empty() ? name + ";" : name + ": " + value);
    }
    if (request.cache == CacheMode::NoStore || request.cache == CacheMode::Reload ||
        request.cache == CacheMode::NoCache) {
      if (!has_header_ci(request.headers, "cache-control")) add("Cache-Control: no-cache");
      if (!has_header_ci(request.headers, "pragma")) add("Pragma: no-cache");
    }
    // libcurl would otherwise invent a form content type for a body and wait for "100 Continue".
    if (!has_header_ci(request.headers, "content-type")) add("Content-Type:");
    add("Expect:");
    // libcurl does not copy the list; the Transfer owns it until the next hop or its own end.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.header_list);

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return make_error("request failed: cannot start transfer");
    return ok();
  }

  // libcurl is C: nothing may be thrown through it. A failure here stops the transfer instead.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    try {
      return read_header(*static_cast<Transfer*>(user), data, size * count);
    } catch (...) {
      static_cast<Transfer*>(user)->failure = "request failed: out of memory reading the headers";
      // Returning fewer bytes than were handed over makes libcurl abort; transport_error then
      // reports the stored failure.
      return 0;
    }
  }

  static size_t read_header(Transfer& t, char* data, size_t length) {
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
      // A new response (an interim 1xx one came before, or this is the first).
      t.headers.clear();
      t.status_text.clear();
      t.status = 0;
      size_t space = line.find(' ');
      // "HTTP/1.1 404 Not Found" gives status 404 and text "Not Found"; "HTTP/2 200" has no second
      // blank, so its text stays empty.
      if (space != std::string_view::npos) {
        std::string_view rest = line.substr(space + 1);
        size_t code_end = rest.find(' ');
        std::string code(rest.substr(0, code_end));
        t.status = std::strtol(code.c_str(), nullptr, 10);
        if (code_end != std::string_view::npos) t.status_text = std::string(trim(rest.substr(code_end + 1)));
      }
      return length;
    }
    if (line.empty()) {
      // The blank line ends a header block. Interim 1xx answers and redirects with a Location are
      // not final, so on_start is not called for them.
      if (t.status >= 200 && !(is_redirect_status(t.status) && find_header(t.headers, "location") != nullptr)) {
        t.final_response = true;
        std::optional<uint64_t> content_length;
        const std::string* encoding = find_header(t.headers, "content-encoding");
        // With a content encoding the announced length counts encoded bytes, while the body is
        // delivered decoded, so the length is then left unknown.
        if (const std::string* announced = find_header(t.headers, "content-length");
            announced != nullptr && (encoding == nullptr || ascii_lower(*encoding) == "identity")) {
          char* end = nullptr;
          unsigned long long value = std::strtoull(announced->c_str(), &end, 10);
          if (end != announced->c_str() && *end == '\0') content_length = value;
        }
        // Reserving only up to the cap keeps a huge announced length from causing a huge
        // allocation.
        if (content_length && *content_length <= t.cap) t.body.reserve(static_cast<size_t>(*content_length));
        if (t.request.on_start) {
          try {
            t.request.on_start(content_length);
          } catch (...) {
          }
        }
      }
      return length;
    }
    // A line that starts with a blank or tab continues the previous header, and its text is joined
    // on with one space.
    if ((line.front() == ' ' || line.front() == '\t') && !t.headers.empty()) {
      t.headers.back().second += " " + std::string(trim(line));
      return length;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    std::string name = ascii_lower(trim(line.substr(0, colon)));
    if (name == "set-cookie") t.set_cookie = true;
    // Lower-casing the name here is what lets find_header compare exactly. Repeated headers stay
    // as separate entries in order of arrival.
    t.headers.emplace_back(std::move(name), std::string(trim(line.substr(colon + 1))));
    return length;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t length = size * count;
    // Checked before appending, and on decoded bytes, so a small compressed body cannot grow past
    // the cap. With a cap of 10 and 8 bytes held, 2 more pass and 3 more stop the transfer.
    if (t.body.size() + length > t.cap) {
      t.failure = size_limit_error(t.cap);
      return 0;
    }
    try {
      t.body.append(data, length);
    } catch (...) {
      t.failure = "request failed: out of memory for the body";
      return 0;
    }
    // A redirect's body is collected under the same cap but not reported as progress.
    if (t.final_response && t.request.on_chunk) {
      try {
        // Gets the size of this piece, not the running total.
        t.request.on_chunk(length);
      } catch (...) {
      }
    }
    return length;
  }

  // One hop ended: answer, or follow the redirect after checking where it leads.
  void hop_done(Transfer& t, CURLcode code) {
    // Noted for failed and redirecting hops as well, since their cookies are already in the shared
    // store.
    if (t.set_cookie) jar_dirty = true;
    if (code != CURLE_OK) {
      // finish destroys the Transfer, so t must not be touched afterwards; hence the return.
      finish(t.id, make_error(transport_error(t, code)));
      return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    t.status = status;
    const std::string* location = find_header(t.headers, "location");
    if (!is_redirect_status(status) || location == nullptr) {
      HttpResponse response;
      response.status = status;
      response.status_text = std::move(t.status_text);
      response.url = t.url.substr(0, t.url.find('#'));  // as a browser reports it: without the fragment
      response.headers = std::move(t.headers);
      response.body = std::move(t.body);
      finish(t.id, std::move(response));
      return;
    }
    if (Result<void> followed = follow(t, *location); !followed.ok()) finish(t.id, make_error(followed.error()));
  }

  // Prepares t for the next hop and launches it. The location refers into t.headers, which launch
  // clears, so it must not be read after that call.
  Result<void> follow(Transfer& t, const std::string& location) {
    std::optional<std::string> next = resolve_location(t.url, location);
    if (!next) return make_error("redirect to a malformed location: " + location);
    // Counts before comparing: the 20th redirect is still followed and the 21st is refused.
    if (++t.redirects > kMaxRedirects) {
      return make_error("too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
    }
    if (!allowed(*next)) return make_error("redirect to " + *next + " not allowed");

    HttpRequest& request = t.request;
    // As browsers do: 303 turns everything but HEAD into GET; 301 and 302 turn POST into GET.
    bool to_get = (t.status == 303 && request.method != "HEAD") ||
                  ((t.status == 301 || t.status == 302) && request.method == "POST");
    if (to_get) {
      request.method = "GET";
      request.body.clear();
      // These headers describe the body that was just dropped.
      erase_headers_ci(request.headers, {"content-type", "content-encoding", "content-language", "content-location"});
    }
    // Must run before t.url is replaced, as it compares the old hop with the new one. Only headers
    // set by the caller are removed; libcurl picks the stored cookies by host itself.
    if (origin_of(*next) != origin_of(t.url)) {
      erase_headers_ci(request.headers, {"authorization", "cookie", "proxy-authorization"});
    }
    // Built after the method change, so a POST answered by a 303 to the same URL is no loop: "POST
    // u" and "GET u" differ.
    std::string key = request.method + " " + *next;
    if (!t.seen.insert(key).second) return make_error("redirect loop at " + *next);
    t.url = *next;
    return launch(t);
  }

  std::string transport_error(const Transfer& t, CURLcode code) const {
    // A callback that stops a transfer surfaces only as a generic libcurl error, so the reason it
    // stored comes first.
    if (!t.failure.empty()) return t.failure;
    switch (code) {
      case CURLE_FILESIZE_EXCEEDED:
        return size_limit_error(t.cap);
      case CURLE_OPERATION_TIMEDOUT:
        return "the server stopped answering (timed out): " + std::string(t.error_text);
      case CURLE_PEER_FAILED_VERIFICATION:
        return "the server's TLS certificate is not trusted: " + std::string(t.error_text);
      default:
        break;
    }
    std::string text = "request failed: ";
    text += curl_easy_strerror(code);
    if (t.error_text[0] != '\0') text += std::string(" (") + t.error_text + ")";
    return text;
  }

  // Ends an active transfer: its handle leaves the multi handle and `done` gets the answer.
  void finish(RequestId id, Result<HttpResponse> result) {
    auto it = active.find(id);
    if (it == active.end()) return;
    // Taken out of the map before the callback runs, so a second finish for the same id does
    // nothing. The id is passed by value because callers hand in t.id or the map key, both of
    // which go away here.
    std::unique_ptr<Transfer> transfer = std::move(it->second);
    active.erase(it);
    if (transfer->easy != nullptr) curl_multi_remove_handle(multi, transfer->easy);
    // Saved before answering, so the jar has been written, where possible, by the time the caller
    // hears of the response.
    if (jar_dirty) save_jar();
    answer(*transfer, std::move(result));
  }

  static void answer(Transfer& t, Result<HttpResponse> result) {
    if (!t.done) return;
    // Moved out before the call, so the transfer no longer holds the callback while it runs.
    auto done = std::move(t.done);
    try {
      done(std::move(result));
    } catch (...) {
      // A caller's failure must not take the client's thread down with it.
    }
  }

  // Feeds the saved jar line by line into the shared cookies. A file that is missing or cannot be
  // opened simply yields no lines.
  void load_jar() {
    if (options.cookie_jar.empty()) return;
    std::ifstream in(options.cookie_jar, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      // Lines starting with '#' are comments, except that "#HttpOnly_" marks a real cookie hidden
      // from scripts.
      if (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0) continue;
      curl_easy_setopt(jar_handle, CURLOPT_COOKIELIST, line.c_str());
    }
  }

  // Writes every cookie that libcurl holds. A jar that cannot be written leaves the old one; the
  // cookies stay in memory for this run.
  void save_jar() {
    // Cleared first, so a failed write is not repeated for every answer; the next new cookie or
    // the final drain tries again.
    jar_dirty = false;
    if (options.cookie_jar.empty()) return;
    curl_slist* cookies = nullptr;
    if (curl_easy_getinfo(jar_handle, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return;
    std::string text = "# Netscape HTTP Cookie File\n";
    for (curl_slist* item = cookies; item != nullptr; item = item->next) {
      text += item->data;
      text += '\n';
    }
    curl_slist_free_all(cookies);
    std::error_code ignored;
    std::filesystem::path folder = options.cookie_jar.parent_path();
    // Permissions are narrowed only on a folder created here; one that already exists keeps its
    // own.
    if (!folder.empty() && !std::filesystem::exists(folder, ignored)) {
      std::filesystem::create_directories(folder, ignored);
      ::chmod(folder.c_str(), kJarFolderMode);
    }
    (void)write_file_atomic(options.cookie_jar, text, ReplaceOptions::fresh_with_mode(kJarMode));
  }

  HttpClientOptions options;
  // Other threads may only call curl_multi_wakeup on it, the one multi function libcurl allows
  // during use by another thread.
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;     // the cookies, shared by every transfer
  CURL* jar_handle = nullptr;  // never transfers; reads and fills the shared cookies
  // Atomic because start may be called from several threads at once, and it takes the id before
  // locking the mutex.
  std::atomic<RequestId> next_id{1};

  std::mutex mu;                                   // guards the three fields below
  std::deque<std::unique_ptr<Transfer>> incoming;  // started, not yet seen by the thread
  std::vector<RequestId> cancels;                  // cancellations not yet seen by the thread
  bool stopping = false;

  std::map<RequestId, std::unique_ptr<Transfer>> active;  // the client's thread only
  bool jar_dirty = false;                                 // a cookie arrived since the last save
  std::thread thread;
};

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defaulted here, where Impl is a complete type and can be deleted.
HttpClient::~HttpClient() = default;

HttpClient::RequestId HttpClient::start(HttpRequest request, std::function<void(Result<HttpResponse>)> done) {
  return impl_->start(std::move(request), std::move(done));
}

void HttpClient::cancel(RequestId id) { impl_->cancel(id); }

// Waits for the answer on the calling thread. It must not be called from a callback of the same
// client: that would block the very thread that has to deliver the answer.
Result<HttpResponse> fetch_blocking(HttpClient& client, HttpRequest request) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto answer = std::make_shared<std::promise<Result<HttpResponse>>>();
  std::future<Result<HttpResponse>> future = answer->get_future();
  client.start(std::move(request), [answer](Result<HttpResponse> result) { answer->set_value(std::move(result)); });
  return future.get();
}

}  // namespace platform::net
