'use strict';
// The tracker's backfill through the real program: launch to N matches in the history file, on game
// logs of two sizes, and the marginal backfill rate (the bytes between the two sizes over the time
// between them, which leaves the program's own start out), beside a plain simdjson DOM parse of every
// payload of the same logs run in between the program's launches, so both see the same machine load.
// Each figure comes as wall time and as processor time (the program's own, read from /proc when the
// matches are on disk; the parse's from the benchmark): on a machine shared with other work the wall
// times swing with the load, the processor times far less. It asserts nothing.
//
// The logs are the recorded Bo3 match of tests/data (through the road tests' fixture), repeated with
// distinct match ids, opponents and times; the middle turns of each game are written again and again
// until a match is about 1.3 MB, so 52 MB holds 40 matches. The client's own lines are written as the
// game writes them: the deck chosen for the event before each match ("==> EventSetDeckV3", its request
// a JSON text), the player's answers to the rules engine as pretty-printed blocks under a
// "<id> to Match: ClientToGremessage" header (an action after the first state of each repeated turn,
// the deck submitted before games 2 and 3), and the game's number and match id in the first state of each
// game and of each repeated turn. The whole log is the game's current log ("Player.log"), or with
// --prev the previous run's ("Player-prev.log").
//
// Run from the worktree after a build, on a display:
//   xvfb-run -a node bench/tracker_backfill.js [--program build/marrowlight]
//     [--floor build/bench/backfill_bench] [--sizes 52,519] [--runs 3] [--prev] [--keep DIR]
//     [--baseline OTHER_BUILD/marrowlight]
// --keep DIR writes the logs into DIR and leaves them there; a later run with the same DIR reuses them.
// --baseline names another build's program (an earlier commit's, built in a worktree of its own): the
// two take turns on the same logs, and the report adds the baseline's figures and the ratio of each
// launch to the baseline's beside it.
//
// One launch alone, to time the whole process from outside (for instance under /usr/bin/time -v, or
// beside another build's program on the same kept logs):
//   xvfb-run -a node bench/tracker_backfill.js --once --keep DIR --sizes 519 [--program ...] [--prev]
// It launches the program once on that log, waits for every match in the history file, ends the
// program and prints one line of JSON (launch to all matches, the program's processor time).

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');

const arena = require('../tests/harness/fixtures/arena_log');

const kMatchBytes = 1_300_000;
const kTurnsBlock = 8;  // lines of turns 2 to 4 in each recorded game
const kPollMs = 2;
const kLaunchLimitMs = 120_000;
const kMb = 1e6;
const kClockTicks = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;

function options() {
  const args = process.argv.slice(2);
  const value = (name, fallback) => {
    const at = args.indexOf(name);
    return at >= 0 && at + 1 < args.length ? args[at + 1] : fallback;
  };
  return {
    program: path.resolve(value('--program', 'build/marrowlight')),
    floor: path.resolve(value('--floor', 'build/bench/backfill_bench')),
    sizes: value('--sizes', '52,519').split(',').map(Number),
    runs: Number(value('--runs', '3')),
    prev: args.includes('--prev'),
    keep: value('--keep', null),
    once: args.includes('--once'),
    baseline: value('--baseline', null) && path.resolve(value('--baseline', null)),
  };
}

// The recorded games' turns 2 to 4 (header, payload and the unhandled-message line of each state),
// the part of a game written again to make a match long.
function middleTurns(lines) {
  const starts = [];
  for (let i = 0; i + kTurnsBlock <= lines.length; ++i) {
    if (lines[i].includes('"turnNumber": 2,')) starts.push(i);
  }
  return starts;
}

function matchOf(index) {
  const hex = index.toString(16).padStart(12, '0');
  const startedAt = Date.UTC(2026, 2, 1, 12) + index * 3_600_000;
  return {
    id: `b1a7c0de-${hex.slice(0, 4)}-4d7e-8f90-${hex}`,
    event: 'Traditional_Ladder',
    deck: 'red',
    opponent: `Rival#${10000 + index}`,
    startedAt,
    endedAt: startedAt + 1_500_000,
    games: [{ start: 'play', won: true }, { start: 'draw', won: false }, { start: 'play', won: index % 3 !== 0 }],
    rankAfter: { class: 'Gold', level: 1 + (index % 4) },
  };
}

const kPlayer = 'FHY3TRQLXNBD7FMM';  // the recorded session's account
const clientHeader = (time) => `[UnityCrossThreadLogger]${time}: ${kPlayer} to Match: ClientToGremessage`;

