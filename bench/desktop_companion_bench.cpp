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

#include "platform/assets/asset_table.h"
#include "platform/context.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/runtime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPageLoad = std::chrono::milliseconds(400);  // a prewarmed window has loaded its page
constexpr auto kMapPatience = std::chrono::seconds(10);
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

// Drops the root window's pending events.
void drain() {
  XSync(g_view, False);
  while (XPending(g_view) > 0) {
    XEvent e;
    XNextEvent(g_view, &e);
  }
}

// Waits for the next top-level window to be mapped; whether one was.
bool wait_mapped() {
  auto deadline = Clock::now() + kMapPatience;
  int fd = ConnectionNumber(g_view);
  while (Clock::now() < deadline) {
    while (XPending(g_view) > 0) {
      XEvent e;
      XNextEvent(g_view, &e);
      if (e.type == MapNotify) return true;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 2000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  return false;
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
    drain();
    auto start = Clock::now();
    (void)w->show();
    bool mapped = wait_mapped();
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
    drain();
    auto start = Clock::now();
    platform::WindowPtr w = create("fresh-" + std::to_string(++g_serial), state);
    if (!w) break;
    (void)w->show();
    bool mapped = wait_mapped();
    auto end = Clock::now();
    if (!mapped) state.SkipWithError("the window was never mapped");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    (void)w->destroy();
  }
}
BENCHMARK(CreateAndShow)->UseManualTime()->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// CPU ticks (user + system) of `pid`, or 0 when it is gone.
long long ticks_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long long utime = 0;
  long long stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

int parent_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string process_state;
  int parent = 0;
  fields >> process_state >> parent;
  return parent;
}

// This process and every process below it (the web and network processes).
std::set<int> family() {
  std::set<int> out{getpid()};
  bool grew = true;
  while (grew) {
    grew = false;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) break;
    while (dirent* entry = readdir(proc)) {
      int pid = std::atoi(entry->d_name);
      if (pid <= 0 || out.count(pid) != 0) continue;
      if (out.count(parent_of(pid)) != 0) {
        out.insert(pid);
        grew = true;
      }
    }
    closedir(proc);
  }
  return out;
}

long long family_ticks(const std::set<int>& pids) {
  long long total = 0;
  for (int pid : pids) total += ticks_of(pid);
  return total;
}

void IdleCpu(benchmark::State& state) {
  const char* env = std::getenv("MLG_BENCH_IDLE_SECONDS");
  int seconds = env != nullptr && *env != '\0' ? std::atoi(env) : 10;
  for (auto _ : state) {
    platform::WindowPtr a = create("idle-a", state);
    platform::WindowPtr b = create("idle-b", state);
    if (!a || !b) break;
    (void)a->show();
    (void)b->show();
    std::this_thread::sleep_for(std::chrono::seconds(6));  // web processes started, pages loaded and painted
    std::set<int> pids = family();
    long long before = family_ticks(pids);
    long long self_before = ticks_of(getpid());
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long long after = family_ticks(pids);
    long long self_after = ticks_of(getpid());
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double cpu_seconds = static_cast<double>(after - before) / tick;
    state.SetIterationTime(elapsed);
    state.counters["cpu_percent"] = 100.0 * cpu_seconds / elapsed;
    state.counters["program_percent"] = 100.0 * static_cast<double>(self_after - self_before) / tick / elapsed;
    state.counters["processes"] = static_cast<double>(pids.size());
    (void)a->destroy();
    (void)b->destroy();
  }
}
BENCHMARK(IdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "no DISPLAY: run under xvfb-run -a\n");
    return 1;
  }
  g_view = XOpenDisplay(display);
  if (g_view == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", display);
    return 1;
  }
  XSelectInput(g_view, DefaultRootWindow(g_view), SubstructureNotifyMask);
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
