// Companion windows on the real desktop backend, on the display in DISPLAY (a virtual one: run it under
// `xvfb-run -a`, with a window manager started on it for figures closer to a desktop):
// - ShowPrewarmed: a hidden transparent companion window whose page has loaded is shown; the time until
//   the X server reports a top-level window mapped.
// - CreateAndShow: the same from nothing: created hidden, then shown, until mapped.
// Each runs 20 times; the aggregates give the median.
// - IdleCpu: two such windows shown and left alone; CPU time of this process and of its web processes
//   over MLG_BENCH_IDLE_SECONDS (default 10), as "cpu_percent" of one core ("program_percent": this
//   process alone). MLG_BENCH_OPAQUE=1 makes the windows opaque, for comparison.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "desktop/desktop_measures.h"
#include "platform/assets/asset_table.h"
#include "platform/context.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPageLoad = std::chrono::milliseconds(400);  // a prewarmed window has loaded its page
constexpr int kRuns = 20;

platform::App* g_app = nullptr;
Display* g_view = nullptr;  // the benchmark's own X connection, watching the root window
int g_serial = 0;

platform::WindowConfig companion(const std::string& label) {
  platform::WindowConfig w;
  w.label = label;
  w.url = "index.html#/toast";
  w.title = label;
  w.inner_size = platform::LogicalSize{344, 104};
  w.position = platform::LogicalPosition{1080, 16};
  w.resizable = false;
  w.visible = false;
  w.decorations = false;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.focused = false;
  w.webview_focused = false;
  w.transparent = std::getenv("MLG_BENCH_OPAQUE") == nullptr;
  w.type_hint = platform::WindowType::Notification;
  w.accept_focus = false;
  return w;
}

platform::WindowPtr create(const std::string& label, benchmark::State& state) {
  platform::Result<platform::WindowPtr> w = g_app->create_window(companion(label));
  if (!w) state.SkipWithError(w.error().c_str());
  return w ? w.value() : nullptr;
}

void ShowPrewarmed(benchmark::State& state) {
  for (auto _ : state) {
    platform::WindowPtr w = create("prewarmed-" + std::to_string(++g_serial), state);
    if (!w) break;
    std::this_thread::sleep_for(kPageLoad);
    bench_desktop::drain(g_view);
    auto start = Clock::now();
    (void)w->show();
    bool mapped = bench_desktop::wait_root_event(g_view, MapNotify);
    auto end = Clock::now();
    if (!mapped) state.SkipWithError("the window was never mapped");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    (void)w->destroy();
  }
}
BENCHMARK(ShowPrewarmed)->UseManualTime()->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void CreateAndShow(benchmark::State& state) {
  for (auto _ : state) {
    bench_desktop::drain(g_view);
    auto start = Clock::now();
    platform::WindowPtr w = create("fresh-" + std::to_string(++g_serial), state);
    if (!w) break;
    (void)w->show();
    bool mapped = bench_desktop::wait_root_event(g_view, MapNotify);
    auto end = Clock::now();
    if (!mapped) state.SkipWithError("the window was never mapped");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    (void)w->destroy();
  }
}
BENCHMARK(CreateAndShow)->UseManualTime()->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void IdleCpu(benchmark::State& state) {
  const int seconds = bench_desktop::idle_seconds(10);
  for (auto _ : state) {
    platform::WindowPtr a = create("idle-a", state);
    platform::WindowPtr b = create("idle-b", state);
    if (!a || !b) break;
    (void)a->show();
    (void)b->show();
    bench_desktop::measure_idle_cpu(state, seconds);
    (void)a->destroy();
    (void)b->destroy();
  }
}
BENCHMARK(IdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_view = bench_desktop::open_root_watch();
  if (g_view == nullptr) return 1;
  setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);

  platform::Context context;
  context.product_name = "Marrowlight";
  context.version = "0.0.0";
  context.identifier = "com.marrowlight.desktop.bench";
  context.content_security_policy = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";
  context.assets = platform::kEmbeddedAssets;
  context.asset_count = platform::kEmbeddedAssetCount;

  platform::Builder builder;
  builder.setup = [](platform::App& app) -> platform::Result<void> {
    g_app = &app;
    return app.spawn([&app] {
      benchmark::RunSpecifiedBenchmarks();
      app.exit(0);
    });
  };
  char arg0[] = "marrowlight-bench";
  char* args[] = {arg0, nullptr};
  auto backend = platform::gtk::make_backend(1, args);
  platform::Result<int> status = backend->run(std::move(builder), std::move(context));
  benchmark::Shutdown();
  XCloseDisplay(g_view);
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  return status.value();
}
