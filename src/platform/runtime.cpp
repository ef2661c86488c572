/*
 * Formats the rejection text for an unknown command, inserting its name unchanged.
 */
#include "platform/runtime.h"

namespace platform {

std::string command_not_found(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace platform
