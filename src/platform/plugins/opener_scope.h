#pragma once
// The URL opener's scope: which links may be handed to the user's browser, mail or phone application.

#include <string>
#include <string_view>
#include <vector>

namespace platform::plugins {

// Whether `url` matches one of `patterns` ("mailto:*", "https://*": "*" stands for any text). The
// scheme is compared in lower case; a URL with blanks or control characters, without a scheme, or an
// "http:"/"https:" one without a host never matches.
bool opener_scope_allows(const std::vector<std::string>& patterns, std::string_view url);

}  // namespace platform::plugins
