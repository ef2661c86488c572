// The language list handed to the web views, from the POSIX locale variables.

#include "platform/preferred_languages.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using Env = std::map<std::string, std::string>;

std::vector<std::string> languages(const Env& env) {
  return platform::preferred_languages([&env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

struct Case {
  const char* what;
  Env env;
  std::vector<std::string> expected;
};

TEST(PreferredLanguages, FollowTheLocaleVariablesInOrder) {
  const Case cases[] = {
      {"nothing set", {}, {}},
      {"LANG alone", {{"LANG", "de_AT.UTF-8"}}, {"de-AT"}},
      {"LANGUAGE list first, then the others",
       {{"LANGUAGE", "nl_NL:de_AT"}, {"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "en_GB.UTF-8"}},
       {"nl-NL", "de-AT", "fr-FR", "it-IT", "en-GB"}},
      {"C and POSIX name no language", {{"LC_ALL", "C"}, {"LC_MESSAGES", "POSIX"}, {"LANG", "C.UTF-8"}}, {}},
      {"empty entries and repeats", {{"LANGUAGE", "::es_MX::es_MX"}, {"LANG", "es_MX.utf8"}}, {"es-MX"}},
      {"a modifier is dropped", {{"LANG", "sr_RS@latin"}}, {"sr-RS"}},
      {"a bare language", {{"LANGUAGE", "pt"}}, {"pt"}},
      {"names that are not locale names", {{"LANGUAGE", "de;rm -rf:<x>:_:ja_JP"}, {"LANG", "ko-KR"}}, {"ja-JP", "ko-KR"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(languages(c.env), c.expected) << c.what;
  }
}

}  // namespace
