#pragma once
// One entry of the command table: its exact name and how it runs. A command answers its reply as JSON
// text ("null" where it gives nothing back), or an error text that rejects the page's call (argument
// rejections included).

#include <functional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/result.h"
#include "shell/command_args.h"

namespace shell {

using CommandFn = std::function<platform::Result<std::string>(platform::App&, const CommandArgs&)>;

struct CommandEntry {
  std::string name;
  CommandFn run;
};

}  // namespace shell
