#pragma once
// Publishing the live match and the tracker status to the windows: "tracker:live" and "tracker:status".
// The tracker lock is held only while values are compared, stored or copied; events leave after it is
// released, in the order the state changed.

#include <optional>
#include <string>

#include "platform/app.h"
#include "tracker/records.h"

namespace tracker {

// Sends the current status ("tracker:status").
void emit_status(platform::App& app);

// Stores `live` (none clears it) and, when it differs from the stored one, sends "tracker:live" and
// hands it to the overlay. Never called on the event-loop thread.
void publish_live(platform::App& app, const std::optional<LiveMatch>& live);

// Clears the ended live match of `match_id` after 12 s (overlay post-match summary on) or 2.8 s, unless
// a newer live match replaced it. One timer thread serves every recorded match.
void schedule_clear_ended(platform::App& app, const std::string& match_id);

}  // namespace tracker