// A value as the client writes its own messages: pretty-printed, two blanks a level, one item a line.
function pretty(value, indent = '') {
  const inner = `${indent}  `;
  if (Array.isArray(value)) {
    if (value.length === 0) return '[]';
    return `[\n${value.map((v) => inner + pretty(v, inner)).join(',\n')}\n${indent}]`;
  }
  if (value && typeof value === 'object') {
    const entries = Object.entries(value);
    if (entries.length === 0) return '{}';
    return `{\n${entries.map(([k, v]) => `${inner}${JSON.stringify(k)}: ${pretty(v, inner)}`).join(',\n')}\n${indent}}`;
  }
  return JSON.stringify(value);
}

// The player's answer to a state: an action played, with its mana paid and the costs it chose.
function actionBlock(state, instance) {
  return [clientHeader('3/1/2026 8:00:40 PM'), ...pretty({
    requestId: 1000 + state,
    clientToMatchServiceMessageType: 'ClientToMatchServiceMessageType_ClientToGREMessage',
    payload: {
      type: 'ClientMessageType_PerformActionResp',
      gameStateId: state,
      respId: state + 1,
      performActionResp: {
        actions: [{
          actionType: 'ActionType_Cast',
          grpId: 70001 + (instance % 9),
          instanceId: instance,
          manaCost: [{ color: ['ManaColor_Red'], count: 1, costId: 7 }, { color: ['ManaColor_Generic'], count: 1, costId: 8 }],
          shouldStop: true,
          autoTapSolution: { autoTapActions: [{ instanceId: 160, abilityGrpId: 1004, manaId: 2, manaPaymentOption: { mana: [{ manaId: 2, color: 'ManaColor_Red', srcInstanceId: 160, specs: [{ type: 'ManaSpecType_Predictive' }], abilityGrpId: 1004 }] } }] },
        }],
        autoPassPriority: 'AutoPassPriority_Yes',
      },
    },
  }).split('\n')];
}

// The deck the player submits for the next game (here the same list, so the record stays the
// recorded one's).
function submitDeckBlock(deck) {
  return [clientHeader('3/1/2026 8:00:50 PM'), ...pretty({
    requestId: 900,
    clientToMatchServiceMessageType: 'ClientToMatchServiceMessageType_ClientToGREMessage',
    payload: {
      type: 'ClientMessageType_SubmitDeckResp',
      gameStateId: 20,
      respId: 9,
      submitDeckResp: { deck: { deckCards: deck.deckCards, sideboardCards: deck.sideboardCards } },
    },
  }).split('\n')];
}

// The deck chosen for the match's event, as the client sends it before the queue.
function setDeckLine(m) {
  const deck = arena.decks[m.deck];
  const summary = deck.course.CourseDeckSummary;
  const request = JSON.stringify({
    EventName: m.event,
    Summary: { DeckId: summary.DeckId, Name: summary.Name, Attributes: [{ name: 'Version', value: '4' }] },
    Deck: deck.course.CourseDeck,
  });
  return `[UnityCrossThreadLogger]==> EventSetDeckV3 ${JSON.stringify({ id: `set-${m.id}`, request })}`;
}

// The game's number and match id, as the rules engine writes them into a state.
const gameInfo = (m, game) => `"gameInfo": {"matchID": "${m.id}", "gameNumber": ${game}, "stage": "GameStage_Play", `
  + '"type": "GameType_Duel", "variant": "GameVariant_Normal", "matchState": "MatchState_GameInProgress", '
  + '"matchWinCondition": "MatchWinCondition_Best2of3", "maxTimeoutCount": 2, "maxPipCount": 3, "timeoutDurationSec": 30, '
  + '"superFormat": "SuperFormat_Constructed", "mulliganType": "MulliganType_London", "freeMulligans": 0, '
  + '"deckConstraintInfo": {"minDeckSize": 60, "maxDeckSize": 250, "maxSideboardSize": 15}}, ';

