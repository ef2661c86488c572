'use strict';
// My Stats in the real program over a long history: 50,000 matches written into the data folder before
// the launch. Reports (it asserts nothing):
//   - drawn: from the click on "My Stats" until its tiles and first match rows are on screen (the frame
//     after they are in the document), once right after the start (the history still on its way) and
//     once more on a return to the page;
//   - refresh: page time of the 12-second cadence's refreshes with nothing new, measured as the main
//     thread's stalls over three periods, and the whole time of the asks such a refresh makes (history
//     mark and status), which bounds its page time from above;
//   - how long the program's whole history answer (what a refresh reads when the history changed)
//     takes to reach the page.
// Run on the road, from the worktree, after a build:
//   MLG_PROGRAM=build/marrowlight tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt \
//     --display --bus -- node bench/road/stats_page.js [matches]

const fs = require('node:fs');
const path = require('node:path');

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');
const arena = require('../../tests/harness/fixtures/arena_log');

const kMatches = Number(process.argv[2] || 50000);
const kDay = 86_400_000;

// A deterministic history in the tracker's own line format, oldest first, ending an hour ago.
function historyText(count, now) {
  let seed = 12345;
  const rand = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const decks = Array.from({ length: 30 }, (_, d) => ({
    name: `Deck ${d + 1} ${['Aggro', 'Control', 'Midrange', 'Tempo', 'Ramp'][d % 5]}`,
    id: `deck-${String(d).padStart(4, '0')}-7b2d-4c9e-a1f0-3b4c5d6e7f80`,
    hash: (0x41236ada6ef4f075n + BigInt(d * 7919)).toString(16).padStart(16, '0'),
    main: Array.from({ length: 60 }, (_, i) => (i < 36 ? 70000 + d * 20 + Math.floor(i / 4) : 80001 + (d % 5))),
    side: Array.from({ length: 15 }, (_, i) => 75000 + d * 10 + Math.floor(i / 3)),
  }));
  const events = ['Ladder', 'Ladder', 'Traditional_Ladder', 'Explorer_Ladder', 'Historic_Ladder', 'QuickDraft_FDN_20260101'];
  const ranks = ['Bronze', 'Silver', 'Gold', 'Platinum', 'Diamond'];
  const span = 400 * kDay;
  const start = now - kDay / 24 - span;
  const lines = [];
  for (let i = 0; i < count; i += 1) {
    const deck = decks[Math.floor(rand() * decks.length)];
    const eventId = events[Math.floor(rand() * events.length)];
    const bestOf = eventId.startsWith('Traditional') ? 3 : 1;
    const endedAt = Math.round(start + (span * (i + 1)) / count);
    const startedAt = endedAt - Math.round(300_000 + rand() * 900_000);
    const games = [];
    let won = 0;
    let lost = 0;
    while (won < Math.ceil(bestOf / 2) && lost < Math.ceil(bestOf / 2)) {
      const win = rand() < 0.53;
      if (win) won += 1; else lost += 1;
      games.push({ winningTeamId: win ? 1 : 2, reason: 'ResultReason_Game', onPlay: rand() < 0.5,
        mulligans: rand() < 0.15 ? 1 : 0, firstLandTurn: rand() < 0.9 ? 1 : 2 });
    }
    const month = new Date(endedAt).getUTCMonth();
    lines.push(JSON.stringify({
      matchId: `bench-${String(i).padStart(6, '0')}-4b5c-4d7e-8f90-1a2b3c4d5e6f`,
      startedAt, endedAt, eventId, bestOf,
      opponentName: `Opponent${Math.floor(rand() * 5000)}#${10000 + (i % 90000)}`, opponentPlatform: 'Windows',
      myTeamId: 1, myPlayerName: 'Wanderer#54321', games,
      result: won > lost ? 'win' : 'loss', resultReason: 'ResultReason_Game',
      deckName: deck.name, deckId: deck.id, deckHash: deck.hash,
      myRank: `${ranks[(month + Math.floor(i / 7000)) % ranks.length]} ${1 + (i % 4)}`,
      deckMain: deck.main, deckSide: deck.side, seasonOrdinal: 80 + Math.floor(i / 4000),
      opponentSeen: [80010 + (i % 50), 80011 + (i % 50), 90001, 90001, 90002], opponentBasics: ['Forest', 'Island'],
    }));
  }
  return `${lines.join('\n')}\n`;
}

// Clicks the nav button of `page` and answers, from the click, when the stats tiles and a match row are
// in the document and the frame after that is drawn (ms), and the time since the page's start.
const kDrawScript = `
  const done = arguments[arguments.length - 1];
  const button = document.querySelector('.nav-btn[data-page="stats"]');
  const ready = () => document.querySelector('.stat-tiles .tile') && document.querySelector('.match-history tr.match-row');
  const t0 = performance.now();
  const finish = () => requestAnimationFrame(() => requestAnimationFrame(() => {
    const t1 = performance.now();
    done({ ms: t1 - t0, sinceStart: t1, rows: document.querySelectorAll('.match-history tr.match-row').length,
      count: document.querySelector('.stat-tiles .tile__label') && document.querySelector('.stat-tiles .tile').title });
  }));
  button.click();
  if (ready()) { finish(); return; }
  const watch = new MutationObserver(() => { if (ready()) { watch.disconnect(); finish(); } });
  watch.observe(document.body, { childList: true, subtree: true });`;

