// Launch to shell drawn: from the start of a desktop run (display opened, web context made, window and
// web view created) to the main window's shell having rendered and run its mount steps, which it shows
// by asking for the overlay switch. Each iteration is a first launch with a fresh home.
// Run under a display: xvfb-run -a build/bench/desktop/page_launch_bench

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_home.h"
#include "platform/assets/asset_table.h"
#include "platform/context.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

platform::Context main_window_context() {
  platform::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Marrowlight";
  main.inner_size = platform::LogicalSize{1280, 860};
  platform::Context c;
  c.product_name = "Marrowlight";
  c.version = "3.9.9";
  c.identifier = "com.marrowlight.desktop";
  c.windows = {main};
  c.content_security_policy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";
  c.assets = platform::kEmbeddedAssets;
  c.asset_count = platform::kEmbeddedAssetCount;
  return c;
}

void BM_LaunchToShellDrawn(benchmark::State& state) {
  for (auto _ : state) {
    bench_desktop::ScratchHome home;
    Clock::time_point drawn{};
    platform::Builder builder;
    builder.command_handler = [&](platform::App& app, const platform::CommandCall& call)
        -> std::optional<platform::Result<std::string>> {
      if (call.name == "overlay_is_enabled" && call.window_label == "main") {
        drawn = Clock::now();
        app.exit(0);
        return platform::Result<std::string>("true");
      }
      return std::nullopt;
    };
    char arg0[] = "marrowlight";
    char* argv[] = {arg0, nullptr};
    Clock::time_point start = Clock::now();
    auto backend = platform::gtk::make_backend(1, argv);
    platform::Result<int> ran = backend->run(std::move(builder), main_window_context());
    if (!ran.ok() || drawn == Clock::time_point{}) {
      state.SkipWithError(ran.ok() ? "the shell never mounted" : ran.error().c_str());
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
  }
}
BENCHMARK(BM_LaunchToShellDrawn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
