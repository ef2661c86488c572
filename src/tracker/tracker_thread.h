#pragma once
// The tracker thread: the only reader of the game's log. At start it stores the paths and loads the
// history, sends the status, reads the previous run's log once, then follows the current log every
// 1.5 s for the life of the process. Without a home directory it ends after its first status.

#include <chrono>

#include "platform/app.h"

namespace tracker {

// Time between two polls of the game log.
constexpr auto kPollInterval = std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

// Starts the tracker thread and returns at once; panics "failed to spawn thread" when it cannot start.
// TrackerShared must be registered with `app`, which must outlive the thread.
void start(platform::App& app);

// The thread body. Returns only when there is no home directory. A poll that fails for any reason is
// reported on standard error and the next poll runs as usual: nothing in a log stops the tracker.
void run_loop(platform::App& app);

}  // namespace tracker
