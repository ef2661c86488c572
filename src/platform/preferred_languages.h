#pragma once
// The user's preferred languages from the Linux locale, as pages see them in `navigator.languages`.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Language tags ("de-AT", "en") from LANGUAGE (colon-separated), then LC_ALL, LC_MESSAGES and LANG, in
// that order, read through `env`. Encodings and modifiers ("de_AT.UTF-8@euro") are dropped, "_" becomes
// "-"; "C", "POSIX" and empty values are skipped, and each tag appears once.
std::vector<std::string> preferred_languages(const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace platform
