'use strict';
// A new match over a long history in the real program: 50,000 matches written into the data folder
// before the launch, the game "running" (a process named MTGA, so the overlay is built and its page
// holds the history too), then matches appended to the game's log one at a time. For each, every
// window's main thread is watched from the match's event until the next refresh of the main window's
// cadence has run (14 s), and its busy time is reported (it asserts nothing):
//   - main: the main window's page time, once on Settings (no page there reads the history: the
//     tracker slice's share alone) and once on My Stats (the slice and the page that draws from it);
//   - overlay: the overlay's page time over the same span;
//   each also less what the same watch counts over an equal span with no new match.
// Busy time is the sum of the main thread's gaps above 4 ms while a message loop runs in the page; on a
// loaded machine that counts waits for a core too, so the CPU time of the processes is reported for
// one more match, with no watch running (the watch's loop burns a core): the main window's web process
// (the first started), the companion windows' (the others) and the program itself over the match's
// span, and that less an equal span with no new match.
// Run on the road, from the worktree, after a build:
//   MLG_PROGRAM=build/marrowlight tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt \
//     --display --bus -- node bench/road/new_match.js [matches]

const fs = require('node:fs');
const path = require('node:path');
const { startGame } = require('../../tests/harness/fixtures/companion_match');

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');
const arena = require('../../tests/harness/fixtures/arena_log');
const { layOutProfile } = require('./stats_page');

const kMatches = Number(process.argv[2] || 50000);
const kWatchMs = 14000;
const kMinute = 60_000;

// Starts a watch of the page's main thread that ends `ms` after the first "tracker:match" or ended
// "tracker:live" reaches the page (or after 40 s without one; with a second argument true, `ms` after
// the start): gaps above 4 ms are kept with their time. Read with kWatchRead.
const kWatchStart = `
  const ms = arguments[0];
  const w = (window.__newMatchWatch = { gaps: [], event: arguments[1] ? performance.now() : null, done: false });
  const offs = [
    window.__MLG__.listen("tracker:match", () => { if (w.event === null) w.event = performance.now(); }),
    window.__MLG__.listen("tracker:live", (live) => {
      if (w.event === null && live && live.phase === "ended") w.event = performance.now();
    }),
  ];
  const channel = new MessageChannel();
  let last = performance.now();
  const cap = last + 40000;
  channel.port1.onmessage = () => {
    const t = performance.now();
    if (t - last > 4) w.gaps.push({ at: last, ms: t - last });
    last = t;
    if (t < (w.event === null ? cap : Math.min(cap, w.event + ms))) channel.port2.postMessage(0);
    else { w.done = true; offs.forEach((off) => off()); }
  };
  channel.port2.postMessage(0);
  return true;`;
const kWatchRead = `
  const w = window.__newMatchWatch;
  if (!w || !w.done) return null;
  const from = w.event === null ? 0 : w.event - 50;
  const gaps = w.gaps.filter((g) => g.at + g.ms >= from);
  // The page's own timing marks in the span: their time by name.
  const marks = {};
  for (const e of performance.getEntriesByType("measure")) if (e.startTime >= from) marks[e.name] = Math.round((marks[e.name] || 0) + e.duration);
  return { event: w.event !== null, busy: gaps.reduce((n, g) => n + g.ms, 0), longest: gaps.reduce((n, g) => Math.max(n, g.ms), 0), marks };`;

const kTicksPerSecond = 100;

// CPU time (ms) of the program and of its web processes, the first started one apart.
function cpuNow() {
  const read = (pid) => {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return { pid, ms: ((Number(fields[11]) + Number(fields[12])) * 1000) / kTicksPerSecond, start: Number(fields[19]) };
  };
  const web = road.programProcesses('WebKitWebProces').map(read).sort((a, b) => a.start - b.start);
  const program = road.programProcesses().map(read).reduce((n, p) => n + p.ms, 0);
  return { program, main: web.length ? web[0].ms : 0, companions: web.slice(1).reduce((n, p) => n + p.ms, 0) };
}
const cpuSince = (before) => {
  const now = cpuNow();
  return { program: now.program - before.program, main: now.main - before.main, companions: now.companions - before.companions };
};

// A window that goes away while it is looked at (the season recap's alert at a start) is passed over.
async function windowWithHash(session, test) {
  for (const handle of await session.windowHandles()) {
    try {
      await session.switchToWindow(handle);
      if (test(String(await session.execute('return location.hash')))) return handle;
    } catch {
      // closed meanwhile
    }
  }
  return null;
}

