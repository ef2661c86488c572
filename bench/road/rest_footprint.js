'use strict';
// What the program costs while nothing happens: the main window open, three matches in the history and
// the game running (the badge shown, the overlay built hidden). The program starts on a fresh profile
// without the automation switch (a first launch through the driver only gets the profile past its
// first start and seeds the pages' card and meta copies, as a user who has used it before). Once the
// program has settled it reports the PSS of the program and of every process it started (WebKit's web
// and network processes) and, over a window of 30 s, their CPU time and context switches. The X server
// is reported beside them: without a compositor every repaint of a page is drawn by it.
//
//   tests/harness/road.sh --display --bus -- node bench/road/rest_footprint.js [settle s] [window s]
// with MLG_PROGRAM naming the built program. A copy to compare with must be called "marrowlight" too
// (in a folder of its own): the road waits for the first launch to end by that process name, and a
// second launch that meets the first still running hands over to it and ends. MLG_REST_HOLD_S keeps
// the settled program running that long after the report, for a profiler.

const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const road = require('../../tests/harness/lib/road');
// The game there is a copy of `sleep` named "MTGA".
const { seedPages, startGame } = require('../../tests/harness/fixtures/companion_match');

const SETTLE_S = Number(process.argv[2] || 30);
const WINDOW_S = Number(process.argv[3] || 30);
const MATCHES = 3;
const TICKS_PER_S = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function writeHistory() {
  const fixture = path.join(__dirname, '..', '..', 'tests', 'data', 'bo3_match.expected.jsonl');
  const line = JSON.parse(fs.readFileSync(fixture, 'utf8').split('\n')[0]);
  const dir = road.file('data', 'com.marrowlight.desktop');
  fs.mkdirSync(dir, { recursive: true });
  const now = Date.now();
  const out = [];
  for (let i = 0; i < MATCHES; i++) {
    const ended = now - (MATCHES - i) * 3_600_000;
    out.push(JSON.stringify({ ...line, matchId: `rest-${i}`, startedAt: ended - 900_000, endedAt: ended, result: i === 1 ? 'loss' : 'win' }));
  }
  fs.writeFileSync(path.join(dir, 'tracker-matches.jsonl'), out.join('\n') + '\n');
}

function emptyGameLog() {
  const log = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA', 'Player.log');
  fs.mkdirSync(path.dirname(log), { recursive: true });
  fs.writeFileSync(log, '');
}

const read = (file) => {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return null;
  }
};

// Every process of the namespace: pid, parent, name.
function processes() {
  const out = [];
  for (const name of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    const stat = read(`/proc/${name}/stat`);
    if (!stat) continue;
    const close = stat.lastIndexOf(')');
    const fields = stat.slice(close + 2).split(' ');
    out.push({ pid: Number(name), ppid: Number(fields[1]), comm: stat.slice(stat.indexOf('(') + 1, close) });
  }
  return out;
}

// `root` and every process below it.
function tree(root) {
  const all = processes();
  const found = all.filter((p) => p.pid === root);
  for (let i = 0; i < found.length; i++) found.push(...all.filter((p) => p.ppid === found[i].pid));
  return found;
}

// PSS counts a shared page to every process that maps it by a share; on a machine where other copies of
// WebKit run, the shares move with them. The private pages (USS) are this program's alone.
function memoryKb(pid) {
  const text = read(`/proc/${pid}/smaps_rollup`) || '';
  const field = (name) => {
    const m = new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text);
    return m ? Number(m[1]) : 0;
  };
  return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
}

// CPU time (user + system, also of threads that have ended) in ticks, and context switches by thread.
function usage(pid) {
  const stat = read(`/proc/${pid}/stat`);
  if (!stat) return null;
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);
  const switches = new Map();
  const threads = new Map();
  let tasks = [];
  try {
    tasks = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    // gone
  }
  for (const task of tasks) {
    const status = read(`/proc/${pid}/task/${task}/status`) || '';
    let n = 0;
    for (const m of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)/gm)) n += Number(m[1]);
    const [ns, , runs] = (read(`/proc/${pid}/task/${task}/schedstat`) || '0 0 0').split(' ').map(Number);
    const name = (read(`/proc/${pid}/task/${task}/comm`) || '?').trim();
    switches.set(task, n);
    threads.set(task, { name, ns, runs });
  }
  return { ticks, switches, threads };
}

// Context switches between two readings: of the threads alive at both, plus every switch of the threads
// started in between.
function switchesBetween(a, b) {
  let n = 0;
  for (const [task, count] of b.switches) n += count - (a.switches.get(task) || 0);
  return n;
}

