#pragma once
// The user's preferred languages as the POSIX environment states them, written as language tags for the
// web views (so a page's language list follows the desktop's).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The languages of LANGUAGE (a colon-separated list), then LC_ALL, LC_MESSAGES and LANG, in that order:
// each locale name "ll_CC.codeset@modifier" becomes the tag "ll-CC"; "C", "POSIX", empty names and
// names that are not made of letters, digits, "_" and "-" are skipped; a repeated tag counts once.
std::vector<std::string> preferred_languages(const EnvLookup& env);

// `preferred_languages` of the process environment.
std::vector<std::string> preferred_languages_from_environment();

}  // namespace platform
