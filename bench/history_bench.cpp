// The match history at 100,000 matches (about 1 KB a line, as real records with deck lists are): what
// loading it costs, what recording one more match costs, and how long a command waits for the tracker
// lock while the whole history is rewritten. The history file is generated into a temporary folder
// first, one line at a time.
//
// MLG_BENCH_MATCHES sets the number of matches (default 100000).
// Reported:
//   BM_LoadHistory: "load_ms", peak resident memory of the process "peak_rss_MB" (nothing else has been
//     held yet) and what stays resident afterwards "rss_after_MB"; "file_MB".
//   BM_RecordOneMatch: CPU time per recorded match (the benchmark's CPU column, this thread).
//   BM_MatchesAnswer: the tracker_matches answer text, written from the stored history, "answer_ms".
//   BM_CommandWaitDuringRewrite: "rewrite_ms" of a repair rewrite, and the longest time one
//     tracker_status call took meanwhile, "max_command_wait_ms", over "commands" calls.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "tracker/history_load.h"
#include "tracker/history_rewrite.h"
#include "tracker/history_store.h"
#include "tracker/notify_switch.h"
#include "tracker/record_json.h"
#include "tracker/tracker_commands.h"
#include "tracker/tracker_shared.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultMatches = 100'000;

uint64_t wanted_matches() {
  const char* env = std::getenv("MLG_BENCH_MATCHES");
  if (env != nullptr && *env != '\0') return std::strtoull(env, nullptr, 10);
  return kDefaultMatches;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double current_rss_mb() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  uint64_t resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string hex_id(uint64_t n, size_t digits) {
  static const char* kHex = "0123456789abcdef";
  std::string out(digits, '0');
  for (size_t i = 0; i < digits; ++i) {
    out[digits - 1 - i] = kHex[n & 15];
    n = n * 6364136223846793005ULL + 1442695040888963407ULL;
    n ^= n >> 29;
  }
  return out;
}

std::string uuid_like(uint64_t n) {
  std::string h = hex_id(n, 32);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// One match shaped like those the tracker records: a full deck list, sideboard, games and cards seen.
tracker::TrackedMatch make_match(uint64_t i) {
  tracker::TrackedMatch m;
  m.match_id = uuid_like(i);
  m.started_at = 1'740'000'000'000ULL + i * 1'200'000ULL;
  m.ended_at = m.started_at + 900'000ULL;
  m.event_id = i % 3 == 0 ? "Traditional_Ladder" : "Ladder";
  m.best_of = i % 3 == 0 ? 3 : 1;
  m.opponent_name = "Opponent#" + std::to_string(10000 + i % 90000);
  m.opponent_platform = "Windows";
  m.my_team_id = 1;
  m.my_player_name = "Wanderer#54321";
  for (uint8_t g = 0; g < m.best_of; ++g) {
    m.games.push_back(tracker::TrackedGame{1 + static_cast<uint32_t>((i + g) % 2), "ResultReason_Game",
                                           (i + g) % 2 == 0, static_cast<uint32_t>(g % 2), 1 + g % 3});
  }
  m.result = i % 2 == 0 ? "win" : "loss";
  m.result_reason = "ResultReason_Game";
  m.deck_name = "Deck " + std::to_string(i % 40);
  m.deck_id = uuid_like(i % 40 + 1'000'000);
  m.deck_hash = hex_id(i % 40, 16);
  m.my_rank = "Gold " + std::to_string(1 + i % 4);
  std::vector<uint32_t> main;
  for (uint32_t c = 0; c < 60; ++c) main.push_back(87'000 + static_cast<uint32_t>((i % 40) * 97 + c / 4));
  m.deck_main = std::move(main);
  std::vector<uint32_t> side;
  for (uint32_t c = 0; c < 15; ++c) side.push_back(88'000 + c);
  m.deck_side = std::move(side);
  m.season_ordinal = 90;
  std::vector<uint32_t> seen;
  for (uint32_t c = 0; c < 12; ++c) seen.push_back(89'000 + static_cast<uint32_t>((i * 13 + c) % 500));
  std::sort(seen.begin(), seen.end());
  m.opponent_seen = std::move(seen);
  m.opponent_basics = std::vector<std::string>{"Island", "Swamp"};
  return m;
}

// The headless application with the tracker state, and the generated history.
struct Bench {
  platform::headless::HeadlessBackend backend;
  std::shared_ptr<tracker::TrackerShared> shared = std::make_shared<tracker::TrackerShared>();
  std::optional<platform::headless::LoopThread> loop;
  fs::path history;
  uint64_t file_bytes = 0;
  uint64_t next_id = 1'000'000'000;

  Bench() {
    platform::Builder builder;
    builder.manage(shared);
    loop.emplace(backend, [this, builder]() mutable { (void)backend.run(std::move(builder), platform::Context{}); });
    backend.wait_until_ready();
    history = backend.temp_root() / "bench-history" / "tracker-matches.jsonl";
    fs::create_directories(history.parent_path());
    std::ofstream out(history, std::ios::binary);
    const uint64_t n = wanted_matches();
    for (uint64_t i = 0; i < n; ++i) {
      std::string line = *tracker::to_json(make_match(i));
      line.push_back('\n');
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      file_bytes += line.size();
    }
  }
};

Bench& bench() {
  static Bench* b = new Bench();  // lives for the whole run; its threads are the application's
  return *b;
}

void BM_LoadHistory(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(b.shared->lock);
    b.shared->data = tracker::TrackerData{};
    const double before = current_rss_mb();
    auto start = std::chrono::steady_clock::now();
    b.shared->data.matches_path = b.history;
    tracker::load_history(b.shared->data);
    auto took = std::chrono::steady_clock::now() - start;
    state.counters["load_ms"] = std::chrono::duration<double, std::milli>(took).count();
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["rss_after_MB"] = current_rss_mb();
    state.counters["matches"] = static_cast<double>(b.shared->data.matches.size());
    state.counters["file_MB"] = static_cast<double>(b.file_bytes) / (1024.0 * 1024.0);
  }
}
// Once, and first: the peak of the process is the load's peak only before anything else ran.
BENCHMARK(BM_LoadHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecordOneMatch(benchmark::State& state) {
  Bench& b = bench();
  tracker::NOTIFY_MATCH_END = true;  // the alert body goes through the whole history: part of the cost
  for (auto _ : state) {
    tracker::record_matches(b.backend.app(), {make_match(b.next_id++)}, std::string("Gold 1"));
  }
  state.counters["history"] = static_cast<double>(b.shared->data.matches.size());
}
BENCHMARK(BM_RecordOneMatch)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_CommandWaitDuringRewrite(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(b.shared->lock);
      b.shared->data.history_needs_repair = true;  // as after a failed append: the whole file is rewritten
    }
    std::atomic<bool> done{false};
    double rewrite_ms = 0;
    std::thread rewriter([&] {
      auto start = std::chrono::steady_clock::now();
      tracker::reconcile_persistence(b.backend.app());
      rewrite_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      done = true;
    });
    double longest = 0;
    uint64_t commands = 0;
    while (!done) {
      auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(tracker::tracker_status(b.backend.app()));
      longest = std::max(longest,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      ++commands;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rewriter.join();
    state.counters["rewrite_ms"] = rewrite_ms;
    state.counters["max_command_wait_ms"] = longest;
    state.counters["commands"] = static_cast<double>(commands);
  }
}
BENCHMARK(BM_CommandWaitDuringRewrite)->Iterations(3)->Unit(benchmark::kMillisecond);

// The answer of `tracker_matches` as the page gets it: the list copied and sorted newest first, then
// written as JSON text. It runs on the program's loop at every refresh of the pages.
void BM_MatchesAnswer(benchmark::State& state) {
  Bench& b = bench();
  size_t bytes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::optional<std::string> text = tracker::tracker_matches_json(b.backend.app());
    auto written = std::chrono::steady_clock::now();
    bytes = text ? text->size() : 0;
    state.counters["answer_ms"] = std::chrono::duration<double, std::milli>(written - start).count();
  }
  state.counters["answer_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["history"] = static_cast<double>(b.shared->data.matches.size());
}
BENCHMARK(BM_MatchesAnswer)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
