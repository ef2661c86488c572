/*
 * Checks how locale variables become an ordered list of language tags. A map takes the place of
 * the environment through the lookup callback, so the result does not depend on the machine's own
 * settings.
 */
#include "platform/preferred_languages.h"

#include <map>

#include <gtest/gtest.h>

namespace {

using Env = std::map<std::string, std::string>;

std::vector<std::string> languages(const Env& env) {
  return platform::preferred_languages([&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(PreferredLanguages, FollowTheLocaleVariablesInOrder) {
  struct Case {
    Env env;
    std::vector<std::string> expected;
  };
  // In the longest row LANGUAGE leads, then LC_ALL, LC_MESSAGES and LANG; the empty item between
  // the colons is dropped, and LANG's fr-CA is not repeated.
  const Case cases[] = {
      {{}, {}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{{"LANG", "POSIX"}, {"LC_ALL", "C"}}, {}},
      {{{"LANG", "de_AT.UTF-8@euro"}}, {"de-AT"}},
      {{{"LANGUAGE", "fr_CA:fr::en"}, {"LC_ALL", "pt_BR.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "fr_CA.UTF-8"}},
       {"fr-CA", "fr", "en", "pt-BR", "es-ES"}},
      {{{"LC_MESSAGES", "ja_JP.eucJP"}, {"LANG", "en_GB.UTF-8"}}, {"ja-JP", "en-GB"}},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "<script>"}}, {"en-US"}},
  };
  for (const Case& c : cases) EXPECT_EQ(languages(c.env), c.expected);
}

}  // namespace
