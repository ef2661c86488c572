// The companion modules as the program runs them: the program's own start (its context with the built
// pages, commands, tracker and process watcher; "main" hidden) on the real desktop backend, on the
// display in DISPLAY. Run it on a virtual display with a window manager, e.g.
//   xvfb-run -a -s "-screen 0 1440x900x24" sh -c 'openbox & sleep 1; build/bench/desktop/companion_flow_bench'
// - AlertShown: `toast::show_toast` (alert window made from nothing, as every alert is) until the X
//   server reports a top-level window mapped; "payload_ms": until the alert page has painted the alert
//   (its window holds painted pixels, read from the benchmark's own X connection).
// - PrewarmedOverlayShown: with the overlay built hidden, `overlay::follow_live_match` with a match in
//   play until the window is mapped; then hidden again by a match that is no longer live.
// Each runs 20 times; the aggregates give the median.
// - IdleCpu: the process watcher sees the game, so the badge shows and the overlay is built hidden; CPU
//   time of this process and its web and network processes over MLG_BENCH_IDLE_SECONDS (default 60), as
//   "cpu_percent" of one core ("program_percent": this process alone).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "bench_home.h"
#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/toast.h"
#include "desktop_measures.h"
#include "platform/assets/asset_table.h"
#include "platform/gtk/gtk_backend.h"
#include "platform/process_list.h"
#include "shell/config.h"
#include "shell/game_watcher.h"
#include "shell/startup.h"
#include "tracker/records.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPageLoad = std::chrono::seconds(2);  // a prewarmed window has loaded and run its page
constexpr int kRuns = 20;
constexpr int kPaintedEnough = 100;  // pixels: the alert's box with its text, not a stray edge

platform::App* g_app = nullptr;
Display* g_view = nullptr;  // the benchmark's own X connection, watching the root window

// The process list the watcher reads: the game is there exactly while `g_game` is set. No process of
// the machine counts, so another run's game cannot change the figures.
std::atomic<bool> g_game{false};
class BenchProcesses final : public platform::ProcessSource {
 public:
  void list(std::vector<platform::ProcessInfo>& out) override {
    out.clear();
    out.push_back({"bash", std::nullopt});
    if (g_game) out.push_back({"MTGA.exe", std::filesystem::path("/games/MTGA/MTGA.exe")});
  }
};