// WebKit's helper processes by their (shortened) names.
function describe(p) {
  return p.comm.startsWith('WebKitWebProces') ? 'web process' : p.comm.startsWith('WebKitNetworkPr') ? 'network process' : p.comm;
}

async function main() {
  writeHistory();
  emptyGameLog();

  // First launch: past the first start, with the pages' copies seeded; then a quit as a user's.
  const first = await road.launch();
  await seedPages(first.session, { modeChosen: true });
  await first.quit();

  const game = startGame();
  const program = spawn(road.program(), [], { stdio: ['ignore', 'ignore', 'inherit'], env: process.env });
  try {
    // Settled: the set of processes has not changed for the settle time.
    let names = '';
    let since = Date.now();
    const started = Date.now();
    while (Date.now() - since < SETTLE_S * 1000) {
      await sleep(1000);
      if (program.exitCode !== null) throw new Error(`the program ended (${program.exitCode})`);
      const now = tree(program.pid).map((p) => p.pid).sort().join(',');
      if (now !== names) {
        names = now;
        since = Date.now();
      }
      if (Date.now() - started > 180_000) throw new Error('the program did not settle within 180 s');
    }
    const procs = tree(program.pid);
    const xserver = processes().filter((p) => p.comm === 'Xvfb');
    const watched = [...procs, ...xserver];
    const before = new Map(watched.map((p) => [p.pid, usage(p.pid)]));
    const t0 = process.hrtime.bigint();
    await sleep(WINDOW_S * 1000);
    const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
    const after = new Map(watched.map((p) => [p.pid, usage(p.pid)]));

    let pssTotal = 0;
    let ussTotal = 0;
    let cpuTotal = 0;
    let switchTotal = 0;
    console.log(`at rest after ${SETTLE_S} s unchanged; CPU over ${seconds.toFixed(1)} s`);
    console.log('pid      process              PSS MB   USS MB   CPU % of a core   context switches/s');
    for (const p of watched) {
      const a = before.get(p.pid);
      const b = after.get(p.pid);
      const cpu = a && b ? ((b.ticks - a.ticks) / TICKS_PER_S / seconds) * 100 : NaN;
      const sw = a && b ? switchesBetween(a, b) / seconds : NaN;
      const memory = memoryKb(p.pid);
      const pss = memory.pss / 1024;
      const uss = memory.uss / 1024;
      const ours = p.comm !== 'Xvfb';
      if (ours) {
        pssTotal += pss;
        ussTotal += uss;
        cpuTotal += cpu;
        switchTotal += sw;
      }
      const name = ours ? describe(p) : 'X server, not counted';
      console.log(`${String(p.pid).padEnd(8)} ${name.padEnd(20)} ${pss.toFixed(1).padStart(6)}   ${uss.toFixed(1).padStart(6)}   ${cpu.toFixed(3).padStart(15)}   ${sw.toFixed(1).padStart(18)}`);
    }
    console.log(`program and its processes: PSS ${pssTotal.toFixed(1)} MB (USS ${ussTotal.toFixed(1)} MB), CPU ${cpuTotal.toFixed(3)} % of a core, ${switchTotal.toFixed(1)} context switches/s`);
    // What wakes: the threads that ran most often in the window.
    const busy = [];
    for (const p of procs) {
      const a = before.get(p.pid);
      const b = after.get(p.pid);
      if (!a || !b) continue;
      for (const [task, t] of b.threads) {
        const t0 = a.threads.get(task) || { ns: 0, runs: 0 };
        if (t.runs > t0.runs) busy.push({ where: `${describe(p)} ${p.pid}`, name: t.name, ms: (t.ns - t0.ns) / 1e6, runs: t.runs - t0.runs });
      }
    }
    busy.sort((x, y) => y.runs - x.runs);
    console.log('busiest threads (runs on a CPU in the window, CPU time):');
    for (const t of busy.slice(0, 15)) console.log(`  ${t.where.padEnd(22)} ${t.name.padEnd(18)} ${String(t.runs).padStart(6)} runs ${t.ms.toFixed(1).padStart(8)} ms`);
    // For a profiler's look at the settled program (perf, strace -p from outside the road).
    const hold = Number(process.env.MLG_REST_HOLD_S || 0);
    if (hold > 0) {
      console.log(`holding for ${hold} s: ${procs.map((p) => `${describe(p)} ${p.pid}`).join(', ')}`);
      await sleep(hold * 1000);
    }
  } finally {
    program.kill('SIGTERM');
    await road.waitFor(() => program.exitCode !== null || program.signalCode !== null, { what: 'the program to end', timeoutMs: 30000 }).catch(() => program.kill('SIGKILL'));
    game.kill();
  }
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

module.exports = { usage };
