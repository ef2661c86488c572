#pragma once
// The tracker thread: the only reader of the game's log. At start it stores the paths and loads the
// history, sends the status, reads the previous run's log once, then follows the current log every
// 1.5 s for the life of the process. Without a home directory it ends after its first status.
//
// The log followed is the candidate written most recently (tracker/log_location.h). The candidates are
// looked at again before every poll: a log that turns up where there was none, or one written after
// the log followed (the game now runs in another prefix), is followed from then on.
//
// The previous run's log, and the current log up to the length it has when the tracker starts or
// takes it, are the backlog (tracker/log_tailer.h): their matches are recorded without the alert or
// overlay of a match that just ended.

#include <chrono>
#include <optional>
#include <string>

#include "platform/app.h"
#include "tracker/log_location.h"
#include "tracker/log_tailer.h"

namespace tracker {

// Time between two polls of the game log.
constexpr auto kPollInterval = std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

// The game log as start() chose it.
struct StartingLog {
  std::optional<std::string> home;  // the home directory; none: no log can be found
  std::optional<std::string> user;  // the user's name, looked for first among a prefix's users
  std::optional<FoundLog> found;    // the log chosen, when a candidate holds one
  std::optional<LogAtStart> at_start;  // that log held open, with the length of its backlog
};

// Chooses the current log and looks at it, then starts the tracker thread and returns; panics "failed
// to spawn thread" when it cannot start. The look is taken before the thread runs, so text the game
// appends once the program's windows are up is never taken for backlog. TrackerShared must be
// registered with `app`, which must outlive the thread.
void start(platform::App& app);

// The thread body, following the log start() chose. Returns only when there is no home directory. A
// poll that fails for any reason is reported on standard error and the next poll runs as usual: nothing
// in a log stops the tracker.
void run_loop(platform::App& app, StartingLog log);

}  // namespace tracker
