// What looking at the candidate game logs costs before every poll, with 0, 10, 200 and 2,000 Bottles
// bottles beside a Proton prefix that holds the game's log and a ~/.wine prefix without the game. Each
// bottle is a Wine prefix as Bottles makes it: drive_c/users/<user> and drive_c/users/Public, each with
// AppData/LocalLow, and no game. Nothing changes between two looks: the program at rest.
//
// Reported, per look (the CPU column is this thread's time, which is the tracker thread's cost):
//   BM_FullSearch/<bottles>: the whole search (newest_log: every folder of users and bottles listed,
//     every candidate's log looked at), which the tracker ran before every poll until now and --help
//     still runs once.
//   BM_WatchLook/<bottles>: the look the tracker runs now (LogCandidates::look), with "queries" metadata
//     queries and "listings" folders listed per look.
//   Both with "core_pct": the share of one core the look takes at one look per 1.5 s poll.
//
// The folders are made under $MLG_BENCH_TMP (else the system's temporary folder) and removed after.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "tracker/log_candidates.h"
#include "tracker/log_location.h"
#include "tracker/tracker_thread.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = "AppData/LocalLow/Wizards Of The Coast/MTGA";
const std::string kUser = "ana";

double thread_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A home folder with `bottles` bottles, made once per count and kept for the whole run.
class BenchHome {
 public:
  static const fs::path& with_bottles(int bottles) {
    static std::map<int, BenchHome> homes;
    auto it = homes.find(bottles);
    if (it == homes.end()) it = homes.emplace(bottles, BenchHome(bottles)).first;
    return it->second.root_;
  }
  BenchHome(BenchHome&& other) noexcept : root_(std::move(other.root_)) { other.root_.clear(); }
  ~BenchHome() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

 private:
  explicit BenchHome(int bottles) {
    const char* base = std::getenv("MLG_BENCH_TMP");
    fs::path tmp = base ? fs::path(base) : fs::temp_directory_path();
    std::string templ = (tmp / "log-watch-XXXXXX").string();
    root_ = ::mkdtemp(templ.data());
    const fs::path proton = root_ / ".local/share/Steam/steamapps/compatdata/2141910/pfx/drive_c/users/steamuser" / kGame;
    fs::create_directories(proton);
    std::ofstream(proton / "Player.log") << "DETAILED LOGS: ENABLED\n";
    fs::create_directories(root_ / ".wine/drive_c/users" / kUser / "AppData/LocalLow");
    for (int b = 0; b < bottles; ++b) {
      const fs::path users = root_ / ".local/share/bottles/bottles" / ("bottle-" + std::to_string(b)) / "drive_c/users";
      fs::create_directories(users / kUser / "AppData/LocalLow");
      fs::create_directories(users / "Public" / "AppData/LocalLow");
    }
  }
  fs::path root_;
};

void report_core_share(benchmark::State& state, double cpu_seconds) {
  const double per_look = cpu_seconds / static_cast<double>(state.iterations());
  const double poll_seconds = std::chrono::duration<double>(tracker::kPollInterval).count();
  state.counters["core_pct"] = 100.0 * per_look / poll_seconds;
}

void BM_FullSearch(benchmark::State& state) {
  const fs::path& home = BenchHome::with_bottles(static_cast<int>(state.range(0)));
  const double before = thread_cpu_seconds();
  for (auto _ : state) benchmark::DoNotOptimize(tracker::newest_log(home, kUser));
  report_core_share(state, thread_cpu_seconds() - before);
}

void BM_WatchLook(benchmark::State& state) {
  const fs::path& home = BenchHome::with_bottles(static_cast<int>(state.range(0)));
  tracker::LogCandidates watch(home, kUser);
  watch.look();  // the look after the first listing lists once more
  const double before = thread_cpu_seconds();
  for (auto _ : state) watch.look();
  report_core_share(state, thread_cpu_seconds() - before);
  state.counters["queries"] = static_cast<double>(watch.last_look_queries());
  state.counters["listings"] = static_cast<double>(watch.last_look_listings());
}

BENCHMARK(BM_FullSearch)->Arg(0)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchLook)->Arg(0)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
