// Backfill throughput of a large detailed log: the previous-run log read from disk in bounded chunks,
// cut into lines and parsed, as the tracker does at start-up. The log is generated into a temporary
// file first: several dozen best-of-three matches, mostly rules-engine game states with zones, game
// objects and annotations, written as the game writes them (blanks after colons and commas).
//
// MLG_BENCH_LOG_MB sets the size of the generated log in MB (default 300; 0 skips the benchmark).
// MLG_BENCH_LOG_FILE names a log to read instead (bench/tracker_backfill.js hands over its real-format
// logs this way). Reported: throughput "MB/s" and peak resident memory "peak_rss_MB" of the whole process.
//
// BM_DomParseEveryPayload is the floor the tracker is measured against: a plain simdjson DOM parse of
// every payload of the same log (the text from the first brace of each line that has one, and each of
// the client's pretty-printed messages whole, from its line "{" to its line "}"), held in memory
// beforehand, with one reused parser. Its "MB/s" counts log bytes, as the backfill's does.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <simdjson.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tracker/log_feed.h"
#include "tracker/log_parser.h"

namespace {

// Both benchmarks take their log from bench_log, which names a given file or has generated_log
// build one. The build runs once per process, with write_match sending each line through
// LogWriter, so later callers get the same finished file. The first benchmark hands the path to
// the tracker inside its timed loop. The second loads the payloads into memory before its loop
// starts, so its timing covers parsing alone. The temporary folder stays until main has run both,
// then main removes it.
constexpr uint64_t kDefaultLogMb = 300;
// Decimal megabytes, used for the requested size as well as the reported rates: 300 means
// 300,000,000 bytes.
constexpr uint64_t kBytesPerMb = 1000 * 1000;
// Fixes the size of a match at 100,000,000 / 15 = 6,666,666 bytes, so the default log holds 45
// matches.
constexpr int kMatchesPerHundredMb = 15;

uint64_t wanted_log_bytes() {
  const char* env = std::getenv("MLG_BENCH_LOG_MB");
  uint64_t mb = kDefaultLogMb;
  // An unset or empty variable keeps the default. Text without leading digits converts to 0, which
  // bench_log treats as a request to skip.
  if (env != nullptr && *env != '\0') mb = std::strtoull(env, nullptr, 10);
  return mb * kBytesPerMb;
}

// A small deterministic generator, so every run parses the same log.
class Random {
 public:
  uint32_t next(uint32_t bound) {
    // The multiplication is meant to wrap at 64 bits, which unsigned arithmetic defines, so the
    // sequence depends on the seed alone.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Uses the upper 31 bits because the low bits of such a generator repeat after short periods.
    // The result lies in 0 to bound - 1, and bound must not be 0.
    return static_cast<uint32_t>((state_ >> 33) % bound);
  }

