#include "companion/toast.h"

namespace toast {

std::atomic<bool> ENABLED{true};

void load_enabled(platform::App&) {}
void show_toast(platform::App&, const std::string&, const std::string&) {}

}  // namespace toast
