// The program's entry: the desktop backend, the shell's start, and the last word on a fatal error.

#include "platform/assets/asset_table.h"
#include "platform/diagnostics.h"
#include "platform/gtk/gtk_backend.h"
#include "shell/config.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  try {
    auto backend = platform::gtk::make_backend(argc, argv);
    return shell::run(*backend, [] {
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