// The first game state of `line` with the game's number put in.
const numbered = (line, m, game) => line.replace(/("gameStateMessage": \{"type": "GameStateType_\w+", "gameStateId": \d+, )/,
  `$1${gameInfo(m, game)}`);

const isGameState = (line) => line.includes('"GREMessageType_GameStateMessage"') && line.includes('"gameStateMessage"');

// One long match: the fixture's lines with each game's middle turns repeated `times` more, and the
// client's own lines among them.
function longMatchLines(index, times) {
  const m = matchOf(index);
  const lines = arena.matchLines(m);
  const out = [];
  const starts = new Set(middleTurns(lines));
  let game = 0;
  let state = 0;
  const playing = lines.findIndex((line) => line.includes('MatchGameRoomStateChangedEvent'));
  for (let i = 0; i < lines.length; ++i) {
    if (i === playing) out.push(setDeckLine(m));
    if (starts.has(i)) {
      const block = lines.slice(i, i + kTurnsBlock);
      for (let k = 0; k < times; ++k) {
        let first = true;
        for (const line of block) {
          out.push(first && isGameState(line) ? numbered(line, m, game) : line);
          if (first && isGameState(line)) {
            first = false;
            out.push(...actionBlock(++state, 160 + (state % 40)));
          }
        }
      }
    }
    let line = lines[i];
    if (line.includes('"GREMessageType_ConnectResp"')) {
      ++game;
      if (game > 1) out.push(...submitDeckBlock(arena.decks[m.deck]));
      line = numbered(line, m, game);
    }
    out.push(line);
  }
  return out;
}

// Writes a log of about `mb` MB; answers its path and the number of matches in it.
function generatedLog(dir, mb) {
  const file = path.join(dir, `arena-${mb}MB.log`);
  const matches = Math.max(1, Math.round((mb * kMb) / kMatchBytes));
  const bytesOf = (times) => Buffer.byteLength(`${longMatchLines(0, times).join('\n')}\n`);
  const plain = bytesOf(0);
  const perRound = bytesOf(1) - plain;
  const times = Math.max(0, Math.round((kMatchBytes - plain) / perRound));
  if (fs.existsSync(file)) return { file, matches };
  const fd = fs.openSync(`${file}.part`, 'w');
  fs.writeSync(fd, `${arena.sessionLines().join('\n')}\n`);
  for (let m = 0; m < matches; ++m) fs.writeSync(fd, `${longMatchLines(m, times).join('\n')}\n`);
  fs.closeSync(fd);
  fs.renameSync(`${file}.part`, file);
  return { file, matches };
}

// Processor time (user and system, ms) the process with `pid` has used so far, all its threads.
function processorMs(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / kClockTicks;
  } catch {
    return null;
  }
}

function historyLines(file) {
  try {
    const text = fs.readFileSync(file, 'latin1');
    let n = 0;
    for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) ++n;
    return n;
  } catch {
    return 0;
  }
}