// Watches the main thread for `windowMs` and answers its stalls above 8 ms ({ at, ms }); with `untilRefresh`
// it stops instead 300 ms after the first stall above 100 ms ends (a refresh of the cadence has run).
const kStallScript = `
  const done = arguments[arguments.length - 1];
  const [windowMs, untilRefresh] = [arguments[0], arguments[1]];
  const channel = new MessageChannel();
  const stalls = [];
  let last = performance.now();
  let end = last + windowMs;
  channel.port1.onmessage = () => {
    const t = performance.now();
    if (t - last > 8) {
      stalls.push({ at: last, ms: t - last });
      if (untilRefresh && t - last > 100) end = Math.min(end, t + 300);
    }
    last = t;
    if (t < end) channel.port2.postMessage(0);
    else done(stalls);
  };
  channel.port2.postMessage(0);`;

// Stalls grouped into bursts (less than 500 ms apart); answers each burst's summed stall time and its
// longest stall.
function bursts(stalls) {
  const groups = [];
  for (const s of stalls) {
    const g = groups[groups.length - 1];
    if (g && s.at - g.end < 500) {
      g.ms += s.ms;
      g.longest = Math.max(g.longest, s.ms);
      g.end = s.at + s.ms;
    } else {
      groups.push({ at: s.at, end: s.at + s.ms, ms: s.ms, longest: s.ms });
    }
  }
  return groups;
}

async function main() {
  const now = Date.now();
  const dataDir = road.file('data', 'com.marrowlight.desktop');
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  const text = historyText(kMatches, now);
  fs.writeFileSync(path.join(dataDir, 'tracker-matches.jsonl'), text, { mode: 0o600 });
  const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${arena.sessionLines().join('\n')}\n`);
  console.log(`history: ${kMatches} matches, ${(text.length / 1048576).toFixed(1)} MiB`);

  const run = await road.launch();
  const { session } = run;
  try {
    await session.setTimeouts({ script: 60000 });
    await waitFor(() => session.execute('return !!document.querySelector(\'.nav-btn[data-page="stats"]\')'), { what: 'the page shell' });
    const first = await session.executeAsync(kDrawScript);
    console.log(`My Stats drawn after the start: ${first.ms.toFixed(0)} ms from the click (${first.sinceStart.toFixed(0)} ms after the page began), ${first.rows} rows`);
    await waitFor(() => session.execute('return (document.querySelector(".stat-tiles .tile") || {}).title || ""')
      .then((t) => t.startsWith(`${kMatches} matches`) || /^\d+ matches/.test(t)), { what: 'the tiles' });
    // Every match, as the heaviest filter.
    await session.execute('[...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time").click()');
    await waitFor(() => session.execute(`return document.querySelector(".stat-tiles .tile").title.startsWith("${kMatches} ")`), { what: 'all matches shown' });

    // The answer a refresh waits for, from the page: the program's share and the page's.
    const answer = await session.evaluate(`const t0 = performance.now();
      const list = await window.__MLG__.invoke('tracker_matches');
      return { ms: performance.now() - t0, n: list.length };`);
    console.log(`tracker_matches answer: ${answer.value.ms.toFixed(0)} ms from the call to the list in the page (${answer.value.n} matches)`);

    // A return to My Stats, right after a refresh of the cadence so that none runs across it.
    await session.execute('document.querySelector(\'.nav-btn[data-page="settings"]\').click()');
    await waitFor(() => session.execute('return !document.querySelector(".stats-page")'), { what: 'another page' });
    await session.executeAsync(kStallScript, 15000, true);
    const again = await session.executeAsync(kDrawScript);
    console.log(`My Stats drawn on a return: ${again.ms.toFixed(0)} ms from the click, ${again.rows} rows`);

    // The cadence's own refreshes with nothing new: every burst of stalls in three periods. Between
    // them the page is idle but for small stalls.
    const stalls = await session.executeAsync(kStallScript, 37000, false);
    const found = bursts(stalls);
    found.forEach((b, i) => {
      console.log(`stall burst #${i + 1}: ${b.ms.toFixed(0)} ms page time (longest stall ${b.longest.toFixed(0)} ms)`);
    });
    console.log(`three periods of the cadence: ${found.length} stall bursts above 8 ms, ${stalls.reduce((n, st) => n + st.ms, 0).toFixed(0)} ms in 37 s`);

    // What a refresh with nothing new asks, from the call to both answers in the page, 25 times.
    const asks = await session.evaluate(`const times = [];
      for (let i = 0; i < 25; i += 1) {
        const t0 = performance.now();
        const [mark, status] = await Promise.all([window.__MLG__.invoke('tracker_history_revision'),
          window.__MLG__.invoke('tracker_status')]);
        if (typeof mark !== 'string' || !status) throw new Error('unexpected answers');
        times.push(performance.now() - t0);
      }
      return times.sort((a, b) => a - b);`);
    const t = asks.value;
    console.log(`refresh with nothing new, whole time: median ${t[12].toFixed(1)} ms, slowest ${t[24].toFixed(1)} ms`);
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

module.exports = { historyText };
