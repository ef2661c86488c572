#pragma once
// The match-end alert switch NOTIFY_MATCH_END and its setting file "notify-match-end".

#include <atomic>
#include <filesystem>
#include <optional>

#include "platform/app.h"

namespace tracker {

// Alerts on match end; initially on.
extern std::atomic<bool> NOTIFY_MATCH_END;

// <application data directory>/notify-match-end; none when that directory cannot be resolved.
std::optional<std::filesystem::path> notify_match_end_path(platform::App& app);

// Reads "notify-match-end" once at start-up into NOTIFY_MATCH_END; never fails.
void load_notify_match_end(platform::App& app);

}  // namespace tracker