// One launch of the program in a fresh home with `log` as its game log: milliseconds from the launch
// to the first match and to `matches` matches in the history file, and the processor time the program
// had used by then.
async function launch(program, log, matches, prev) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mlg-backfill-'));
  const logDir = path.join(root, 'home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logDir, { recursive: true });
  fs.mkdirSync(path.join(root, 'run'), { mode: 0o700 });
  fs.symlinkSync(log, path.join(logDir, prev ? 'Player-prev.log' : 'Player.log'));
  const history = path.join(root, 'data', 'com.marrowlight.desktop', 'tracker-matches.jsonl');
  const env = {
    HOME: path.join(root, 'home'),
    XDG_DATA_HOME: path.join(root, 'data'),
    XDG_CONFIG_HOME: path.join(root, 'config'),
    XDG_CACHE_HOME: path.join(root, 'cache'),
    XDG_STATE_HOME: path.join(root, 'state'),
    XDG_RUNTIME_DIR: path.join(root, 'run'),
    USER: 'bench',
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(root, 'run', 'no-session-bus')}`,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: '1',
    PATH: process.env.PATH,
    DISPLAY: process.env.DISPLAY,
  };
  if (process.env.XAUTHORITY) env.XAUTHORITY = process.env.XAUTHORITY;
  const started = process.hrtime.bigint();
  const child = spawn(program, [], { env, detached: true, stdio: ['ignore', 'ignore', 'ignore'] });
  const elapsed = () => Number(process.hrtime.bigint() - started) / 1e6;
  let first = null;
  let all = null;
  let cpu = null;
  while (elapsed() < kLaunchLimitMs) {
    const n = historyLines(history);
    if (n > 0 && first === null) first = elapsed();
    if (n >= matches) {
      all = elapsed();
      cpu = processorMs(child.pid);
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, kPollMs));
  }
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.on('exit', resolve)));
  fs.rmSync(root, { recursive: true, force: true });
  if (all === null) throw new Error(`${path.basename(log)}: fewer than ${matches} matches after ${kLaunchLimitMs} ms`);
  return { first, all, cpu };
}

// The DOM parse of every payload of `log`, in MB of log per second of wall time and of processor time.
function floorRate(floor, log, bytes) {
  const run = spawnSync(floor, ['--benchmark_filter=BM_DomParseEveryPayload', '--benchmark_format=json'], {
    env: { ...process.env, MLG_BENCH_LOG_FILE: log },
    encoding: 'utf8',
    maxBuffer: 16 * 1024 * 1024,
  });
  if (run.status !== 0) throw new Error(`${floor}: ${run.stderr}`);
  const result = JSON.parse(run.stdout).benchmarks.find((b) => b.name.startsWith('BM_DomParseEveryPayload'));
  const cpuSeconds = result.cpu_time / (result.time_unit === 'ms' ? 1e3 : result.time_unit === 'us' ? 1e6 : 1e9);
  return { wall: result['MB/s'], cpu: bytes / kMb / cpuSeconds };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function main() {
  const opt = options();
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run under xvfb-run -a');
  const dir = opt.keep || fs.mkdtempSync(path.join(os.tmpdir(), 'mlg-backfill-logs-'));
  fs.mkdirSync(dir, { recursive: true });
  const logs = opt.sizes.map((mb) => ({ mb, ...generatedLog(dir, mb) }));
  if (opt.once) {
    for (const log of logs) {
      const times = await launch(opt.program, log.file, log.matches, opt.prev);
      console.log(JSON.stringify({ log_MB: +(fs.statSync(log.file).size / kMb).toFixed(1), matches: log.matches,
        launch_to_all_matches_ms: Math.round(times.all), program_processor_ms_at_all_matches: Math.round(times.cpu) }));
    }
    if (!opt.keep) fs.rmSync(dir, { recursive: true, force: true });
    return;
  }
  const programs = [opt.program, ...(opt.baseline ? [opt.baseline] : [])];
  for (const log of logs) {
    log.bytes = fs.statSync(log.file).size;
    log.launches = programs.map(() => ({ first: [], all: [], cpu: [] }));
    log.floor = [];
    log.floorCpu = [];
  }
  // Launch and floor interleaved, size after size, so a change in load touches both alike; with a
  // baseline the two programs take turns, each going first in every other run.
  for (let run = 0; run < opt.runs; ++run) {
    for (const log of logs) {
      const order = programs.map((_, k) => k);
      if (run % 2 === 1) order.reverse();
      for (const k of order) {
        const times = await launch(programs[k], log.file, log.matches, opt.prev);
        log.launches[k].first.push(times.first);
        log.launches[k].all.push(times.all);
        log.launches[k].cpu.push(times.cpu);
      }
      const floor = floorRate(opt.floor, log.file, log.bytes);
      log.floor.push(floor.wall);
      log.floorCpu.push(floor.cpu);
    }
  }
  // One program's figures: its launches on each size and, over two sizes or more, its marginal rate.
  const figures = (k) => {
    const out = { program: programs[k], sizes: [] };
    for (const log of logs) {
      out.sizes.push({
        log_MB: +(log.bytes / kMb).toFixed(1),
        matches: log.matches,
        launch_to_first_match_ms: log.launches[k].first.map((t) => Math.round(t)),
        launch_to_all_matches_ms: log.launches[k].all.map((t) => Math.round(t)),
        program_processor_ms_at_all_matches: log.launches[k].cpu.map((t) => Math.round(t)),
      });
    }
    if (logs.length >= 2) {
      const [small, large] = [logs[0], logs[logs.length - 1]];
      const extra = (large.bytes - small.bytes) / kMb;
      const over = (key) => extra / ((median(large.launches[k][key]) - median(small.launches[k][key])) / 1000);
      out.marginal_backfill_MB_s = Math.round(over('all'));
      out.marginal_backfill_MB_per_processor_s = Math.round(over('cpu'));
    }
    return out;
  };
  const report = { log: opt.prev ? 'Player-prev.log' : 'Player.log', runs: opt.runs, ...figures(0) };
  report.sizes.forEach((size, i) => {
    size.dom_parse_every_payload_MB_s = logs[i].floor.map((r) => Math.round(r));
    size.dom_parse_every_payload_MB_per_processor_s = logs[i].floorCpu.map((r) => Math.round(r));
  });
  if (logs.length >= 2) {
    const floor = median(logs.flatMap((log) => log.floor));
    const floorCpu = median(logs.flatMap((log) => log.floorCpu));
    report.dom_parse_MB_s = Math.round(floor);
    report.marginal_share_of_dom_parse = `${((100 * report.marginal_backfill_MB_s) / floor).toFixed(1)} %`;
    report.dom_parse_MB_per_processor_s = Math.round(floorCpu);
    report.marginal_share_of_dom_parse_processor_time =
      `${((100 * report.marginal_backfill_MB_per_processor_s) / floorCpu).toFixed(1)} %`;
  }
  if (opt.baseline) {
    report.baseline = figures(1);
    // The program's time over the baseline's, launch by launch in the same run: a ratio above 1 is
    // slower. Pairs taken side by side hold when the machine's load drifts between runs.
    const ratios = (key) => logs.map((log) => {
      const pairs = log.launches[0][key].map((t, r) => t / log.launches[1][key][r]);
      return { log_MB: +(log.bytes / kMb).toFixed(1), pairs: pairs.map((x) => +x.toFixed(3)), median: +median(pairs).toFixed(3) };
    });
    report.over_baseline_launch_to_all_matches = ratios('all');
    report.over_baseline_processor_time = ratios('cpu');
  }
  console.log(JSON.stringify(report, null, 2));
  if (!opt.keep) fs.rmSync(dir, { recursive: true, force: true });
}

main().catch((e) => {
  console.error(e.message);
  process.exit(1);
});
