// The program's entry: the desktop backend, the shell's start, and the last word on a fatal error.

#include "platform/assets/asset_table.h"
#include "platform/diagnostics.h"
#include "platform/gtk/gtk_backend.h"
#include "shell/config.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  try {
    // Never destroyed: program threads are detached and keep using the backend and the state it holds
    // until the process ends. Destroying it under them held up the exit behind a sleeping timer and
    // then crashed when the timer woke.
    platform::Backend& backend = *platform::gtk::make_backend(argc, argv).release();
    return shell::run(backend, [] {
      return shell::build_context(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount);
    });
  } catch (const platform::Panic& p) {
    platform::diag(std::string("thread 'main' panicked: ") + p.what());
    return 101;
  } catch (const std::exception& e) {
    // Anything else escaping the loop is as fatal as a broken invariant.
    platform::diag(std::string("thread 'main' panicked: ") + e.what());
    return 101;
  }
}
