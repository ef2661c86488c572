/*
 * Runs HttpClient against the Lab's local servers and checks both ends of an exchange: the Result
 * the client hands back, and the request as a server received it, read from the JSON that /echo
 * answers or from the Lab's request log. A typical test builds a URL with redirect_to and token,
 * sends it through fetch_blocking and compares. The allow list kScope governs first URLs and
 * redirect targets alike, so one scope drives both the successful and the refused cases. The Lab
 * is one shared object, so log searches are narrowed by the running test's token.
 */
#include "platform/plugins/http_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "net/net_lab.h"
#include "platform/plugins/minisign.h"

namespace platform::net {
namespace {

using net_test::Lab;

const std::vector<std::string> kScope = {"https://site.test/**",      "https://*.img.cards.test/**",
                                         "https://api.cards.test/**", "https://mirror.test/**",
                                         "https://untrusted.test/**", "https://h2.site.test/**"};
const std::string kUserAgent = "Marrowlight/3.9.9 (https://site.test; local companion)";

// Percent-encodes all but letters, digits and - _ . ~ so that a whole URL fits in one query
// parameter and its & and = are not taken for those of the outer URL. A slash, 0x2F, becomes %2F.
// The loop variable must be unsigned: a negative char is not a valid argument for isalnum and
// would give a negative index into kHex.
std::string encode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The target is encoded once for each level of nesting, so a colon in the innermost URL of a
// two-step chain reads %3A in the middle URL and %253A in the outer one. Text that a caller
// appends to the result, such as &t=, belongs to the redirecting URL and not to the target.
std::string redirect_to(const std::string& from, const std::string& to, int code = 302) {
  return from + "/redirect?code=" + std::to_string(code) + "&to=" + encode(to);
}

// A token unique to the running test, put in URLs so the request log can be searched for it.
std::string token() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Only letters, digits and dashes remain, which encode leaves alone, so the token can be found
  // in the log even inside an encoded redirect target.
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return name;
}

// Finds a header in an /echo answer whatever its case; lower_name must already be in lower case,
// as only the echoed name is folded. A missing header and one sent empty both return an empty
// string, and count tells them apart. With duplicates the last value is returned and count gives
// their number.
std::string header_of(const nlohmann::json& echo, const std::string& lower_name, int* count = nullptr) {
  std::string value;
  int seen = 0;
  for (const auto& pair : echo["headers"]) {
    std::string name = pair[0].get<std::string>();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == lower_name) {
      value = pair[1].get<std::string>();
      ++seen;
    }
  }
  if (count != nullptr) *count = seen;
  return value;
}

