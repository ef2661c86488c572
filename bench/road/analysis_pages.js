'use strict';
// The Climb page and the share cards in the real program over a long history: 50,000 matches written
// into the data folder before the launch, 5,000 of them ranked this month. Reports (it asserts
// nothing):
//   - Climb drawn: from the click on "Climb" until its tiles and chart are on screen (the frame after
//     they are in the document);
//   - chart hover over this month's 5,000 samples: from a pointer move to the frame that shows its
//     box, p50 and p95 of 200 moves across the chart, beside the page's own script time of a move and
//     the same two frames without a move;
//   - a card from the pick to its file: from the click on "Save PNG" of the climb card until the file
//     is in the Downloads folder, p50 and p95 of 20 saves.
// Run on the road, from the worktree, after a build:
//   MLG_PROGRAM=build/marrowlight tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt \
//     --display --bus -- node bench/road/analysis_pages.js [matches]

const fs = require('node:fs');
const path = require('node:path');

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');
const arena = require('../../tests/harness/fixtures/arena_log');

const kMatches = Number(process.argv[2] || 50000);
const kThisMonth = 5000;
const kDay = 86_400_000;

// A deterministic history in the tracker's own line format, oldest first: the older matches over the
// year before this month, then this month's ranked ones up to a minute ago.
function historyText(count, now) {
  const monthStart = new Date(now);
  monthStart.setDate(1);
  monthStart.setHours(0, 0, 0, 0);
  const older = count - kThisMonth;
  const olderStart = monthStart.getTime() - 365 * kDay;
  const recentStart = monthStart.getTime() + 60_000;
  const recentSpan = Math.max(kThisMonth * 1000, now - 60_000 - recentStart);
  const ranks = ['Silver 2', 'Gold 4', 'Gold 3', 'Gold 2', 'Gold 1', 'Platinum 4', 'Platinum 3', 'Diamond 4', 'Mythic 80%', 'Mythic #700'];
  const decks = Array.from({ length: 12 }, (_, d) => ({ name: `Deck ${d + 1}`, id: `deck-${d}`, hash: (0x1000 + d).toString(16).padStart(16, '0') }));
  const lines = [];
  for (let i = 0; i < count; i += 1) {
    const recent = i >= older;
    const endedAt = recent
      ? Math.round(recentStart + (recentSpan * (i - older + 1)) / kThisMonth)
      : Math.round(olderStart + ((monthStart.getTime() - 2 * kDay - olderStart) * (i + 1)) / older);
    const deck = decks[(i * 7) % decks.length];
    const won = (i * 13) % 7 < 4;
    lines.push(JSON.stringify({
      matchId: `climb-bench-${i}`, startedAt: endedAt - 600_000, endedAt,
      eventId: recent || i % 3 ? 'Ladder' : 'Historic_Play', bestOf: 1, opponentName: `Opponent${i % 900}`,
      myTeamId: 1, games: [{ winningTeamId: won ? 1 : 2, onPlay: i % 2 === 0 }], result: won ? 'win' : 'loss',
      deckName: deck.name, deckId: deck.id, deckHash: deck.hash,
      myRank: ranks[Math.floor((i / count) * ranks.length * 3) % ranks.length],
      seasonOrdinal: 80 + Math.floor(i / 4000),
    }));
  }
  return `${lines.join('\n')}\n`;
}

const kDrawScript = `
  const done = arguments[arguments.length - 1];
  const button = document.querySelector('.nav-btn[data-page="climb"]');
  const ready = () => document.querySelector('.climb-tiles .tile') && document.querySelector('.climb-chart svg path');
  const t0 = performance.now();
  const finish = () => requestAnimationFrame(() => requestAnimationFrame(() => done({ ms: performance.now() - t0 })));
  button.click();
  if (ready()) { finish(); return; }
  const watch = new MutationObserver(() => { if (ready()) { watch.disconnect(); finish(); } });
  watch.observe(document.body, { childList: true, subtree: true });`;

