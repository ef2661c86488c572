#pragma once
// One entry of the program's command table: its exact name and how it runs. A command answers its reply as JSON
// text ("null" where it gives nothing back), or an error text that rejects the page's call (argument
// rejections included).

#include <functional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/command_args.h"
#include "platform/result.h"

namespace platform {

using CommandFn = std::function<Result<std::string>(App&, const CommandArgs&)>;

struct CommandEntry {
  std::string name;
  CommandFn run;
};

}  // namespace platform
