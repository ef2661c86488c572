/*
 * Filters links by their scheme; handle_argv ends in handle_url, so both entry points share one
 * window call and one event.
 */
#include "shell/deeplink.h"

#include <nlohmann/json.hpp>

#include "platform/diagnostics.h"
#include "platform/unicode_text.h"
#include "shell/main_window.h"

namespace deeplink {
namespace {

bool has_prefix(std::string_view text) {
  const std::string lower = platform::ascii_lower(text.substr(0, 6));
  return lower.size() >= 6 && lower == kPrefix;
}

}  // namespace

void handle_url(platform::App& app, const std::string& url) {
  if (url.empty() || !has_prefix(url)) return;
  shell::show_main_window(app);
  const std::string payload =
      nlohmann::json(url).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto sent = app.emit(kEvent, payload);
  if (!sent.ok()) platform::diag("[deeplink] emit failed: " + sent.error());
}

void handle_argv(platform::App& app, const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (has_prefix(platform::trim_start(arg))) {
      handle_url(app, std::string(platform::trim(arg)));
      return;
    }
  }
}

}  // namespace deeplink
