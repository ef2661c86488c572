#include "companion/overlay.h"

namespace overlay {

std::atomic<bool> ENABLED{true};
std::atomic<bool> POST_MATCH{true};
std::atomic<bool> COMPANION{false};
std::atomic<bool> CLICK_THROUGH{false};
std::atomic<bool> USER_CLOSED{false};
std::atomic<uint32_t> SHOW_REQUESTS{0};
std::atomic<uint32_t> SHOWS_COMPLETED{0};
std::atomic<uint32_t> BUILD_ERRORS{0};

void load_enabled(platform::App&) {}
void load_post_match(platform::App&) {}
void load_window_mode(platform::App&) {}
void set_enabled(platform::App&, bool on) { ENABLED = on; }
void follow_live_match(platform::App&, const std::optional<tracker::LiveMatch>&) {}
void prewarm(platform::App&) {}
void teardown(platform::App&) {}

}  // namespace overlay