class HttpClientTest : public testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so a Lab that did not start
  // shows up with its own error rather than as a row of failed requests.
  void SetUp() override { ASSERT_TRUE(Lab::get().error().empty()) << Lab::get().error(); }

  HttpClientOptions options() {
    HttpClientOptions opts{.scope = UrlScope(kScope)};
    // This is 1048576 bytes. The tests count on 300000 bytes fitting under it and 2000000 bytes
    // exceeding it.
    opts.max_body_bytes = 1u << 20;
    // Generous, so a busy machine's slow loopback server is not taken for a stalled one; the stall
    // test sets its own.
    opts.stall_timeout = std::chrono::seconds(15);
    return opts;
  }

  static Result<HttpResponse> get(HttpClient& client, const std::string& url) {
    HttpRequest request;
    request.url = url;
    return fetch_blocking(client, std::move(request));
  }

  // ASSERT macros cannot be used in a function that returns a value, so a failed request is
  // recorded with EXPECT and answered with an empty object. Execution goes on in the caller, which
  // has to assert on the response itself if it wants to stop.
  static nlohmann::json echo_of(const Result<HttpResponse>& response) {
    EXPECT_TRUE(response.ok()) << response.error();
    if (!response.ok()) return nlohmann::json::object();
    return nlohmann::json::parse(response->body);
  }
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBinaryBodyAsGiven) {
  HttpClient client(options());
  std::string binary;
  // All 256 byte values include NUL, CR and LF, so a body handled as a C string or as text would
  // come back short or altered.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  struct MethodCase {
    const char* method;
    const char* sent_as;
    std::string body;
  };
  // The lower-case post must leave in upper case, and PROPFIND shows that a method beyond the
  // common ones is passed on.
  const MethodCase cases[] = {
      {"POST", "POST", binary}, {"post", "POST", "x"},      {"PUT", "PUT", binary}, {"PATCH", "PATCH", "{}"},
      {"DELETE", "DELETE", ""}, {"OPTIONS", "OPTIONS", ""}, {"GET", "GET", ""},     {"PROPFIND", "PROPFIND", ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.url = "https://api.cards.test/echo?t=" + token();
    request.headers = {{"User-Agent", kUserAgent}, {"Accept", "application/json"}, {"X-Empty", ""}};
    request.body = c.body;
    Result<HttpResponse> response = fetch_blocking(client, std::move(request));
    nlohmann::json echo = echo_of(response);
    ASSERT_TRUE(response.ok()) << c.method;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->status_text, "OK");
    EXPECT_EQ(echo["method"], c.sent_as);
    // The body comes back as Base64 because a JSON string cannot carry arbitrary bytes; the
    // minisign helper serves here only as a Base64 decoder.
    Result<std::string> body = minisign::decode_base64(echo["body"].get<std::string>());
    ASSERT_TRUE(body.ok());
    EXPECT_EQ(*body, c.body) << c.method;
    // The count catches a second User-Agent sent beside the given one, which the value alone could
    // hide, since header_of keeps just the last match.
    int agents = 0;
    EXPECT_EQ(header_of(echo, "user-agent", &agents), kUserAgent);
    EXPECT_EQ(agents, 1);
    int empties = 0;
    header_of(echo, "x-empty", &empties);
    EXPECT_EQ(empties, 1) << "a header with an empty value is still sent";
    EXPECT_EQ(header_of(echo, "expect"), "");
    EXPECT_EQ(header_of(echo, "content-type"), "") << "no content type is invented for " << c.method;
  }
}

TEST_F(HttpClientTest, AnswersStatusHeadersAndBinaryBody) {
  HttpClient client(options());
  Result<HttpResponse> bytes = get(client, "https://a.img.cards.test/bytes?n=300000&t=" + token());
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  ASSERT_EQ(bytes->body.size(), 300000u);
  for (size_t i = 0; i < bytes->body.size(); ++i) {
    // The pattern repeats every 251 bytes, which does not divide the usual buffer sizes. A lost or
    // doubled block of 4096 bytes would shift it by 4096 % 251 = 80 and fail at the next byte,
    // where a period of 256 would go unnoticed.
    ASSERT_EQ(static_cast<unsigned char>(bytes->body[i]), i % 251) << "byte " << i;
  }
  // The name is compared without folding its case, so this also requires response header names to
  // be handed out in lower case.
  bool has_type = false;
  for (const auto& [name, value] : bytes->headers)
    has_type = has_type || (name == "content-type" && value == "application/octet-stream");
  EXPECT_TRUE(has_type);

  Result<HttpResponse> fragment = get(client, "https://site.test/bytes?n=3#section");
  ASSERT_TRUE(fragment.ok()) << fragment.error();
  EXPECT_EQ(fragment->url, "https://site.test/bytes?n=3") << "the fragment is not part of the answer's URL";

  // A 4xx status is still a successful Result, so callers have to read status to notice it.
  Result<HttpResponse> teapot = get(client, "https://site.test/status?code=418&text=I%27m%20a%20teapot");
  ASSERT_TRUE(teapot.ok()) << teapot.error();
  EXPECT_EQ(teapot->status, 418);
  EXPECT_EQ(teapot->status_text, "I'm a teapot");
  EXPECT_EQ(teapot->body, "status body");

  // With GET this URL would give 5000 bytes. A HEAD answer carries none, and the client must
  // finish without waiting for them.
  HttpRequest head;
  head.method = "HEAD";
  head.url = "https://site.test/bytes?n=5000";
  Result<HttpResponse> headed = fetch_blocking(client, std::move(head));
  ASSERT_TRUE(headed.ok()) << headed.error();
  EXPECT_EQ(headed->status, 200);
  EXPECT_EQ(headed->body, "");
}