 private:
  uint64_t state_ = 0x853c49e6748fea9bULL;
};

// Writes the log line by line through one reused buffer, so generating it costs no memory to speak of.
class LogWriter {
 public:
  // Binary mode keeps the line endings exactly as emit writes them. A failed open leaves a null
  // file, so ok() has to be checked before the first emit.
  explicit LogWriter(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~LogWriter() {
    if (file_ != nullptr) std::fclose(file_);
  }
  // The destructor closes the file, so a copy would close the same handle twice.
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  uint64_t written() const { return written_; }

  // Clearing keeps the string's capacity for the next line. The returned reference is always to
  // the same buffer, so a line must be emitted before line() is called again.
  std::string& line() {
    buffer_.clear();
    return buffer_;
  }
  // The byte count includes the line ending; write_match compares it with its size targets to
  // decide when a game is long enough.
  void emit(bool crlf) {
    buffer_ += crlf ? "\r\n" : "\n";
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    written_ += buffer_.size();
  }

 private:
  std::FILE* file_;
  std::string buffer_;
  uint64_t written_ = 0;
};

// Writes consecutive ids: first 107 and count 3 give "[107, 108, 109]", and count 0 gives "[]".
void append_ids(std::string& out, uint32_t first, uint32_t count) {
  out += '[';
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(first + i);
  }
  out += ']';
}

void append_zone(std::string& out, uint32_t zone_id, const char* type, int owner, uint32_t first, uint32_t count,
                 const char* visibility) {
  out += "{ \"zoneId\": " + std::to_string(zone_id) + ", \"type\": \"" + type + "\", \"visibility\": \"" +
         visibility + "\"";
  // Owner 0 marks a zone shared by both seats, such as the battlefield, and leaves the field out.
  if (owner > 0) out += ", \"ownerSeatId\": " + std::to_string(owner);
  out += ", \"objectInstanceIds\": ";
  append_ids(out, first, count);
  out += ", \"viewers\": [ 1 ] }";
}

void append_object(std::string& out, Random& random, uint32_t instance, uint32_t grp, int owner, uint32_t zone_id,
                   bool land) {
  out += "{ \"instanceId\": " + std::to_string(instance) + ", \"grpId\": " + std::to_string(grp) +
         ", \"type\": \"GameObjectType_Card\", \"zoneId\": " + std::to_string(zone_id) +
         ", \"visibility\": \"Visibility_Public\", \"ownerSeatId\": " + std::to_string(owner) +
         ", \"controllerSeatId\": " + std::to_string(owner);
  // A creature draws two more random numbers than a land, so a change to either branch shifts
  // everything generated after it.
  if (land) {
    out += ", \"superTypes\": [ \"SuperType_Basic\" ], \"cardTypes\": [ \"CardType_Land\" ], \"subtypes\": [ "
           "\"SubType_Mountain\" ], \"color\": [  ]";
  } else {
    out += ", \"cardTypes\": [ \"CardType_Creature\" ], \"subtypes\": [ \"SubType_Goblin\", \"SubType_Warrior\" ], "
           "\"color\": [ \"CardColor_Red\" ], \"power\": { \"value\": " + std::to_string(1 + random.next(5)) +
           " }, \"toughness\": { \"value\": " + std::to_string(1 + random.next(5)) + " }";
  }
  // The name id follows from the card id, so a card keeps its name in every state: 70001 % 9000 =
  // 7001 gives 407001.
  out += ", \"name\": " + std::to_string(400000 + grp % 9000) + ", \"abilities\": [ " +
         std::to_string(1000 + random.next(90000)) + ", " + std::to_string(1000 + random.next(90000)) +
         " ], \"overlayGrpId\": " + std::to_string(grp) + ", \"isTapped\": " + (random.next(2) ? "true" : "false") +
         " }";
}

void append_annotation(std::string& out, Random& random, uint32_t id, uint32_t affected) {
  // About one annotation in three renames an object, for example from 107 to 108. The others move
  // the object from zone 31 to zone 28, the hand and battlefield ids that write_match uses.
  if (random.next(3) == 0) {
    out += "{ \"id\": " + std::to_string(id) + ", \"affectorId\": " + std::to_string(affected + 1) +
           ", \"affectedIds\": [ " + std::to_string(affected + 1) +
           " ], \"type\": [ \"AnnotationType_ObjectIdChanged\" ], \"details\": [ { \"key\": \"orig_id\", \"type\": "
           "\"KeyValuePairValueType_int32\", \"valueInt32\": [ " + std::to_string(affected) +
           " ] }, { \"key\": \"new_id\", \"type\": \"KeyValuePairValueType_int32\", \"valueInt32\": [ " +
           std::to_string(affected + 1) + " ] } ] }";
  } else {
    out += "{ \"id\": " + std::to_string(id) + ", \"affectorId\": " + std::to_string(affected) +
           ", \"affectedIds\": [ " + std::to_string(affected) +
           " ], \"type\": [ \"AnnotationType_ZoneTransfer\" ], \"details\": [ { \"key\": \"zone_src\", \"type\": "
           "\"KeyValuePairValueType_int32\", \"valueInt32\": [ 31 ] }, { \"key\": \"zone_dest\", \"type\": "
           "\"KeyValuePairValueType_int32\", \"valueInt32\": [ 28 ] }, { \"key\": \"category\", \"type\": "
           "\"KeyValuePairValueType_string\", \"valueString\": [ \"PlayLand\" ] } ] }";
  }
}

void write_match(LogWriter& log, Random& random, int match, uint64_t bytes_per_match) {
  const std::string match_id = "bench-match-" + std::to_string(match);
  // Matches start 3,600,000 apart and are completed 1,800,000 after their start, so their start
  // and end times never overlap.
  const uint64_t t0 = 1772395200000ULL + static_cast<uint64_t>(match) * 3600000ULL;
  // Writes a room change as two lines, a logger header and then the payload alone. Both references
  // name the writer's one buffer, so the header has to be emitted before the payload is begun.
  auto room = [&](const char* state, uint64_t ts, bool completed) {
    std::string& l = log.line();
    l = "[UnityCrossThreadLogger]3/1/2026 8:00:00 PM: Match to BENCHME1: MatchGameRoomStateChangedEvent";
    log.emit(false);
    std::string& p = log.line();
    // The opponent in seat 2 is listed before the local player in seat 1, so list order does not
    // tell which one is local.
    p = "{ \"transactionId\": \"t-" + std::to_string(match) + "\", \"timestamp\": \"" + std::to_string(ts) +
        "\", \"matchGameRoomStateChangedEvent\": { \"gameRoomInfo\": { \"gameRoomConfig\": { \"reservedPlayers\": [ "
        "{ \"userId\": \"BENCHOPP\", \"playerName\": \"Rival#1\", \"systemSeatId\": 2, \"teamId\": 2, "
        "\"platformId\": \"Windows\", \"eventId\": \"Traditional_Ladder\" }, { \"userId\": \"BENCHME1\", "
        "\"playerName\": \"Me#1\", \"systemSeatId\": 1, \"teamId\": 1, \"platformId\": \"Mac\", \"eventId\": "
        "\"Traditional_Ladder\" } ], \"matchId\": \"" + match_id + "\" }, \"stateType\": \"" + state + "\"";
    // Only the closing message carries results: team 1 takes games one and three, team 2 takes
    // game two, and the match goes to team 1.
    if (completed) {
      p += ", \"finalMatchResult\": { \"matchId\": \"" + match_id + "\", \"resultList\": [ { \"scope\": "
           "\"MatchScope_Game\", \"result\": \"ResultType_WinLoss\", \"winningTeamId\": 1, \"reason\": "
           "\"ResultReason_Game\" }, { \"scope\": \"MatchScope_Game\", \"result\": \"ResultType_WinLoss\", "
           "\"winningTeamId\": 2, \"reason\": \"ResultReason_Game\" }, { \"scope\": \"MatchScope_Game\", \"result\": "
           "\"ResultType_WinLoss\", \"winningTeamId\": 1, \"reason\": \"ResultReason_Game\" }, { \"scope\": "
           "\"MatchScope_Match\", \"result\": \"ResultType_WinLoss\", \"winningTeamId\": 1, \"reason\": "
           "\"ResultReason_Game\" } ] }";
    }
    p += " } } }";
    log.emit(true);
  };

  room("MatchGameRoomStateType_Playing", t0, false);
  // Taken after the opening room message, so the size targets below cover only the games.
  const uint64_t start = log.written();
  uint32_t state_id = 0;
  for (int game = 0; game < 3; ++game) {
    // The targets are cumulative, so one game's overshoot shortens the next instead of adding up.
    // A match of 6,666,666 bytes has them at 2,222,222, 4,444,444 and 6,666,666 past the start.
    const uint64_t game_end = start + bytes_per_match * static_cast<uint64_t>(game + 1) / 3;
    // Gives the games separate instance id ranges, starting at 100, 10100 and 20100; the offsets
    // used below stay well under 10000.
    const uint32_t base = 100 + static_cast<uint32_t>(game) * 10000;
    {
      std::string& l = log.line();
      l = "[UnityCrossThreadLogger]3/1/2026 8:00:01 PM: Match to BENCHME1: GreToClientEvent";
      log.emit(false);
      std::string& p = log.line();
      p = "{ \"transactionId\": \"g\", \"greToClientEvent\": { \"greToClientMessages\": [ { \"type\": "
          "\"GREMessageType_ConnectResp\", \"systemSeatIds\": [ 1 ], \"msgId\": 1, \"connectResp\": { \"deckMessage\": "
          "{ \"deckCards\": [ ";
      // Builds 60 cards: 24 copies of 80001, then four copies each of 70007 to 70015, since i / 4
      // runs from 6 to 14.
      for (int i = 0; i < 60; ++i) p += (i ? ", " : "") + std::to_string(i < 24 ? 80001 : 70001 + i / 4);
      p += " ], \"sideboardCards\": [ 70100, 70100, 70101 ] } } } ] } }";
      log.emit(true);
    }
    uint32_t turn = 1;
    uint32_t drawn = 7;
    // The size is checked before each message, so the last one may run past the target. The state
    // id continues across games, while turn and drawn start again.
    while (log.written() < game_end) {
      std::string& p = log.line();
      // About a quarter of the states share their line with the logger header, so a reader must
      // find the payload in mid-line as well as at the start.
      const bool logger_prefix = random.next(4) == 0;
      if (logger_prefix) p = "[UnityCrossThreadLogger]3/1/2026 8:10:00 PM: Match to BENCHME1: GreToClientEvent ";
      p += "{ \"transactionId\": \"s" + std::to_string(state_id) + "\", \"requestId\": " + std::to_string(state_id) +
           ", \"timestamp\": \"" + std::to_string(t0 + state_id) +
           "\", \"greToClientEvent\": { \"greToClientMessages\": [ { \"type\": \"GREMessageType_GameStateMessage\", "
           "\"systemSeatIds\": [ 1 ], \"msgId\": " + std::to_string(state_id) + ", \"gameStateId\": " +
           std::to_string(state_id) + ", \"gameStateMessage\": { \"type\": \"GameStateType_Diff\", \"gameStateId\": " +
           std::to_string(state_id) + ", \"players\": [ { \"lifeTotal\": " + std::to_string(20 - turn % 20) +
           ", \"systemSeatNumber\": 1, \"teamId\": 1, \"timerIds\": [ 1, 2, 3 ] }, { \"lifeTotal\": 18, "
           "\"systemSeatNumber\": 2, \"teamId\": 2, \"timerIds\": [ 4, 5, 6 ] } ], \"turnInfo\": { \"phase\": "
           "\"Phase_Main1\", \"step\": \"Step_Upkeep\", \"turnNumber\": " + std::to_string(turn) +
           ", \"activePlayer\": " + std::to_string(turn % 2 == 1 ? 1 : 2) + ", \"priorityPlayer\": 1, "
           "\"decisionPlayer\": 1, \"nextPhase\": \"Phase_Combat\", \"nextStep\": \"Step_BeginCombat\" }, \"zones\": [ ";
      const uint32_t in_hand = 3 + random.next(5);
      const uint32_t on_field = 2 + random.next(12);
      append_zone(p, 31, "ZoneType_Hand", 1, base + drawn, in_hand, "Visibility_Private");
      p += ", ";
      // The remainder applies to in_hand alone. With drawn capped at 45 and a remainder of at most
      // 6, the count stays at 9 or more and the unsigned subtraction cannot wrap.
      append_zone(p, 32, "ZoneType_Library", 1, base + drawn + in_hand, 60 - drawn - in_hand % 7, "Visibility_Hidden");
      p += ", ";
      append_zone(p, 28, "ZoneType_Battlefield", 0, base + 500, on_field, "Visibility_Public");
      p += ", ";
      append_zone(p, 33, "ZoneType_Graveyard", 1, base + 700, random.next(6), "Visibility_Public");
      p += ", ";
      append_zone(p, 37, "ZoneType_Graveyard", 2, base + 900, random.next(6), "Visibility_Public");
      p += ", ";
      append_zone(p, 36, "ZoneType_Library", 2, base + 2000, 40, "Visibility_Hidden");
      p += " ], \"gameObjects\": [ ";
      const uint32_t objects = 4 + random.next(20);
      for (uint32_t i = 0; i < objects; ++i) {
        if (i > 0) p += ", ";
        // Even positions are our cards in zone 31, odd ones the opponent's in zone 28. Each side
        // draws from its own range of card ids.
        const bool ours = i % 2 == 0;
        const uint32_t instance = ours ? base + drawn + i : base + 500 + i;
        append_object(p, random, instance, ours ? 70001 + random.next(9) : 90001 + random.next(30), ours ? 1 : 2,
                      ours ? 31 : 28, random.next(4) == 0);
      }
      p += " ], \"annotations\": [ ";
      const uint32_t annotations = 1 + random.next(6);
      for (uint32_t i = 0; i < annotations; ++i) {
        if (i > 0) p += ", ";
        // A state has at most six annotations, so ten ids per state keep them distinct: state 12
        // uses 120 to 125.
        append_annotation(p, random, state_id * 10 + i, base + drawn + i);
      }
      p += " ], \"timers\": [ { \"timerId\": 1, \"type\": \"TimerType_Inactivity\", \"durationSec\": 150, "
           "\"behavior\": \"TimerBehavior_Timeout\", \"warningThresholdSec\": 30 } ], \"update\": "
           "\"GameStateUpdate_SendAndRecord\" } } ] } }";
      // Mixes both line endings at random, so readers have to cope with either.
      log.emit(random.next(2) == 0);
      ++state_id;
      // A turn lasts 24 states and draws one card. The cap on drawn is what keeps the library
      // count above from wrapping.
      if (state_id % 24 == 0) {
        ++turn;
        drawn = std::min<uint32_t>(drawn + 1, 45);
      }
      // Every fifth state is followed by a line without a brace, which read_payloads passes over.
      // Fetching the buffer again ends the use of p.
      if (state_id % 5 == 0) {
        std::string& noise = log.line();
        noise = "[UnityCrossThreadLogger]Received unhandled GREMessageType: GREMessageType_UIMessage";
        log.emit(false);
      }
    }
  }
  room("MatchGameRoomStateType_MatchCompleted", t0 + 1800000, true);
}

// The folder of the generated log, removed when the program ends.
std::filesystem::path g_log_folder;

// Generates the log once per process; answers its path, or none when it could not be written.
const std::filesystem::path* generated_log(uint64_t bytes) {
  static std::filesystem::path path;
  static bool ready = false;
  // Set only after the last match is written, so a failed attempt is tried again by the next
  // caller.
  if (ready) return &path;
  std::string pattern = (std::filesystem::temp_directory_path() / "mlg-bench-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, which is why it gets the string's own writable
  // buffer; afterwards pattern holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) return nullptr;
  // Recorded before the file is opened, so main removes the folder even when the open fails.
  g_log_folder = pattern;
  path = g_log_folder / "Player-prev.log";
  LogWriter log(path);
  if (!log.ok()) return nullptr;
  Random random;
  // A size below one match still yields one: 3 MB divides to 0 and is raised to 1. The size is
  // then shared evenly among the matches.
  const int matches = std::max<int>(1, static_cast<int>(bytes / (100 * kBytesPerMb / kMatchesPerHundredMb)));
  for (int match = 0; match < matches; ++match) write_match(log, random, match, bytes / static_cast<uint64_t>(matches));
  ready = true;
  return &path;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // This is a high-water mark that never falls during the process. For example, 262,144 KiB
  // becomes 268.4 MB.
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(kBytesPerMb);  // ru_maxrss in KiB
}

// The log named by MLG_BENCH_LOG_FILE, else the generated one; sets an error on `state` when there is none.
const std::filesystem::path* bench_log(benchmark::State& state) {
  static std::filesystem::path given;
  // A named file wins over the size setting, so a size of 0 does not skip the benchmark when a
  // file is given.
  if (const char* file = std::getenv("MLG_BENCH_LOG_FILE"); file != nullptr && *file != '\0') {
    given = file;
    return &given;
  }
  const uint64_t bytes = wanted_log_bytes();
  if (bytes == 0) {
    state.SkipWithError("MLG_BENCH_LOG_MB=0: skipped");
    return nullptr;
  }
  const std::filesystem::path* path = generated_log(bytes);
  if (path == nullptr) state.SkipWithError("could not write the generated log");
  return path;
}

void BM_BackfillDetailedLog(benchmark::State& state) {
  const std::filesystem::path* path = bench_log(state);
  if (path == nullptr) return;
  // Read after the log exists but before the first backfill. Both figures are peaks, so their
  // difference shows only growth beyond what the process had already reached.
  const double rss_before = peak_rss_mb();
  uint64_t parsed = 0;
  size_t matches = 0;
  for (auto _ : state) {
    // A fresh parser for each pass keeps one pass's state out of the next; its construction is
    // part of the measured time.
    tracker::LogParser parser;
    tracker::FileFeed feed = tracker::feed_file(*path, parser);
    parsed += feed.bytes;
    matches = feed.matches.size();
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<int64_t>(parsed));
  // The bytes are summed over all passes and kIsRate divides them by the elapsed time, while
  // log_MB describes a single pass over the file.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(parsed) / kBytesPerMb, benchmark::Counter::kIsRate);
  state.counters["log_MB"] = static_cast<double>(std::filesystem::file_size(*path)) / kBytesPerMb;
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.counters["peak_rss_before_MB"] = rss_before;
}

// Real time is used so that waiting for the disk counts, which CPU time would leave out.
BENCHMARK(BM_BackfillDetailedLog)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Every payload of the log, each followed by simdjson's padding, in one buffer.
struct Payloads {
  std::string bytes;                              // payload, padding, payload, padding, ...
  std::vector<std::pair<size_t, size_t>> spans;   // offset and length of each payload
  uint64_t log_bytes = 0;
};

Payloads read_payloads(const std::filesystem::path& path) {
  Payloads out;
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  out.log_bytes = text.size();
  // The extra eighth leaves space for the padding; if it runs short, the string simply grows.
  out.bytes.reserve(text.size() + text.size() / 8);
  auto add = [&](std::string_view payload) {
    // Stores an offset, not a pointer, because later appends may move the buffer. The length
    // excludes the padding.
    out.spans.emplace_back(out.bytes.size(), payload.size());
    out.bytes.append(payload);
    out.bytes.append(simdjson::SIMDJSON_PADDING, '\0');
  };
  std::string block;  // a pretty-printed client message, from its line "{" to its line "}"
  bool in_block = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline ends at the end of the text; at then moves past the size and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    // Checked before the brace search, so nested braces stay in the block. Only a line that is
    // exactly "}" closes it, not an indented one or "},". A block still open at the end of the log
    // is not added.
    if (in_block) {
      block.append(line);
      block += '\n';
      if (line == "}") {
        add(block);
        in_block = false;
      }
      continue;
    }
    if (line == "{") {
      block = "{\n";
      in_block = true;
      continue;
    }
    // Drops a logger header before the brace; lines without a brace yield no payload.
    if (size_t brace = line.find('{'); brace != std::string_view::npos) add(line.substr(brace));
  }
  return out;
}

void BM_DomParseEveryPayload(benchmark::State& state) {
  const std::filesystem::path* path = bench_log(state);
  if (path == nullptr) return;
  const Payloads payloads = read_payloads(*path);
  simdjson::dom::parser parser;
  uint64_t parsed = 0;
  uint64_t failed = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter gives the failures of one pass while the bytes
    // accumulate.
    failed = 0;
    for (const auto& [offset, length] : payloads.spans) {
      simdjson::dom::element value;
      // The false tells simdjson not to copy the input for padding, which relies on the padding
      // read_payloads put after each payload. The element belongs to the parser and is valid only
      // until the next parse.
      if (parser.parse(payloads.bytes.data() + offset, length, false).get(value) != simdjson::SUCCESS) ++failed;
      benchmark::DoNotOptimize(value);
    }
    parsed += payloads.log_bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(parsed));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(parsed) / kBytesPerMb, benchmark::Counter::kIsRate);
  state.counters["payloads"] = static_cast<double>(payloads.spans.size());
  state.counters["failed"] = static_cast<double>(failed);
}

BENCHMARK(BM_DomParseEveryPayload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Empty when no folder was made, as with a named log, so a file supplied by the user is never
  // removed. The error code overload keeps a failed removal from throwing.
  if (!g_log_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(g_log_folder, ignored);
  }
  return 0;
}