bool until(const std::function<bool()>& condition) {
  auto deadline = Clock::now() + kPatience;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string title_of(::Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(g_view, w, XInternAtom(g_view, "_NET_WM_NAME", False), 0, 1024, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 8) {
    out.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

// The window titled `title` among the root's children and their children (the window manager's
// frames hold the clients); None when there is none.
::Window find_titled(::Window under, const std::string& title, int depth = 0) {
  ::Window root_return = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = None;
  if (XQueryTree(g_view, under, &root_return, &parent, &children, &count) == 0) return None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    if (title_of(children[i]) == title) found = children[i];
    if (found == None && depth < 2) found = find_titled(children[i], title, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Pixels of the window that are not fully transparent.
int painted_pixels(::Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(g_view, w, &a) == 0 || a.map_state != IsViewable) return 0;
  XImage* image = XGetImage(g_view, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if ((XGetPixel(image, x, y) >> 24) != 0) ++count;
    }
  }
  XDestroyImage(image);
  return count;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Takes the alert down as its hide timer does, and waits until its window is gone.
bool take_alert_down() {
  (void)g_app->post([] { toast::destroy(*g_app); });
  return until([] { return g_app->get_window(toast::kLabel) == nullptr; });
}

void AlertShown(benchmark::State& state) {
  int serial = 0;
  for (auto _ : state) {
    if (!take_alert_down()) {
      state.SkipWithError("the previous alert stays");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its web process has let go
    bench_desktop::drain(g_view);
    const std::string body = "Win vs Rival#" + std::to_string(++serial) + " · 60% this season · Gold 2";
    auto start = Clock::now();
    toast::show_toast(*g_app, "Marrowlight", body);
    bool mapped = bench_desktop::wait_root_event(g_view, MapNotify);
    auto shown = Clock::now();
    ::Window alert = None;
    bool painted = mapped && until([&] {
      if (alert == None) alert = find_titled(DefaultRootWindow(g_view), "Marrowlight — Alert");
      return alert != None && painted_pixels(alert) > kPaintedEnough;
    });
    auto on_page = Clock::now();
    if (!mapped || !painted) {
      state.SkipWithError(mapped ? "the alert page never painted the alert" : "the alert was never mapped");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    state.counters["payload_ms"] = std::chrono::duration<double, std::milli>(on_page - start).count();
  }
  take_alert_down();
}
BENCHMARK(AlertShown)->UseManualTime()->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

tracker::LiveMatch playing(int serial) {
  tracker::LiveMatch live;
  live.match_id = "bench-" + std::to_string(serial);
  live.phase = "playing";
  live.event_id = "Traditional_Ladder";
  live.best_of = 3;
  live.opponent_name = "Rival#12345";
  live.turn = 3;
  return live;
}

void PrewarmedOverlayShown(benchmark::State& state) {
  overlay::prewarm(*g_app);
  if (!g_app->get_window(overlay::kLabel)) {
    state.SkipWithError("the overlay could not be built");
    return;
  }
  std::this_thread::sleep_for(kPageLoad);
  int serial = 0;
  for (auto _ : state) {
    bench_desktop::drain(g_view);
    auto start = Clock::now();
    overlay::follow_live_match(*g_app, playing(++serial));
    bool mapped = bench_desktop::wait_root_event(g_view, MapNotify);
    auto shown = Clock::now();
    if (!mapped) {
      state.SkipWithError("the overlay was never mapped");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    overlay::follow_live_match(*g_app, std::nullopt);
    if (!bench_desktop::wait_root_event(g_view, UnmapNotify)) {
      state.SkipWithError("the overlay was never hidden");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  (void)g_app->post([] { overlay::teardown(*g_app); });
}
BENCHMARK(PrewarmedOverlayShown)->UseManualTime()->Iterations(1)->Repetitions(kRuns)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void IdleCpu(benchmark::State& state) {
  const int seconds = bench_desktop::idle_seconds(60);
  for (auto _ : state) {
    g_game = true;
    bool ready = until([] {
      platform::WindowPtr badge = g_app->get_window(presence::kLabel);
      auto visible = badge ? badge->is_visible() : platform::Result<bool>(false);
      return visible.ok() && visible.value() && g_app->get_window(overlay::kLabel) != nullptr;
    });
    if (!ready) {
      state.SkipWithError("no badge and prewarmed overlay for the game");
      break;
    }
    bench_desktop::measure_idle_cpu(state, seconds);
    g_game = false;
  }
}
BENCHMARK(IdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_view = bench_desktop::open_root_watch();
  if (g_view == nullptr) return 1;
  XSetErrorHandler(ignore_x_errors);
  setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
  setenv("NO_AT_BRIDGE", "1", 0);
  // Without a session bus the program runs without a tray icon and starts no bus of its own.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 0);
  bench_desktop::ScratchHome home;

  arena::set_process_source(std::make_shared<BenchProcesses>());
  platform::Builder builder = shell::make_builder();
  builder.setup = [](platform::App& app) -> platform::Result<void> {
    if (auto r = shell::setup(app); !r) return r;
    g_app = &app;
    return app.spawn([&app] {
      benchmark::RunSpecifiedBenchmarks();
      app.exit(0);
    });
  };
  platform::Result<platform::Context> context = shell::assemble_context(
      [] { return shell::build_context(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount); });
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 1;
  }
  char arg0[] = "marrowlight";
  char hidden[] = "--hidden";
  char* args[] = {arg0, hidden, nullptr};
  auto backend = platform::gtk::make_backend(2, args);
  platform::Result<int> status = backend->run(std::move(builder), std::move(*context));
  benchmark::Shutdown();
  XCloseDisplay(g_view);
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 1;
  }
  return status.value();
}