TEST_F(HttpClientTest, SpeaksHttp2WhereTheServerDoes) {
  HttpClient client(options());
  const std::string t = token();
  HttpRequest request;
  request.method = "POST";
  // Code 307 keeps method and body, so the POST has to be sent a second time, to the relative
  // target on the same host.
  request.url = redirect_to("https://h2.site.test", "/echo?t=" + t, 307) + "&t=" + t;
  request.headers = {{"User-Agent", kUserAgent}, {"Content-Type", "application/octet-stream"}};
  // The length is given because the text starts with NUL, where the plain constructor would stop.
  // The blank after \xff is needed too: a b directly behind it would be read as another hex digit
  // of the escape.
  request.body = std::string("\0\x01\xff binary", 10);
  // Passed without std::move, since request.body is compared with the echo further down.
  Result<HttpResponse> response = fetch_blocking(client, request);
  nlohmann::json echo = echo_of(response);
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(echo["version"], "2.0");
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->status_text, "") << "HTTP/2 has no reason phrase";
  EXPECT_EQ(response->url, "https://h2.site.test/echo?t=" + t);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(minisign::decode_base64(echo["body"].get<std::string>()).value(), request.body);
  EXPECT_EQ(header_of(echo, "user-agent"), kUserAgent);
  bool typed = false;
  for (const auto& [name, value] : response->headers)
    typed = typed || (name == "content-type" && value == "application/json");
  EXPECT_TRUE(typed);

  Result<HttpResponse> capped = get(client, "https://h2.site.test/bytes?n=2000000&chunked=1");
  ASSERT_FALSE(capped.ok());
  EXPECT_NE(capped.error().find("larger than the limit"), std::string::npos) << capped.error();
}

TEST_F(HttpClientTest, FollowsAllowedRedirectsAcrossServersToTheFinalUrl) {
  HttpClient client(options());
  const std::string t = token();
  // The chain is built from the inside out and travelled from the outside in: site.test answers
  // 301 to mirror.test, which answers 307 to a.img.cards.test. Each of the three URLs carries the
  // token, so the log search finds one entry per hop, in order.
  const std::string final_url = "https://a.img.cards.test/echo?t=" + t;
  const std::string chain =
      redirect_to("https://site.test", redirect_to("https://mirror.test", final_url, 307) + "&t=" + t, 301) + "&t=" + t;
  Result<HttpResponse> response = get(client, chain);
  nlohmann::json echo = echo_of(response);
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->url, final_url);
  EXPECT_EQ(echo["host"], "a.img.cards.test");

  std::vector<nlohmann::json> seen = Lab::get().requests(t);
  ASSERT_EQ(seen.size(), 3u);
  // The hosts are split over two servers, so the chain leaves the first one for the second and
  // comes back.
  EXPECT_EQ(seen[0]["server"], "first");
  EXPECT_EQ(seen[0]["host"], "site.test");
  EXPECT_EQ(seen[1]["server"], "second");
  EXPECT_EQ(seen[1]["host"], "mirror.test");
  EXPECT_EQ(seen[2]["server"], "first");

  // Relative Locations resolve against the hop that sent them.
  Result<HttpResponse> relative = get(client, redirect_to("https://mirror.test", "/echo?rel=" + t) + "&t=" + t);
  ASSERT_TRUE(relative.ok()) << relative.error();
  EXPECT_EQ(relative->url, "https://mirror.test/echo?rel=" + t);

  // Twenty redirects are the most that are followed: n counts down by hop and the twentieth
  // reaches n=0, which answers with the body. The test of long chains below checks n=21, the first
  // value that fails.
  Result<HttpResponse> twenty = get(client, "https://site.test/chain?n=20&t=" + t);
  ASSERT_TRUE(twenty.ok()) << twenty.error();
  EXPECT_EQ(twenty->body, "end");
}

