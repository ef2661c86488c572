// The program's entry: the desktop backend, the shell's start, and the last word on a fatal error.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/assets/asset_table.h"
#include "platform/diagnostics.h"
#include "platform/gtk/gtk_backend.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/startup.h"

namespace {

// Ends the process without running static destructors. Program threads (the tracker reading a large log,
// the process watcher, timers) are detached and may be in the middle of their work: destroying the
// objects they use under them (the clock, the diagnostic sink, the parser's tables) aborts the process.
// Nothing is destroyed, so no thread can touch destroyed state; the files they write are crash-safe
// (appends never follow a torn line, rewrites go through a synced temporary file and a rename), and the
// event loop has already closed the windows and saved their state.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  // Asked on a terminal: answered before the desktop, the single-instance check or anything of the
  // program starts, so neither a first launch nor one beside a running copy does anything else.
  const std::vector<std::string> args(argv, argv + argc);
  switch (shell::terminal_answer(args)) {
    case shell::TerminalAnswer::kHelp:
      std::fputs(shell::usage_text(shell::usage_places()).c_str(), stdout);
      end_process(0);
    case shell::TerminalAnswer::kVersion:
      std::fputs(shell::version_text().c_str(), stdout);
      end_process(0);
    case shell::TerminalAnswer::kNone:
      break;
  }
  try {
    // Never destroyed, for the same reason: program threads keep using the backend until the process ends.
    platform::Backend& backend = *platform::gtk::make_backend(argc, argv).release();
    end_process(shell::run(backend, [] {
      return shell::build_context(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount);
    }));
  } catch (const platform::Panic& p) {
    platform::diag(std::string("thread 'main' panicked: ") + p.what());
    end_process(101);
  } catch (const std::exception& e) {
    // Anything else escaping the loop is as fatal as a broken invariant.
    platform::diag(std::string("thread 'main' panicked: ") + e.what());
    end_process(101);
  }
}
