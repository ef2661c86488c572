#include "tracker/notify_switch.h"

#include <fstream>
#include <sstream>
#include <string>

#include "platform/unicode_text.h"

namespace tracker {

std::atomic<bool> NOTIFY_MATCH_END{true};

namespace {

constexpr const char* kFileName = "notify-match-end";

bool ascii_iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The switch stays on unless the file says "0" or "false" (any letter case), blanks around ignored.
bool notify_text_means_on(const std::string& text) {
  const std::string word(platform::trim(text));
  return !(word == "0" || ascii_iequals(word, "false"));
}

}  // namespace

std::optional<std::filesystem::path> notify_match_end_path(platform::App& app) {
  auto dir = app.app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / kFileName;
}

void load_notify_match_end(platform::App& app) {
  bool on = true;
  if (auto path = notify_match_end_path(app)) {
    std::ifstream in(*path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      if (!in.bad()) on = notify_text_means_on(text.str());
    }
  }
  NOTIFY_MATCH_END.store(on);
}

}  // namespace tracker