TEST_F(HttpClientTest, RefusedHopsAreNeverRequested) {
  HttpClient client(options());
  struct HopCase {
    std::string location;
    const char* error;
  };
  const std::string t = token();
  // The hops differ from an allowed URL in host, subdomain, scheme, port or user part, or carry an
  // allowed URL only in their query. The one starting with // takes its scheme from the
  // redirecting URL and still names a foreign host. The wildcard in *.img.cards.test needs a label
  // in front, so the bare name is refused. The last two cannot be read as a target and get a
  // different error.
  const HopCase cases[] = {
      {"https://elsewhere.test/echo?hop=" + t + "-1", "not allowed"},
      {"https://www.site.test/echo?hop=" + t + "-2", "not allowed"},
      {"http://site.test/echo?hop=" + t + "-3", "not allowed"},
      {"https://site.test:8443/echo?hop=" + t + "-4", "not allowed"},
      {"https://127.0.0.2/echo?hop=" + t + "-5", "not allowed"},
      {"https://user@site.test/echo?hop=" + t + "-6", "not allowed"},
      {"https://elsewhere.test/?u=https://site.test/&hop=" + t + "-7", "not allowed"},
      {"//elsewhere.test/echo?hop=" + t + "-8", "not allowed"},
      {"https://img.cards.test/echo?hop=" + t + "-9", "not allowed"},
      {"https://[oops/echo?hop=" + t + "-10", "malformed"},
      {"", "malformed"},
  };
  for (const auto& c : cases) {
    Result<HttpResponse> response = get(client, redirect_to("https://site.test", c.location) + "&t=" + t);
    ASSERT_FALSE(response.ok()) << c.location;
    EXPECT_NE(response.error().find(c.error), std::string::npos) << c.location << ": " << response.error();
  }
  // Inside the redirecting URL the target is encoded and reads hop%3D, so a search for hop=
  // matches only a hop that was really requested.
  EXPECT_TRUE(Lab::get().requests("hop=" + t).empty()) << "a refused hop reached a server";
  // This guards the check above: had the first URLs been refused, no hop would have been logged
  // either and the test would prove nothing.
  EXPECT_EQ(Lab::get().requests("t=" + t).size(), std::size(cases)) << "each redirecting URL was asked once";
}

TEST_F(HttpClientTest, LoopsAndLongChainsFailClearly) {
  HttpClient client(options());
  const std::string t = token();
  Result<HttpResponse> self = get(client, "https://site.test/self?t=" + t);
  ASSERT_FALSE(self.ok());
  EXPECT_NE(self.error().find("redirect loop"), std::string::npos) << self.error();

  // Here the repeated URL comes back only after a detour over another host, so comparing a target
  // with just the URL before it would not find the loop.
  Result<HttpResponse> pingpong = get(client, "https://site.test/pingpong?to=mirror.test&back=site.test&t=" + t);
  ASSERT_FALSE(pingpong.ok());
  EXPECT_NE(pingpong.error().find("redirect loop"), std::string::npos) << pingpong.error();

  // Starting at n=21, twenty redirects lead to n=1. The next one, to n=0, is over the limit and
  // must fail before it is sent.
  Result<HttpResponse> too_many = get(client, "https://site.test/chain?n=21&t=" + t);
  ASSERT_FALSE(too_many.ok());
  EXPECT_NE(too_many.error().find("too many redirects"), std::string::npos) << too_many.error();
  EXPECT_TRUE(Lab::get().requests("chain?n=0&t=" + t).empty()) << "the 21st hop was not requested";

  Result<HttpResponse> no_location = get(client, "https://site.test/redirect?code=302&t=" + t);
  ASSERT_TRUE(no_location.ok()) << "a redirect without Location is the answer: " << no_location.error();
  EXPECT_EQ(no_location->status, 302);
}

TEST_F(HttpClientTest, RedirectsChangeMethodAsBrowsersDo) {
  HttpClient client(options());
  struct MethodCase {
    int code;
    const char* method;
    const char* after;
    bool body_kept;
  };
  // Codes 301 and 302 turn only POST into GET, so PUT survives a 302, while 303 turns PUT into GET
  // as well. Codes 307 and 308 keep method and body.
  const MethodCase cases[] = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "POST", "GET", false}, {303, "PUT", "GET", false},
      {307, "POST", "POST", true}, {308, "PUT", "PUT", true},   {302, "PUT", "PUT", true},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.url = redirect_to("https://site.test", "/echo?t=" + token(), c.code);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{\"deck\":1}";
    nlohmann::json echo = echo_of(fetch_blocking(client, std::move(request)));
    EXPECT_EQ(echo["method"], c.after) << c.code << " " << c.method;
    // The expected text is the Base64 form of the JSON body set above. When the body is dropped
    // its Content-Type has to go with it, or the GET would describe a body it does not have.
    EXPECT_EQ(echo["body"], c.body_kept ? "eyJkZWNrIjoxfQ==" : "") << c.code << " " << c.method;
    EXPECT_EQ(header_of(echo, "content-type"), c.body_kept ? "application/json" : "") << c.code << " " << c.method;
  }
}

