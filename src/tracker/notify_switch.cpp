#include "tracker/notify_switch.h"

namespace tracker {

std::atomic<bool> NOTIFY_MATCH_END{true};

void load_notify_match_end(platform::App&) {}

}  // namespace tracker
