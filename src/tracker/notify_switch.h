#pragma once
// The match-end alert switch NOTIFY_MATCH_END and its setting file "notify-match-end".

#include <atomic>

#include "platform/app.h"

namespace tracker {

// Alerts on match end; initially on.
extern std::atomic<bool> NOTIFY_MATCH_END;

// Reads "notify-match-end" once at start-up into NOTIFY_MATCH_END; never fails.
void load_notify_match_end(platform::App& app);

}  // namespace tracker
