/*
 * Runs tables of URLs against lists of https patterns and compares each verdict with the expected
 * one. The first test shares one scope, built on first use, whose patterns cover exact hosts,
 * subdomain wildcards and path forms. The next two build their own scopes, from patterns outside
 * the accepted form and from one that takes any host name. The last test goes below the scope and
 * checks the host, path and query that the URL parser hands back.
 */
#include "platform/plugins/url_scope.h"

#include <gtest/gtest.h>

namespace platform::net {
namespace {

// `why` is printed with the URL when a verdict differs. Every row goes through the same EXPECT
// line, so that text is what tells a failing row from its neighbours.
struct ScopeCase {
  const char* url;
  bool allowed;
  const char* why;
};

// The scope is a function-local static, so the patterns are parsed on the first call and the
// returned reference stays valid for every later row.
const UrlScope& card_scope() {
  static const UrlScope scope({"https://api.scryfall.com/**", "https://*.scryfall.io/**", "https://marrowlight.app/**",
                               "https://static.example.org/cards/*", "https://static.example.org/exact.json"});
  return scope;
}

TEST(UrlScope, MatchesParsedUrlsNotText) {
  const ScopeCase cases[] = {
      {"https://api.scryfall.com/cards/named?exact=Opt", true, "exact host, any path"},
      {"https://api.scryfall.com", true, "no path is the root path"},
      {"https://API.Scryfall.COM/cards", true, "host names ignore case"},
      {"HTTPS://api.scryfall.com/", true, "scheme ignores case"},
      {"https://api.scryfall.com:443/cards", true, "the default port written out"},
      {"https://cards.scryfall.io/large/front/a.jpg", true, "one label below the domain"},
      {"https://a.b.scryfall.io/x", true, "several labels below the domain"},
      {"https://scryfall.io/x", false, "a wildcard never matches the domain itself"},
      {"https://evilscryfall.io/x", false, "a suffix that is not a label boundary"},
      {"https://scryfall.io.evil.test/x", false, "the allowed domain as a prefix"},
      {"https://api.scryfall.com.evil.test/", false, "the allowed host as a prefix"},
      {"http://api.scryfall.com/cards", false, "plain http"},
      {"ftp://api.scryfall.com/cards", false, "another scheme"},
      {"wss://api.scryfall.com/cards", false, "websocket scheme"},
      {"https:/api.scryfall.com/cards", false, "one slash"},
      {"https:api.scryfall.com/cards", false, "no slashes"},
      {"//api.scryfall.com/cards", false, "scheme-relative"},
      {"https://api.scryfall.com:8443/cards", false, "another port"},
      {"https://api.scryfall.com:/cards", false, "an empty port"},
      {"https://api.scryfall.com:0443/cards", false, "the default port padded"},
      {"https://user@api.scryfall.com/", false, "user info"},
      {"https://api.scryfall.com@evil.test/", false, "allowed name as user info"},
      {"https://user:pw@api.scryfall.com/", false, "user and password"},
      {"https://evil.test/?u=https://api.scryfall.com/", false, "allowed URL in the query"},
      {"https://evil.test/#https://api.scryfall.com/", false, "allowed URL in the fragment"},
      {"https://evil.test#@api.scryfall.com/", false, "fragment before an at sign"},
      {"https://evil.test?@api.scryfall.com/", false, "query before an at sign"},
      {"https://evil.test\\@api.scryfall.com/", false, "backslash"},
      {"https://api.scryfall.com./cards", false, "trailing dot"},
      {"https://api..scryfall.com/", false, "empty label"},
      {"https://.api.scryfall.com/", false, "leading dot"},
      {"https://api%2escryfall.com/", false, "percent-encoded host"},
      {"https://xn--pi-7ka.scryfall.io/", false, "punycode label"},
      {"https://ap\xc3\xad.scryfall.io/", false, "non-ASCII host"},
      {"https://-api.scryfall.io/", false, "label starting with a hyphen"},
      {"https://127.0.0.1/", false, "IPv4 literal"},
      {"https://2130706433/", false, "IPv4 as one number"},
      {"https://0x7f.1/", false, "hexadecimal IPv4"},
      {"https://[::1]/", false, "IPv6 literal"},
      {"https://api.scryfall.com/ cards", false, "space in the path"},
      {"https://api.scryfall.com/\tcards", false, "tab in the path"},
      {"https://api.scryfall.com\r\n/cards", false, "CR LF"},
      {"", false, "empty"},
      {"https://", false, "no host"},
      {"https://static.example.org/cards/opt.json", true, "single-segment wildcard"},
      {"https://static.example.org/cards/a/b.json", false, "single-segment wildcard does not cross '/'"},
      {"https://static.example.org/cards/../secret", false, "dot segment"},
      {"https://static.example.org/cards/%2e%2e/secret", false, "encoded dot segment"},
      {"https://static.example.org/cards/.%2E/secret", false, "mixed dot segment"},
      {"https://static.example.org/exact.json", true, "exact path"},
      {"https://static.example.org/exact.json?v=2", true, "exact path with a query"},
      {"https://static.example.org/exact.jsonx", false, "exact path with more"},
      {"https://static.example.org/other", false, "path outside the patterns"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
  for (const auto& c : cases) {
    EXPECT_EQ(card_scope().allows(c.url), c.allowed) << c.why << ": " << c.url;
  }
}

// The scope is still built from such patterns; they add nothing to it instead of making the
// construction fail.
TEST(UrlScope, PatternsOutsideTheFormMatchNothing) {
  const UrlScope scope({"http://plain.test/**", "https://*/nope*/x", "https://127.0.0.1/**", "*", "https://a.test."});
  for (const char* url : {"http://plain.test/", "https://plain.test/", "https://127.0.0.1/", "https://a.test/"}) {
    EXPECT_FALSE(scope.allows(url)) << url;
  }
}

TEST(UrlScope, AnyHostStillRefusesAddressesPortsAndUserInfo) {
  // Here the host is a bare `*`, so no refusal below can come from a host name that is missing
  // from the list.
  const UrlScope scope({"https://*/**"});
  EXPECT_TRUE(scope.allows("https://downloads.example.net/app/v4"));
  for (const char* url :
       {"https://10.0.0.1/", "https://[fe80::1]/", "https://a.test:444/", "https://u@a.test/", "http://a.test/"}) {
    EXPECT_FALSE(scope.allows(url)) << url;
  }
}

TEST(ParseHttpsUrl, SplitsHostPathAndQuery) {
  // The host comes back in lower case and without its port, the query without its question mark,
  // and the fragment appears in none of the three parts.
  auto parsed = parse_https_url("https://Img.Cards.TEST:443/a/b?x=1&y=2#frag");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->host, "img.cards.test");
  EXPECT_EQ(parsed->path, "/a/b");
  EXPECT_EQ(parsed->query, "x=1&y=2");
  // With no slash after the host, the question mark ends it and the path becomes the root.
  auto bare = parse_https_url("https://site.test?q");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->path, "/");
  EXPECT_EQ(bare->query, "q");
}

}  // namespace
}  // namespace platform::net
