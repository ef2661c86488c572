#pragma once
// The automation switch: a launch switch of the framework's own, apart from the program's argument
// handling, that alone lets a WebDriver server attach to the web views.

#include <string>
#include <vector>

namespace platform {

// The switch a WebDriver server (WebKitWebDriver) passes to the browser binary it starts. Only a launch
// that carries it lets a driver attach to the program's web views.
inline constexpr const char* kAutomationArg = "--automation";

// Whether `args` (program path first) carry the automation switch as an argument of its own; the
// program path itself never counts.
bool automation_requested(const std::vector<std::string>& args);

// `args` without the automation switch: what a launch hands on to a running instance or to the process
// that replaces it. The switch belongs to the driver's own launch and grants nothing to another one.
std::vector<std::string> without_automation(const std::vector<std::string>& args);

}  // namespace platform
