#pragma once
// One plugin operation asked for by a page, and how its answer goes back.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace platform::gtk {

struct PageCall {
  std::string label;   // the calling page's window
  uint64_t page = 0;   // the calling page: a new number each time a view loads another page
  std::string plugin;  // "store", "http", ...
  std::string op;      // "get", "fetch", ...
  nlohmann::json args = nlohmann::json::object();
};

// Takes the answer (the JSON value, or the error text that rejects the page's promise). Callable from
// any thread, at most once; exit and restart never call it.
using PluginReply = std::function<void(Result<nlohmann::json>)>;

}  // namespace platform::gtk
