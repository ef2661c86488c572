'use strict';
// What each page of the main window costs while it stays open and nothing happens, over a long
// history: the matches written into the data folder before the launch and the game running (badge
// shown, overlay built hidden). For each page it clicks the page's button, lets it settle, then
// reports the processor time of the program and of its WebKit processes over a quiet window, with the
// busiest threads (it asserts nothing). A page that animates or polls shows up here long before anyone
// notices the fan: without a compositor every frame of an animation repaints what lies under it.
// Run on the road, from the worktree, after a build:
//   MLG_PROGRAM=build/marrowlight tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt \
//     --display --bus -- node bench/road/page_rest.js [matches] [settle s] [window s]

const { startGame } = require('../../tests/harness/fixtures/companion_match');
const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');
const { layOutProfile } = require('./stats_page');
const { usage } = require('./rest_footprint');

const kMatches = Number(process.argv[2] || 50000);
const kSettleMs = Number(process.argv[3] || 8) * 1000;
const kWindowMs = Number(process.argv[4] || 10) * 1000;
const kPages = ['daily', 'stats', 'climb', 'matchups', 'sets', 'formats', 'meta', 'settings'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Processor time (ns) per "process: thread" of the program and its WebKit processes.
function threadTimes() {
  const out = new Map();
  const processes = [['program', road.programProcesses()], ['web', road.programProcesses('WebKitWebProces')],
    ['network', road.programProcesses('WebKitNetworkP')]];
  for (const [label, pids] of processes) {
    for (const pid of pids) {
      const reading = usage(pid);
      if (!reading) continue;
      for (const [tid, { name, ns }] of reading.threads) {
        const key = `${label}: ${name}${tid === String(pid) ? ' (main)' : ''}`;
        out.set(key, (out.get(key) || 0) + ns);
      }
    }
  }
  return out;
}

function spentMs(before, after) {
  const out = [];
  for (const [key, ns] of after) {
    const ms = (ns - (before.get(key) || 0)) / 1e6;
    if (ms >= 0.5) out.push([key, ms]);
  }
  return out.sort((x, y) => y[1] - x[1]);
}

async function main() {
  layOutProfile(kMatches, Date.now());
  const run = await road.launch();
  const { session } = run;
  const game = startGame(3600);
  try {
    await waitFor(() => session.execute('return !!document.querySelector(\'.nav-btn[data-page="stats"]\')'), { what: 'the shell' });
    // The start's own work (the first read of the history, the pages' first fetches) is over first.
    await sleep(20000);
    console.log(`each page settles ${kSettleMs / 1000} s, then ${kWindowMs / 1000} s at rest; CPU in % of a core`);
    for (const page of kPages) {
      const clicked = await session.execute(`const b = document.querySelector('.nav-btn[data-page="${page}"]'); if (b) b.click(); return !!b;`);
      if (!clicked) { console.log(`${page}: no button`); continue; }
      await sleep(kSettleMs);
      const before = threadTimes();
      await sleep(kWindowMs);
      const threads = spentMs(before, threadTimes());
      const total = threads.reduce((n, [, ms]) => n + ms, 0);
      const busiest = threads.slice(0, 3).map(([key, ms]) => `${key} ${ms.toFixed(1)} ms`).join(', ');
      console.log(`${page.padEnd(9)} ${(total / kWindowMs * 100).toFixed(2).padStart(6)} %${busiest ? `  (${busiest})` : ''}`);
    }
  } finally {
    game.kill();
    await run.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
