#pragma once
// The tracker thread: the only reader of the game's log.

#include "platform/app.h"

namespace tracker {

// Starts the tracker thread and returns at once; panics "failed to spawn thread" when it cannot start.
void start(platform::App& app);

}  // namespace tracker