const kHoverScript = `
  const done = arguments[arguments.length - 1];
  const moves = arguments[0];
  const svg = document.querySelector('.climb-chart svg');
  const box = svg.getBoundingClientRect();
  const times = [];
  const scripts = [];
  const idle = [];
  let i = 0;
  // The same two frames without a move: what the view takes anyway, to read the moves against.
  const still = (n, then) => {
    if (n === 0) { then(); return; }
    const t0 = performance.now();
    requestAnimationFrame(() => requestAnimationFrame(() => { idle.push(performance.now() - t0); still(n - 1, then); }));
  };
  const step = () => {
    if (i >= moves) { done({ times: times.sort((a, b) => a - b), idle: idle.sort((a, b) => a - b), scripts: scripts.sort((a, b) => a - b) }); return; }
    const x = box.left + 5 + ((i * 37) % 100) / 100 * (box.width - 10);
    const t0 = performance.now();
    svg.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, clientX: x, clientY: box.top + box.height / 2 }));
    // The page's own work: the event and the render it schedules (a task), before any frame.
    setTimeout(() => scripts.push(performance.now() - t0), 0);
    requestAnimationFrame(() => requestAnimationFrame(() => { times.push(performance.now() - t0); i += 1; step(); }));
  };
  still(20, step);`;

const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))];

async function main() {
  const now = Date.now();
  const dataDir = road.file('data', 'com.marrowlight.desktop');
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(dataDir, 'tracker-matches.jsonl'), historyText(kMatches, now), { mode: 0o600 });
  fs.writeFileSync(path.join(dataDir, 'notify-match-end'), '0');
  const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${arena.sessionLines().join('\n')}\n`);
  const downloads = road.file('home', 'Downloads');

  const run = await road.launch();
  const { session } = run;
  try {
    await session.setTimeouts({ script: 600000 });
    // The whole history in the page first: the draw measures the page, not the load.
    await waitFor(() => session.execute('return !!document.querySelector(\'.nav-btn[data-page="stats"]\')'), { what: 'the page shell' });
    await session.execute('document.querySelector(\'.nav-btn[data-page="stats"]\').click()');
    await waitFor(() => session.execute(`return ((document.querySelector(".stat-tiles .tile") || {}).title || "").startsWith("${kThisMonth} ")`), { what: 'the history in the page', timeoutMs: 120000 });
    const drawn = await session.executeAsync(kDrawScript);
    console.log(`Climb drawn with ${kMatches} matches: ${drawn.ms.toFixed(0)} ms from the click`);

    const hover = await session.executeAsync(kHoverScript, 200);
    const samples = await session.execute('return document.querySelector(".climb-rank__summary").textContent');
    console.log(`chart hover (${samples}): p50 ${pct(hover.times, 0.5).toFixed(1)} ms, p95 ${pct(hover.times, 0.95).toFixed(1)} ms, slowest ${hover.times[hover.times.length - 1].toFixed(1)} ms; of it the page's script: p50 ${pct(hover.scripts, 0.5).toFixed(1)} ms, p95 ${pct(hover.scripts, 0.95).toFixed(1)} ms; the same two frames without a move: p50 ${pct(hover.idle, 0.5).toFixed(1)} ms, p95 ${pct(hover.idle, 0.95).toFixed(1)} ms`);

    const saves = [];
    for (let k = 0; k < 20; k += 1) {
      const before = new Set(fs.existsSync(downloads) ? fs.readdirSync(downloads) : []);
      await waitFor(() => session.execute('return !document.querySelector(".climb-head .share-menu__button").disabled'), { what: 'the share button' });
      // The menu opens on a click of its button (a second click would close it again).
      const option = await waitFor(async () => {
        const open = await session.execute('return !!document.querySelector(".climb-head .share-menu__option")');
        if (!open) await (await session.find('.climb-head .share-menu__button')).click();
        return session.find('.climb-head .share-menu__option[data-option="save"]').catch(() => null);
      }, { what: 'the menu\'s Save PNG', timeoutMs: 60000 });
      const t0 = process.hrtime.bigint();
      await option.click();
      const deadline = Date.now() + 30000;
      while (!(fs.existsSync(downloads) && fs.readdirSync(downloads).some((n) => !before.has(n) && !n.startsWith('.')))) {
        if (Date.now() > deadline) throw new Error('no card file within 30 s');
        await new Promise((r) => setTimeout(r, 5));
      }
      saves.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    saves.sort((a, b) => a - b);
    console.log(`climb card from the pick to its file: p50 ${pct(saves, 0.5).toFixed(0)} ms, p95 ${pct(saves, 0.95).toFixed(0)} ms, slowest ${saves[saves.length - 1].toFixed(0)} ms`);
  } finally {
    await run.close();
  }
}

if (require.main === module) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