TEST_F(HttpClientTest, CredentialsStayWithTheirOrigin) {
  HttpClient client(options());
  // Returns the echo of the last hop, so the checks see the headers as they were after all
  // redirects.
  auto send = [&](const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.headers = {{"Authorization", "Bearer secret"}, {"Cookie", "session=secret"}, {"X-Deck", "kept"}};
    return echo_of(fetch_blocking(client, std::move(request)));
  };
  nlohmann::json same = send(redirect_to("https://site.test", "/echo?t=" + token()));
  EXPECT_EQ(header_of(same, "authorization"), "Bearer secret");
  EXPECT_EQ(header_of(same, "cookie"), "session=secret");

  // Away and back again: once dropped, they stay dropped.
  nlohmann::json away =
      send(redirect_to("https://site.test", redirect_to("https://mirror.test", "https://site.test/echo?t=" + token())));
  // The last hop is site.test again, the origin the credentials were meant for. Deciding by
  // comparing only the first and last host would wrongly send them; a single hop to mirror.test
  // has to be enough to drop them for good.
  EXPECT_EQ(header_of(away, "authorization"), "");
  EXPECT_EQ(header_of(away, "cookie"), "");
  EXPECT_EQ(header_of(away, "x-deck"), "kept");
}

TEST_F(HttpClientTest, UnsafeRequestsAreRefusedWithNothingSent) {
  HttpClient client(options());
  struct RefusalCase {
    const char* what;
    HttpRequest request;
    const char* error;
  };
  const std::string t = token();
  // Every URL made here carries the token, so one log search at the end covers all cases. The
  // defaults are acceptable in themselves, which leaves the odd header, method or URL as the only
  // ground for refusal.
  auto request = [&](const std::string& method, std::vector<std::pair<std::string, std::string>> headers,
                     std::string url = "") {
    HttpRequest r;
    r.method = method;
    r.url = url.empty() ? "https://site.test/echo?t=" + t : url;
    r.headers = std::move(headers);
    return r;
  };
  // Names and methods are matched whatever their case, as content-length and trace show. A value
  // with CR LF would end its header line and start another, here a second Host. The NUL case needs
  // an explicit length, or the string would end after the a.
  std::vector<RefusalCase> cases = {
      {"Host", request("GET", {{"Host", "elsewhere.test"}}), "header not allowed: Host"},
      {"Content-Length", request("POST", {{"content-length", "5"}}), "header not allowed"},
      {"Transfer-Encoding", request("POST", {{"Transfer-Encoding", "chunked"}}), "header not allowed"},
      {"Connection", request("GET", {{"Connection", "close"}}), "header not allowed"},
      {"CR LF in a value", request("GET", {{"X-A", "a\r\nHost: elsewhere.test"}}), "CR, LF or NUL"},
      {"LF in a value", request("GET", {{"X-A", "a\nb"}}), "CR, LF or NUL"},
      {"NUL in a value", request("GET", {{"X-A", std::string("a\0b", 3)}}), "CR, LF or NUL"},
      {"blank in a name", request("GET", {{"X A", "1"}}), "header name not allowed"},
      {"colon in a name", request("GET", {{"X:A", "1"}}), "header name not allowed"},
      {"empty name", request("GET", {{"", "1"}}), "header name not allowed"},
      {"CONNECT", request("CONNECT", {}), "method not allowed"},
      {"TRACE", request("trace", {}), "method not allowed"},
      {"TRACK", request("TRACK", {}), "method not allowed"},
      {"method with a blank", request("GET /x", {}), "method not allowed"},
      {"outside the scope", request("GET", {}, "https://elsewhere.test/echo?t=" + t), "URL not allowed"},
      {"IP literal", request("GET", {}, "https://127.0.0.1/echo?t=" + t), "URL not allowed"},
      {"plain http", request("GET", {}, "http://site.test/echo?t=" + t), "URL not allowed"},
      {"only if cached", request("GET", {}), "no cached response"},
  };
  // This changes the "only if cached" entry and so must come before the push_back below, which
  // makes another entry the last.
  cases.back().request.cache = CacheMode::OnlyIfCached;
  HttpRequest get_with_body = request("GET", {});
  get_with_body.body = "x";
  cases.push_back({"GET with a body", get_with_body, "cannot have a body"});
  for (auto& c : cases) {
    Result<HttpResponse> response = fetch_blocking(client, c.request);
    ASSERT_FALSE(response.ok()) << c.what;
    EXPECT_NE(response.error().find(c.error), std::string::npos) << c.what << ": " << response.error();
  }
  EXPECT_TRUE(Lab::get().requests(t).empty()) << "a refused request reached a server";
}

