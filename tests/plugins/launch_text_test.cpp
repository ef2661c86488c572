// The small text rules of the plugins: launch links and restart arguments, the opener's scope, Base64
// bodies, and desktop-entry quoting (read back through GIO in the desktop tests).

#include <gtest/gtest.h>

#include "platform/plugins/base64_text.h"
#include "platform/plugins/desktop_entry.h"
#include "platform/plugins/launch_links.h"
#include "platform/plugins/opener_scope.h"

namespace {

using namespace platform::plugins;
using Args = std::vector<std::string>;

TEST(LaunchArgs, LinksAreFoundIgnoringCaseAndGetALowerCaseScheme) {
  const Args args = {"/opt/marrowlight", "--hidden", "MLG://auth?code=X", "mlgx://no", "mlg:/x", "https://mlg.app",
                     " mlg://blank"};
  EXPECT_EQ(launch_links(args, {"mlg"}), (Args{"mlg://auth?code=X", "mlg:/x"}));
  // The program path is never a link, whatever it is called.
  EXPECT_TRUE(launch_links({"mlg://as-program"}, {"mlg"}).empty());
  // The bare scheme is not a link, because the colon has to follow it.
  EXPECT_FALSE(is_scheme_link("mlg", "mlg"));
  EXPECT_TRUE(is_scheme_link("MlG:x", "mlg"));
}

// The program path, links and each "--hidden" are dropped, then one "--hidden" is appended when
// the flag asks for it, so two given with true come back as one. Here a link is dropped even with
// blanks before it, unlike in launch_links, while "--Hidden" stays because the switch is matched
// by exact case.
TEST(LaunchArgs, RestartKeepsTheArgumentsButLinksAndHiddenFollowsMain) {
  struct Case {
    Args args;
    bool hidden;
    Args expected;
  };
  const Case cases[] = {
      {{"/p"}, false, {}},
      {{"/p"}, true, {"--hidden"}},
      {{"/p", "--hidden"}, false, {}},
      {{"/p", "--hidden", "--hidden"}, true, {"--hidden"}},
      {{"/p", "--automation", "mlg://auth?code=1", "  MLG://x", "--Hidden"}, false, {"--automation", "--Hidden"}},
      {{"/p", "a b", "mlgfoo", "%u"}, true, {"a b", "mlgfoo", "%u", "--hidden"}},
  };
  for (const Case& c : cases) EXPECT_EQ(restart_arguments(c.args, {"mlg"}, c.hidden), c.expected);
}

TEST(OpenerScope, WebMailAndPhoneLinksOnly) {
  const std::vector<std::string> scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://marrowlight.app/privacy.html", true},
      {"HTTPS://example.com", true},
      {"http://example.com:8080/x?y#z", true},
      {"mailto:someone@example.com", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"mlg://auth", false},
      {"javascript:alert(1)", false},
      {"https:example.com", false},
      {"https:///etc/passwd", false},
      {"https://", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"", false},
      {"/etc/passwd", false},
      {"ftp://example.com", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opener_scope_allows(scope, c.url), c.allowed) << c.url;
}

TEST(Base64Text, BytesRoundTripAndMalformedTextIsRefused) {
  // Holds each byte value from 0 to 255 once, so zero bytes and bytes above 127 go through the
  // round trip.
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
  }();
  // Lengths 0 to 4 cover each padding case. The explicit length 3 keeps the leading zero byte from
  // ending the string.
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                   std::string("foob"), std::string("\0\xff\n", 3), all}) {
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
  }
  EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  // "Zh==" has the right length and alphabet but is refused because bits beyond its single byte
  // are set; the accepted spelling of "f" is "Zg==". Padding is taken only at the very end, and
  // "-" from the URL alphabet is not accepted.
  for (const char* bad : {"Zm9", "Zm9v=", "Zg=a", "Zm 9", "Zh==", "Zm8-", "=Zm8", "Zm==Zm8="}) {
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
  }
}

TEST(DesktopEntryText, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    Args argv;
    const char* field;
    const char* exec;
  };
  // Two escapings are stacked: quoting puts a backslash before a quote, backtick, dollar or
  // backslash, then the key-file layer doubles each backslash. One backslash in a path thus ends
  // as four, and "$" as two backslashes and "$". A percent sign is doubled, while the field code
  // stays outside the quotes.
  const Case cases[] = {
      {{"/opt/marrowlight", "--hidden"}, "", R"("/opt/marrowlight" "--hidden")"},
      {{"/opt/Marrow light/marrowlight"}, "%u", R"("/opt/Marrow light/marrowlight" %u)"},
      {{"/opt/100%/m"}, "", R"("/opt/100%%/m")"},
      {{"/opt/say \"hi\"/m"}, "", R"("/opt/say \\"hi\\"/m")"},
      {{"/opt/back\\slash/$HOME/`x`"}, "", R"("/opt/back\\\\slash/\\$HOME/\\`x\\`")"},
      {{"/opt/it's/m"}, "", R"("/opt/it's/m")"},
  };
  for (const Case& c : cases) EXPECT_EQ(exec_value(c.argv, c.field), c.exec);
  // A leading blank is written as \s, since a key-file reader would otherwise strip it.
  EXPECT_EQ(key_file_string(" a\tb\nc\\"), "\\sa\\tb\\nc\\\\");
}

}  // namespace
