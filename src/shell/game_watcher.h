#pragma once
// The game-process watcher: every 4 s it looks for the MTG Arena client among the processes, keeps
// RUNNING, sends "arena:running" on every change and prepares or removes the companion windows.

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>

#include "platform/app.h"
#include "platform/process_list.h"

namespace arena {

inline constexpr const char* kGameName = "MTGA";
inline constexpr const char* kRunningEvent = "arena:running";
inline constexpr auto kScanInterval = std::chrono::seconds(4);

// The game was seen in the latest scan. Written only by the watcher thread.
extern std::atomic<bool> RUNNING;

// The rule for one name: cut before its last "." and compare with "MTGA", ASCII case ignored.
bool is_game_name(std::string_view name);
// Refreshes `snapshot` and answers whether a process, by its name or its executable's file name, is the
// game.
bool scan(platform::ProcessSnapshot& snapshot);

// The process list the watcher reads; none restores the /proc listing. Set before `start`.
void set_process_source(std::shared_ptr<platform::ProcessSource> source);

// Starts the watcher thread; panics "failed to spawn thread" when it cannot start.
void start(platform::App& app);

}  // namespace arena
