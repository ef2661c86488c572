#pragma once
// The program's launch arguments as links and restarts see them.

#include <string>
#include <string_view>
#include <vector>

namespace platform::plugins {

// Whether `arg` is a link of `scheme` ("mlg"): it starts with the scheme and ":", the scheme compared
// ignoring ASCII case.
bool is_scheme_link(std::string_view arg, std::string_view scheme);

// `link` with its scheme (everything before the first ":") in ASCII lower case.
std::string with_lower_scheme(std::string_view link);

// The links of `schemes` among `args` after the program path, in order, each with a lower-case scheme.
std::vector<std::string> launch_links(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

// The arguments a restart starts the program with: `args` after the program path, without links of
// `schemes` (a restart must not open them twice; leading blanks are skipped) and without "--hidden",
// then "--hidden" exactly when `main_hidden`.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args,
                                           const std::vector<std::string>& schemes, bool main_hidden);

}  // namespace platform::plugins
