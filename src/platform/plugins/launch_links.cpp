/*
 * Sorts the launch arguments into links and the rest: launch_links collects the links, and
 * restart_arguments leaves them out when it builds the arguments for a new start. Both skip
 * element 0, the program path, and share one link test.
 */
#include "platform/plugins/launch_links.h"

#include "platform/unicode_text.h"

namespace platform::plugins {
namespace {

constexpr const char* kHiddenArg = "--hidden";

bool is_any_link(std::string_view arg, const std::vector<std::string>& schemes) {
  for (const std::string& scheme : schemes) {
    if (is_scheme_link(arg, scheme)) return true;
  }
  return false;
}

}  // namespace

bool is_scheme_link(std::string_view arg, std::string_view scheme) {
  // The size check comes before the ":" lookup to keep the index inside `arg`. With the scheme
  // "mlg", "mlg:" passes and a bare "mlg" does not.
  if (scheme.empty() || arg.size() <= scheme.size() || arg[scheme.size()] != ':') return false;
  return ascii_iequals(arg.substr(0, scheme.size()), scheme);
}

std::string with_lower_scheme(std::string_view link) {
  size_t colon = link.find(':');
  if (colon == std::string_view::npos) return std::string(link);
  return ascii_lower(link.substr(0, colon)) + std::string(link.substr(colon));
}

std::vector<std::string> launch_links(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (size_t i = 1; i < args.size(); ++i) {
    if (is_any_link(args[i], schemes)) links.push_back(with_lower_scheme(args[i]));
  }
  return links;
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& args,
                                           const std::vector<std::string>& schemes, bool main_hidden) {
  std::vector<std::string> out;
  for (size_t i = 1; i < args.size(); ++i) {
    // An earlier "--hidden" is dropped here, so the result holds it at most once and `main_hidden`
    // alone decides.
    if (args[i] == kHiddenArg || is_any_link(trim_start(args[i]), schemes)) continue;
    out.push_back(args[i]);
  }
  if (main_hidden) out.push_back(kHiddenArg);
  return out;
}

}  // namespace platform::plugins
