#include "companion/overlay.h"

#include "companion/settings_file.h"

namespace overlay {

std::atomic<bool> ENABLED{true};
std::atomic<bool> POST_MATCH{true};
std::atomic<bool> COMPANION{false};
std::atomic<bool> CLICK_THROUGH{false};
std::atomic<bool> USER_CLOSED{false};
std::atomic<uint32_t> SHOW_REQUESTS{0};
std::atomic<uint32_t> SHOWS_COMPLETED{0};
std::atomic<uint32_t> BUILD_ERRORS{0};

std::optional<std::filesystem::path> enabled_path(platform::App& app) {
  return companion::data_file(app, "overlay-enabled");
}
std::optional<std::filesystem::path> post_match_path(platform::App& app) {
  return companion::data_file(app, "overlay-post-match");
}
std::optional<std::filesystem::path> mode_path(platform::App& app) {
  return companion::data_file(app, "overlay-window-mode");
}

void load_enabled(platform::App& app) { ENABLED = companion::read_switch(enabled_path(app)); }

void load_post_match(platform::App& app) { POST_MATCH = companion::read_switch(post_match_path(app)); }

void load_window_mode(platform::App& app) {
  auto path = mode_path(app);
  std::optional<std::string> text = path ? companion::read_text_file(*path) : std::nullopt;
  COMPANION = text && companion::mode_text_is_companion(*text);
}

void set_enabled(platform::App& app, bool on) {
  ENABLED = on;
  companion::write_switch(enabled_path(app), on);
  // Switching off also removes an existing overlay window; no window is built yet, so there is
  // nothing to remove until the overlay window itself arrives.
}

void reset_state() {
  ENABLED = true;
  POST_MATCH = true;
  COMPANION = false;
  CLICK_THROUGH = false;
  USER_CLOSED = false;
  SHOW_REQUESTS = 0;
  SHOWS_COMPLETED = 0;
  BUILD_ERRORS = 0;
}

// The overlay window is not built yet: the live match is published to the pages, and the window that
// follows it comes with the companion windows. Until then these leave the desktop untouched.
void follow_live_match(platform::App&, const std::optional<tracker::LiveMatch>&) {}
void prewarm(platform::App&) {}
void teardown(platform::App&) {}

}  // namespace overlay
