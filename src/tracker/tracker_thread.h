#pragma once
// The tracker thread: the only reader of the game's log. At start it stores the paths and loads the
// history, sends the status, reads the previous run's log once, then follows the current log every
// 1.5 s for the life of the process. Without a home directory it ends after its first status.
//
// At the start the log followed is the candidate written most recently (tracker/log_location.h). From
// then on what the program sees decides, never a file time: before every poll the candidates are looked
// at again (tracker/log_candidates.h), and the tracker turns to another one only when that one's log was
// created or changed its length while the log followed gained nothing for a whole poll (the game now
// runs there). A log that is only touched, or written while the log followed is written too, leaves
// the log followed where it is. Before it turns, the log followed is read to its end, its last line
// too. Each log followed keeps its own parser and reading place for the life of the process, so a
// return to it reads on where it was left, inside the match then in play, and a turn clears nothing.
//
// The previous run's log, and what each log held when the program first saw it (at the start, or at
// the look that found it), are the backlog (tracker/log_tailer.h): their matches are recorded without
// the alert or overlay of a match that just ended. Whatever the game writes after that is announced as
// it ends, also in a log the tracker turns to only later.

#include <chrono>
#include <optional>
#include <string>

#include "platform/app.h"
#include "tracker/log_candidates.h"
#include "tracker/log_location.h"
#include "tracker/log_tailer.h"

namespace tracker {

// Time between two polls of the game log.
constexpr auto kPollInterval = std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

// The game log as start() chose it.
struct StartingLog {
  std::optional<std::string> home;  // the home directory; none: no log can be found
  std::optional<std::string> user;  // the user's name, looked for first among a prefix's users
  std::optional<LogCandidates> candidates;  // the candidate logs as first seen; none without a home
  std::optional<LogPaths> chosen;          // the log chosen, when a candidate holds one
  std::optional<LogAtStart> at_start;      // that log held open, with the length of its backlog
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