TEST_F(HttpClientTest, CacheModesAskForFreshAnswers) {
  HttpClient client(options());
  struct CacheCase {
    CacheMode mode;
    bool no_cache;
  };
  // OnlyIfCached is absent because it sends no request that could be echoed; the refusal test
  // above covers it.
  const CacheCase cases[] = {{CacheMode::Default, false},
                             {CacheMode::NoStore, true},
                             {CacheMode::Reload, true},
                             {CacheMode::NoCache, true},
                             {CacheMode::ForceCache, false}};
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = "https://site.test/echo?t=" + token();
    request.cache = c.mode;
    nlohmann::json echo = echo_of(fetch_blocking(client, std::move(request)));
    EXPECT_EQ(header_of(echo, "cache-control"), c.no_cache ? "no-cache" : "") << static_cast<int>(c.mode);
    EXPECT_EQ(header_of(echo, "pragma"), c.no_cache ? "no-cache" : "") << static_cast<int>(c.mode);
  }
}

TEST_F(HttpClientTest, BodiesOverTheLimitFailClearly) {
  HttpClientOptions opts = options();  // 1 MiB
  // The server compresses its 64 MiB before it answers: on a busy machine that takes more than the
  // one-second stall time-out the other tests use.
  opts.stall_timeout = std::chrono::seconds(30);
  HttpClient client(std::move(opts));
  // The gzip case is small on the wire, about 64 KiB, and passes the limit only once unpacked, so
  // the limit has to count decoded bytes as they are produced. The other two check an announced
  // length and a running count.
  const char* const too_big[] = {
      "https://site.test/bytes?n=2000000",            // announced length over the limit
      "https://site.test/bytes?n=2000000&chunked=1",  // no length: counted as it arrives
      "https://site.test/gzip?n=67108864",            // 64 MiB of zeros in about 64 KiB
  };
  for (const char* url : too_big) {
    Result<HttpResponse> response = get(client, url);
    ASSERT_FALSE(response.ok()) << url;
    EXPECT_NE(response.error().find("larger than the limit of 1048576 bytes"), std::string::npos)
        << url << ": " << response.error();
  }
  // The same client has just broken off three transfers, so this also shows that it goes on
  // working afterwards.
  Result<HttpResponse> small = get(client, "https://site.test/gzip?n=1000");
  ASSERT_TRUE(small.ok()) << small.error();
  EXPECT_EQ(small->body, std::string(1000, '\0')) << "gzip bodies arrive decoded";
  Result<HttpResponse> edge = get(client, "https://site.test/bytes?n=1048576&chunked=1");
  ASSERT_TRUE(edge.ok()) << "exactly the limit is accepted: " << edge.error();

  HttpRequest own_limit;
  own_limit.url = "https://site.test/bytes?n=2000000";
  // The request's limit of 4194304 bytes takes the place of the client's 1048576, so the 2000000
  // bytes that failed above now pass.
  own_limit.max_body_bytes = 4u << 20;
  ASSERT_TRUE(fetch_blocking(client, std::move(own_limit)).ok()) << "a request may raise its own limit";
}

TEST_F(HttpClientTest, StalledServerFails) {
  HttpClientOptions opts = options();
  opts.stall_timeout = std::chrono::seconds(1);
  HttpClient client(std::move(opts));
  Result<HttpResponse> response = get(client, "https://site.test/stall?t=" + token());
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("stopped answering"), std::string::npos) << response.error();
}

