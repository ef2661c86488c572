// Page command round trips: a page in a real web view sends 1,000 commands one after another through
// the page bridge and times each from the call to the answer. Reported: p50, p95, the slowest and the
// mean, in ms.
// Run under a display: xvfb-run -a build/bench/desktop/bridge_roundtrip_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_home.h"
#include "platform/assets/asset_table.h"
#include "platform/context.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/runtime.h"

namespace {

// Each iteration starts a complete program instance in a scratch home, and its command handler
// answers the page until the page reports its timings. The report fills variables local to the
// iteration and asks the program to exit, which lets run return. Only then are the times checked,
// sorted and turned into figures.
double percentile(std::vector<double> sorted, double p) {
  // Also keeps size() - 1 below from wrapping for an empty list.
  if (sorted.empty()) return 0;
  // Rounds to the nearest rank of an ascending list: for 1,000 values and p = 0.95, 949.05 + 0.5
  // gives index 949.
  size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

void BM_PageCommandRoundTrips(benchmark::State& state) {
  for (auto _ : state) {
    bench_desktop::ScratchHome home;
    std::vector<double> times;
    double total_ms = 0;
    platform::Builder builder;
    builder.command_handler = [&](platform::App& app, const platform::CommandCall& call)
        -> std::optional<platform::Result<std::string>> {
      // The answer is a constant, so the handler adds little to the round trip.
      if (call.name == "ping") return platform::Result<std::string>(R"({"ok":true})");
      if (call.name != "report") return std::nullopt;
      for (const auto& t : call.args["times"]) times.push_back(t.get<double>());
      total_ms = call.args.value("totalMs", 0.0);
      app.exit(0);
      return platform::Result<std::string>("null");
    };
    platform::WindowConfig main;
    main.label = "main";
    main.url = "roundtrip.html";
    main.title = "round trips";
    main.inner_size = platform::LogicalSize{640, 480};
    platform::Context context;
    context.product_name = "Marrowlight";
    context.version = "3.9.9";
    context.identifier = "com.marrowlight.desktop";
    context.windows = {main};
    context.content_security_policy = "default-src 'self'; script-src 'self'";
    context.assets = platform::kEmbeddedAssets;
    context.asset_count = platform::kEmbeddedAssetCount;
    char arg0[] = "marrowlight";
    char* argv[] = {arg0, nullptr};
    auto backend = platform::gtk::make_backend(1, argv);
    platform::Result<int> ran = backend->run(std::move(builder), std::move(context));
    // An incomplete report counts as a failure, so the figures always rest on 1,000 samples.
    if (!ran.ok() || times.size() != 1000) {
      state.SkipWithError(ran.ok() ? "the page did not report its round trips" : ran.error().c_str());
      return;
    }
    // percentile and back() both need ascending order.
    std::sort(times.begin(), times.end());
    // The iteration time is in seconds, the samples in milliseconds.
    state.SetIterationTime(percentile(times, 0.95) / 1000.0);
    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["max_ms"] = times.back();
    state.counters["mean_ms"] = total_ms / static_cast<double>(times.size());
  }
}
// Manual time makes the 95th percentile the reported time and leaves out program start-up.
BENCHMARK(BM_PageCommandRoundTrips)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
