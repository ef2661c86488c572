/*
 * Finds and strips the switch by whole-string comparison, so `--automation=1` neither counts nor
 * is removed.
 */
#include "platform/automation_switch.h"

namespace platform {

bool automation_requested(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == kAutomationArg) return true;
  }
  return false;
}

std::vector<std::string> without_automation(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // Index 0 stays even if it equals the switch; repeated switches all go.
    if (i > 0 && args[i] == kAutomationArg) continue;
    out.push_back(args[i]);
  }
  return out;
}

}  // namespace platform