TEST_F(HttpClientTest, CancelAnswersOnceWithCancelled) {
  HttpClientOptions opts = options();
  // Long enough that the stall time-out does not end the hanging request before the cancellation
  // does.
  opts.stall_timeout = std::chrono::seconds(60);
  // Held by pointer so that the client can be destroyed in the middle of the test, while the
  // promises its callbacks refer to still exist.
  auto client = std::make_unique<HttpClient>(std::move(opts));
  const std::string t = token();
  std::promise<Result<HttpResponse>> answered;
  std::atomic<int> calls{0};
  HttpRequest hang;
  hang.url = "https://site.test/hang?t=" + t;
  HttpClient::RequestId id = client->start(hang, [&](Result<HttpResponse> result) {
    // A promise throws when it is set twice, so only the first call sets it; further calls are
    // merely counted and show up in the final check.
    if (calls.fetch_add(1) == 0) answered.set_value(std::move(result));
  });
  // Cancel only once the server holds the request, so the cancellation meets a live transfer.
  while (Lab::get().requests(t).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  client->cancel(id);
  Result<HttpResponse> result = answered.get_future().get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "request cancelled");
  client->cancel(id);  // already answered: ignored

  // Destroying the client answers what is still open.
  std::promise<Result<HttpResponse>> dropped;
  // The suffix lets the log search below tell this request from the first one, whose URL contains
  // the same token.
  hang.url = "https://site.test/hang?t=" + t + "-2";
  client->start(hang, [&](Result<HttpResponse> r) { dropped.set_value(std::move(r)); });
  while (Lab::get().requests(t + "-2").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  client.reset();
  Result<HttpResponse> at_exit = dropped.get_future().get();
  ASSERT_FALSE(at_exit.ok());
  EXPECT_EQ(at_exit.error(), "request cancelled");
  // Checked only now that the late cancel and the client's destruction are over, since either
  // might have answered the first request again.
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(HttpClientTest, UntrustedCertificateIsRefused) {
  HttpClient client(options());
  // The host is within kScope, so the failure has to come from the TLS handshake and not from the
  // URL check.
  Result<HttpResponse> response = get(client, "https://untrusted.test/echo?t=" + token());
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("certificate"), std::string::npos) << response.error();
  EXPECT_TRUE(Lab::get().requests(token()).empty()) << "nothing was sent over the unverified connection";
}

TEST_F(HttpClientTest, CookieJarIsPrivateAndSurvivesTheClient) {
  // The test does not create the data folder itself; the client has to, which is why its mode is
  // checked as well as the file's.
  std::filesystem::path jar = Lab::get().make_folder("jar") / "data" / "cookies.txt";
  {
    // The inner block destroys the first client before the jar is examined and before a second
    // client opens it, so the cookie can only travel through the file.
    HttpClientOptions opts = options();
    opts.cookie_jar = jar;
    HttpClient client(std::move(opts));
    Result<HttpResponse> set = get(client, "https://site.test/cookie?v=deck42");
    ASSERT_TRUE(set.ok()) << set.error();
  }
  // The struct keyword is required, because stat is also the name of the function. The mask 0777
  // below strips the file type and leaves the permission bits.
  struct stat info {};
  ASSERT_EQ(::stat(jar.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(jar.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  HttpClientOptions opts = options();
  opts.cookie_jar = jar;
  HttpClient client(std::move(opts));
  nlohmann::json echo = echo_of(get(client, "https://site.test/echo?t=" + token()));
  EXPECT_EQ(header_of(echo, "cookie"), "sid=deck42");
  nlohmann::json other = echo_of(get(client, "https://mirror.test/echo?t=" + token()));
  EXPECT_EQ(header_of(other, "cookie"), "") << "cookies stay with their host";
}

TEST_F(HttpClientTest, ProxyIsAskedForEveryHop) {
  HttpClientOptions opts = options();
  // The list and its mutex are shared with the callback, which may run on another thread than the
  // test, so both sides lock before touching the list.
  auto asked = std::make_shared<std::vector<std::string>>();
  auto mu = std::make_shared<std::mutex>();
  opts.proxy_for = [asked, mu](const std::string& url) {
    std::lock_guard<std::mutex> lock(*mu);
    asked->push_back(url);
    return std::string();
  };
  HttpClient client(std::move(opts));
  const std::string final_url = "https://mirror.test/echo?t=" + token();
  const std::string first = redirect_to("https://site.test", final_url);
  ASSERT_TRUE(get(client, first).ok());
  std::lock_guard<std::mutex> lock(*mu);
  // Exact equality requires one question per hop, in order and with the full URL. Asking only for
  // the first URL would miss a proxy rule that applies to the redirect target.
  EXPECT_EQ(*asked, (std::vector<std::string>{first, final_url}));
}

}  // namespace
}  // namespace platform::net
