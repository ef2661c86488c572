#pragma once
// What the desktop benchmarks measure with, outside the program: the X server's word that a top-level
// window was mapped, unmapped or destroyed (read on the benchmark's own connection, which selected
// SubstructureNotify on the root window), and the CPU time of this process and its web and network
// processes while the windows sit idle.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace bench_desktop {

// How long a window may take to be mapped or unmapped before the run counts as failed.
inline constexpr auto kEventPatience = std::chrono::seconds(10);

// The benchmark's own connection to the display in DISPLAY, told of every top-level window mapped,
// unmapped or destroyed; null (after saying why on stderr) without a display.
inline Display* open_root_watch() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "no DISPLAY: run under xvfb-run -a\n");
    return nullptr;
  }
  Display* view = XOpenDisplay(display);
  if (view == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", display);
    return nullptr;
  }
  XSelectInput(view, DefaultRootWindow(view), SubstructureNotifyMask);
  return view;
}

// Drops the root window's pending events, so the next wait sees only what follows.
inline void drain(Display* view) {
  XSync(view, False);
  while (XPending(view) > 0) {
    XEvent e;
    XNextEvent(view, &e);
  }
}

// Waits for the next root-window event of `type` (MapNotify, UnmapNotify, DestroyNotify); whether one came
// within kEventPatience. Looks again every millisecond.
inline bool wait_root_event(Display* view, int type) {
  auto deadline = std::chrono::steady_clock::now() + kEventPatience;
  int fd = ConnectionNumber(view);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(view) > 0) {
      XEvent e;
      XNextEvent(view, &e);
      if (e.type == type) return true;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 1000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  return false;
}

// CPU ticks (user + system) of `pid`, or 0 when it is gone.
inline long long ticks_of(int pid) {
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

inline int parent_of(int pid) {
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
inline std::set<int> family() {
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

inline long long family_ticks(const std::set<int>& pids) {
  long long total = 0;
  for (int pid : pids) total += ticks_of(pid);
  return total;
}

// The seconds an idle measure lasts: MLG_BENCH_IDLE_SECONDS, else `fallback`.
inline int idle_seconds(int fallback) {
  const char* env = std::getenv("MLG_BENCH_IDLE_SECONDS");
  return env != nullptr && *env != '\0' ? std::atoi(env) : fallback;
}

// Leaves the windows alone for `seconds` after giving the web processes time to start and the pages to
// load and paint, and reports the CPU time used meanwhile as a share of one core: "cpu_percent" (this
// process and every process below it), "program_percent" (this process alone), "processes".
inline void measure_idle_cpu(benchmark::State& state, int seconds) {
  std::this_thread::sleep_for(std::chrono::seconds(6));
  std::set<int> pids = family();
  long long before = family_ticks(pids);
  long long self_before = ticks_of(getpid());
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  long long after = family_ticks(pids);
  long long self_after = ticks_of(getpid());
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  state.SetIterationTime(elapsed);
  state.counters["cpu_percent"] = 100.0 * static_cast<double>(after - before) / tick / elapsed;
  state.counters["program_percent"] = 100.0 * static_cast<double>(self_after - self_before) / tick / elapsed;
  state.counters["processes"] = static_cast<double>(pids.size());
}

}  // namespace bench_desktop
