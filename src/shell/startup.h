#pragma once
// The program's start: the application builder (plugins, managed tracker state, the handlers), the
// built-in configuration assembled on its own thread, the framework's event loop, the early start that
// sets the tracker going before any window is built, and the setup step that runs once the window
// "main" exists.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace shell {

// Stack of the thread that assembles the configuration.
inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kHiddenArg = "--hidden";
inline constexpr uint32_t kWindowStateFlags = platform::window_state::kSize |
                                              platform::window_state::kPosition |
                                              platform::window_state::kMaximized |
                                              platform::window_state::kDecorations;  // 23

// Builds the context; may throw (a fatal error while assembling it).
using ContextFactory = std::function<platform::Context()>;

// Runs the program on `backend` and answers the exit status: 101 when assembling the configuration
// failed (after one line on standard error). Panics "unable to create thread with 8MiB stack: {}" when
// the configuration thread cannot start, and "error while running Marrowlight: {}" when the loop cannot
// start; a panic on the event loop (the setup step's "Failed to setup app: {}" among them) comes out of
// here too. `make_context` defaults to the configuration without embedded files.
int run(platform::Backend& backend, ContextFactory make_context = {});

// The builder as `run` hands it to the backend: single instance, opener, HTTP and store plugins in this
// order, a fresh TrackerShared, the command handler, the early start, the setup step and the
// window-event handler.
platform::Builder make_builder();

// Assembles the context on a thread with an 8 MiB stack and waits for it. Answers the context, or the
// error text of a failure inside `make_context`; panics when the thread cannot start.
platform::Result<platform::Context> assemble_context(const ContextFactory& make_context);

// The early start, on the event-loop thread of the running instance before "main" and its web view are
// built: loads the stored switches and starts the tracker thread, so reading the logs never waits for
// the windows. Panics "failed to spawn thread" when the thread cannot start.
void start_tracking(platform::App& app);

// The setup step, on the event-loop thread once "main" exists.
platform::Result<void> setup(platform::App& app);

// Plugin callbacks.
void on_second_launch(platform::App& app, const std::vector<std::string>& args, const std::string& cwd);
void on_open_urls(platform::App& app, const std::vector<std::string>& urls);

}  // namespace shell
