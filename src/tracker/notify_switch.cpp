#include "tracker/notify_switch.h"

#include "companion/settings_file.h"

namespace tracker {

std::atomic<bool> NOTIFY_MATCH_END{true};

std::optional<std::filesystem::path> notify_match_end_path(platform::App& app) {
  return companion::data_file(app, "notify-match-end");
}

void load_notify_match_end(platform::App& app) {
  // Read by the same rules as every stored switch: on unless it says "0" or "false".
  NOTIFY_MATCH_END.store(companion::read_switch(notify_match_end_path(app)));
}

}  // namespace tracker
