#include "companion/presence.h"

namespace presence {

std::atomic<bool> ENABLED{true};

void load_enabled(platform::App&) {}
void show(platform::App&) {}
void destroy_menu(platform::App&) {}

}  // namespace presence