async function main() {
  const now = Date.now();
  const log = layOutProfile(kMatches, now);

  const run = await road.launch();
  const { session } = run;
  // The session starts on "main"; the companion windows the game brings come in any order of handles.
  const main = await session.windowHandle();
  const game = startGame(3600);
  try {
    await session.setTimeouts({ script: 60000 });
    await session.switchToWindow(main);
    await waitFor(() => session.execute('return !!document.querySelector(\'.nav-btn[data-page="stats"]\')'), { what: 'the page shell' });
    const overlay = await waitFor(() => windowWithHash(session, (h) => h.startsWith('#/overlay')), { what: 'the overlay view', timeoutMs: 60000 });
    await session.switchToWindow(main);
    // The whole history is in the main window before any match is timed.
    await session.execute('document.querySelector(\'.nav-btn[data-page="stats"]\').click()');
    await waitFor(() => session.execute('return /^\\d+ matches/.test((document.querySelector(".stat-tiles .tile") || {}).title || "")'),
      { what: 'the history in My Stats', timeoutMs: 120000 });
    await waitFor(() => session.execute('return document.querySelector(".stat-tiles .tile").title'), { what: 'tiles' });
    // The overlay's start-up read is behind it too.
    await new Promise((r) => setTimeout(r, 15000));

    // What an equal span costs with no new match (the cadence's refreshes with nothing new).
    const idleStart = cpuNow();
    await new Promise((r) => setTimeout(r, kWatchMs + 1500));
    const idle = cpuSince(idleStart);
    console.log(`idle span of ${((kWatchMs + 1500) / 1000).toFixed(1)} s: CPU main web process ${idle.main.toFixed(0)} ms, companion web processes ${idle.companions.toFixed(0)} ms, program ${idle.program.toFixed(0)} ms`);

    // The same watch over an equal span with no new match: what the windows' cadences, the driver's
    // reads and the two watches sharing one thread cost on their own.
    const idleWatch = {};
    await session.switchToWindow(main);
    await session.execute('document.querySelector(\'.nav-btn[data-page="stats"]\').click()');
    await new Promise((r) => setTimeout(r, 3000));
    for (const handle of [main, overlay]) {
      await session.switchToWindow(handle);
      await session.execute(kWatchStart, kWatchMs, true);
    }
    for (const [name, handle] of [['main', main], ['overlay', overlay]]) {
      await session.switchToWindow(handle);
      idleWatch[name] = await waitFor(() => session.execute(kWatchRead), { what: `the ${name} idle watch`, timeoutMs: 60000 });
    }
    console.log(`no new match, main window on My Stats, ${(kWatchMs / 1000).toFixed(0)} s watched: main ${idleWatch.main.busy.toFixed(0)} ms page time, ` +
      `overlay ${idleWatch.overlay.busy.toFixed(0)} ms (longest stall ${Math.max(idleWatch.main.longest, idleWatch.overlay.longest).toFixed(0)} ms)`);

    let n = 0;
    const appendMatch = () => {
      n += 1;
      const ended = Date.now() - 2 * kMinute;
      fs.appendFileSync(log, `${arena.matchLines({ id: `bench-new-${n}`, event: 'Ladder', deck: 'red', opponent: `Newcomer#${n}`,
        startedAt: ended - 6 * kMinute, endedAt: ended, games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 1 } }).join('\n')}\n`);
    };
    const oneMatch = async (where) => {
      const place = where === 'stats' ? 'My Stats' : 'Settings';
      await session.switchToWindow(main);
      await session.execute(`document.querySelector('.nav-btn[data-page="${where}"]').click()`);
      await new Promise((r) => setTimeout(r, 3000));
      for (const handle of [main, overlay]) {
        await session.switchToWindow(handle);
        await session.execute(kWatchStart, kWatchMs);
      }
      appendMatch();
      for (const [name, handle] of [['main', main], ['overlay', overlay]]) {
        await session.switchToWindow(handle);
        const f = await waitFor(() => session.execute(kWatchRead), { what: `the ${name} watch`, timeoutMs: 60000 });
        const label = name === 'main' ? `main window on ${place}` : `overlay (main window on ${place})`;
        const marks = Object.entries(f.marks).map(([mark, ms]) => `${mark} ${ms} ms`).join(', ');
        console.log(`new match, ${label}: ${f.busy.toFixed(0)} ms page time, ${(f.busy - idleWatch[name].busy).toFixed(0)} ms more than with no new match ` +
          `(longest stall ${f.longest.toFixed(0)} ms)${f.event ? '' : ' — no event seen'}${marks ? `; page marks: ${marks}` : ''}`);
      }
      // Once more without the watch, for the processes' CPU time.
      await new Promise((r) => setTimeout(r, 2000));
      const cpuStart = cpuNow();
      appendMatch();
      await new Promise((r) => setTimeout(r, kWatchMs + 1500));
      const cpu = cpuSince(cpuStart);
      console.log(`new match, main window on ${place}, CPU over ${((kWatchMs + 1500) / 1000).toFixed(1)} s (less the idle span): main web process ${cpu.main.toFixed(0)} ms (${(cpu.main - idle.main).toFixed(0)}), ` +
        `companion web processes ${cpu.companions.toFixed(0)} ms (${(cpu.companions - idle.companions).toFixed(0)}), program ${cpu.program.toFixed(0)} ms (${(cpu.program - idle.program).toFixed(0)})`);
    };
    await oneMatch('settings');
    await oneMatch('stats');
  } finally {
    game.kill();
    await run.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
