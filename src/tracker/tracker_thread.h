#pragma once
// The tracker thread: the only reader of the game's log. At start it stores the paths and loads the
// history, sends the status, reads the previous run's log once, then follows the current log every
// 1.5 s for the life of the process. Without a home directory it ends after its first status.
//
// The previous run's log, and the current log up to the length it has when the tracker starts, are
// the backlog (tracker/log_tailer.h): their matches are recorded without the alert or overlay of a
// match that just ended.

#include <chrono>
#include <optional>

#include "platform/app.h"
#include "tracker/log_tailer.h"

namespace tracker {

// Time between two polls of the game log.
constexpr auto kPollInterval = std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

// Looks at the current log, then starts the tracker thread and returns; panics "failed to spawn
// thread" when it cannot start. The look is taken before the thread runs, so text the game appends once
// the program's windows are up is never taken for backlog. TrackerShared must be registered with
// `app`, which must outlive the thread.
void start(platform::App& app);

// The thread body. Returns only when there is no home directory. A poll that fails for any reason is
// reported on standard error and the next poll runs as usual: nothing in a log stops the tracker.
// `log_at_start` is the current log as start() found it, held open (none when there was no log file).
void run_loop(platform::App& app, std::optional<LogAtStart> log_at_start);

}  // namespace tracker
