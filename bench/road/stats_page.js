'use strict';
// My Stats in the real program over a long history: 50,000 matches written into the data folder before
// the launch. Reports (it asserts nothing):
//   - launch to My Stats drawn: from the program's process start to the click on "My Stats" (as soon as
//     the page shell has its button), and from the click until its tiles and first match rows are on
//     screen (the frame after they are in the document); the same once more on a return to the page;
//   - the page's main-thread stalls (gaps in a message ping-pong, which a trivial round trip through the
//     page would wait out) while it draws after the start, on "All time", on a focus refresh, on a sort
//     of the match history and over three periods of the 12-second refresh cadence, with the longest;
//   - the whole time of the asks a refresh with nothing new makes (history mark and status);
//   - how long the program's whole history answer (what a start reads) takes to reach the page.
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

// The run's profile: a history of `count` matches and a game log holding a session, as a player with a
// long history has them at a start. Answers the game log's path.
function layOutProfile(count, now) {
  const dataDir = road.file('data', 'com.marrowlight.desktop');
  fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  const text = historyText(count, now);
  fs.writeFileSync(path.join(dataDir, 'tracker-matches.jsonl'), text, { mode: 0o600 });
  const log = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA', 'Player.log');
  fs.mkdirSync(path.dirname(log), { recursive: true });
  fs.writeFileSync(log, `${arena.sessionLines().join('\n')}\n`);
  console.log(`history: ${count} matches, ${(text.length / 1048576).toFixed(1)} MiB`);
  return log;
}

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

// A watcher of the page's main thread, put in once: a message ping-pong whose gaps above 8 ms are the
// stalls ({ at, ms }) that anything waiting on the page (a click, a bridge answer, a driver's script)
// waits out. `start()` begins a new record, `stop()` answers it.
const kWatchInstall = `
  if (!window.__benchStalls) {
    const w = { generation: 0, last: 0, list: [] };
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => {
      if (event.data !== w.generation) return;
      const t = performance.now();
      if (t - w.last > 8) w.list.push({ at: Math.round(w.last), ms: Math.round((t - w.last) * 10) / 10 });
      w.last = t;
      channel.port2.postMessage(w.generation);
    };
    w.start = () => {
      w.generation += 1;
      w.list = [];
      w.last = performance.now();
      w.started = w.last;
      channel.port2.postMessage(w.generation);
    };
    w.stop = () => {
      w.generation += 1;
      const t = performance.now();
      if (t - w.last > 8) w.list.push({ at: Math.round(w.last), ms: Math.round((t - w.last) * 10) / 10 });
      // The page's own timing marks in the window: the longest of each name, and their sum.
      const marks = {};
      for (const e of performance.getEntriesByType("measure")) {
        if (e.startTime < w.started) continue;
        const m = (marks[e.name] ??= { longest: 0, ms: 0, n: 0 });
        m.longest = Math.max(m.longest, Math.round(e.duration));
        m.ms += Math.round(e.duration);
        m.n += 1;
      }
      return { list: w.list, marks };
    };
    window.__benchStalls = w;
  }`;

// Clicks the nav button of My Stats and answers, from the click, when the stats tiles and a match row
// are in the document and the frame after that is drawn (ms), the click's time (ms since the epoch)
// and the stalls from the click to that frame.
const kDrawScript = `
  const done = arguments[arguments.length - 1];
  const button = document.querySelector('.nav-btn[data-page="stats"]');
  const ready = () => document.querySelector('.stat-tiles .tile') && document.querySelector('.match-history tr.match-row');
  window.__benchStalls.start();
  const t0 = performance.now();
  const finish = () => requestAnimationFrame(() => requestAnimationFrame(() => {
    const t1 = performance.now();
    done(JSON.stringify({ ms: t1 - t0, clickAt: performance.timeOrigin + t0, sinceStart: t1,
      rows: document.querySelectorAll('.match-history tr.match-row').length,
      stalls: window.__benchStalls.stop() }));
  }));
  button.click();
  if (ready()) { finish(); return; }
  const watch = new MutationObserver(() => { if (ready()) { watch.disconnect(); finish(); } });
  watch.observe(document.body, { childList: true, subtree: true });`;

// Runs one of the actions below with the watcher on and answers the stalls of the `ms` after it, or
// until its wait holds and the frame after that is drawn, whichever is later. (The page's policy
// allows no script made from text, so the actions are written here.)
const kWatchScript = `
  const done = arguments[arguments.length - 1];
  const [name, matches, ms] = [arguments[0], arguments[1], arguments[2]];
  const sortBy = (label) => [...document.querySelectorAll(".match-history .th-sort")].find((b) => b.textContent === label).click();
  const actions = {
    allTime: [() => [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time").click(),
      () => document.querySelector(".stat-tiles .tile").title.startsWith(matches + " ")],
    byOpponent: [() => sortBy("Opponent")],
    byWhen: [() => sortBy("When")],
    focus: [() => window.dispatchEvent(new Event("focus"))],
    deck: [() => document.querySelector(".deck-row").click(), () => document.querySelector(".deck-detail, .deck-view")],
    climb: [() => document.querySelector('.nav-btn[data-page="climb"]').click(),
      () => document.querySelector('.nav-btn[data-page="climb"][aria-current="page"]') && !document.querySelector(".stats-page")],
    matchups: [() => document.querySelector('.nav-btn[data-page="matchups"]').click(),
      () => document.querySelector('.nav-btn[data-page="matchups"][aria-current="page"]')],
    idle: [() => {}],
  };
  const [action, until] = actions[name];
  let gaveUp = false;
  window.__benchStalls.start();
  const t0 = performance.now();
  action();
  const check = () => {
    // A wait that never holds ends after 20 s; the answer says so.
    if (until && !until() && performance.now() - t0 < 20000) { setTimeout(check, 5); return; }
    if (until && !until()) gaveUp = true;
    const left = ms - (performance.now() - t0);
    if (left > 0) { setTimeout(check, left); return; }
    requestAnimationFrame(() => requestAnimationFrame(() => done(JSON.stringify({ ms: performance.now() - t0, gaveUp, stalls: window.__benchStalls.stop() }))));
  };
  setTimeout(check, 0);`;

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

const longest = (stalls) => stalls.reduce((n, s) => Math.max(n, s.ms), 0);
const summed = (stalls) => stalls.reduce((n, s) => n + s.ms, 0);
const stallLine = (stalls) => `longest stall ${longest(stalls).toFixed(0)} ms, ${stalls.length} above 8 ms summing ${summed(stalls).toFixed(0)} ms`;

// When the oldest process of the program started (ms since the epoch): its start in clock ticks after
// boot against the uptime now, both in hundredths of a second.
function programStartedAt() {
  const ticksPerSecond = 100;
  const uptime = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  const taken = Date.now();
  // Process names are cut to 15 characters.
  const starts = road.programProcesses(path.basename(road.program()).slice(0, 15)).map((pid) => {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]) / ticksPerSecond;
  });
  return taken - (uptime - Math.min(...starts)) * 1000;
}

async function main() {
  const now = Date.now();
  layOutProfile(kMatches, now);

  const run = await road.launch();
  const { session } = run;
  const all = [];
  const record = (what, watched, onStats = true) => {
    const stalls = watched.list;
    if (onStats) all.push({ what, longest: longest(stalls) });
    const marks = Object.entries(watched.marks).map(([name, m]) => `${name} ${m.n}× longest ${m.longest} ms, ${m.ms} ms in all`);
    console.log(`${what}: ${stallLine(stalls)}${marks.length > 0 ? `; page marks: ${marks.join('; ')}` : ''}`);
  };
  try {
    const startedAt = programStartedAt();
    await session.setTimeouts({ script: 60000 });
    await waitFor(() => session.execute('return !!document.querySelector(\'.nav-btn[data-page="stats"]\')'), { what: 'the page shell' });
    await session.execute(kWatchInstall);
    const first = JSON.parse(await session.executeAsync(kDrawScript));
    const toClick = first.clickAt - startedAt;
    console.log(`launch to My Stats drawn: ${(toClick + first.ms).toFixed(0)} ms (${toClick.toFixed(0)} ms to the click, ${first.ms.toFixed(0)} ms after it; ${first.sinceStart.toFixed(0)} ms after the page began), ${first.rows} rows`);
    record('drawing after the start', first.stalls);
    await waitFor(() => session.execute('return (document.querySelector(".stat-tiles .tile") || {}).title || ""')
      .then((t) => /^\d+ matches/.test(t)), { what: 'the tiles' });

    // A look at the page before the next click, as a person takes: the page folds the filters likely
    // asked next meanwhile, in slices.
    const look = JSON.parse(await session.executeAsync(kWatchScript, 'idle', kMatches, 3000));
    record('3 s after the draw', look.stalls);

    // Every match, as the heaviest filter.
    const allTime = JSON.parse(await session.executeAsync(kWatchScript, 'allTime', kMatches, 1500));
    record(`"All time" (${allTime.ms.toFixed(0)} ms to drawn and 1.5 s after)`, allTime.stalls);

    // A sort of the whole history by opponent, and back to newest first.
    const sorted = JSON.parse(await session.executeAsync(kWatchScript, 'byOpponent', kMatches, 1000));
    record('match history sorted by opponent', sorted.stalls);
    JSON.parse(await session.executeAsync(kWatchScript, 'byWhen', kMatches, 300));

    // The answer a start reads, from the page: the program's share and the page's.
    const answer = await session.evaluate(`const t0 = performance.now();
      const list = await window.__MLG__.invoke('tracker_matches');
      return { ms: performance.now() - t0, n: list.length };`);
    console.log(`tracker_matches answer: ${answer.value.ms.toFixed(0)} ms from the call to the list in the page (${answer.value.n} matches)`);

    // A focus of the window refreshes the tracker data (and whatever else a focus refreshes).
    const focus = JSON.parse(await session.executeAsync(kWatchScript, 'focus', kMatches, 3000));
    record('a focus refresh (3 s)', focus.stalls);

    // A return to My Stats.
    await session.execute('document.querySelector(\'.nav-btn[data-page="settings"]\').click()');
    await waitFor(() => session.execute('return !document.querySelector(".stats-page")'), { what: 'another page' });
    const again = JSON.parse(await session.executeAsync(kDrawScript));
    console.log(`My Stats drawn on a return: ${again.ms.toFixed(0)} ms from the click, ${again.rows} rows`);
    record('drawing on a return', again.stalls);

    // The cadence's own refreshes with nothing new: every burst of stalls in three periods. Between
    // them the page is idle but for small stalls.
    const periods = JSON.parse(await session.executeAsync(kWatchScript, 'idle', kMatches, 37000));
    bursts(periods.stalls.list).forEach((b, i) => {
      console.log(`  stall burst #${i + 1}: ${b.ms.toFixed(0)} ms page time (longest stall ${b.longest.toFixed(0)} ms)`);
    });
    record('three periods of the refresh cadence (37 s)', periods.stalls);

    // The other pages that read the whole history: a deck's detail, Climb and Matchups, each from the
    // click to 2 s after it.
    for (const [name, what] of [['deck', 'a deck\'s detail from My Stats'], ['climb', 'Climb'], ['matchups', 'Matchups']]) {
      const visit = JSON.parse(await session.executeAsync(kWatchScript, name, kMatches, 2000));
      record(`${what} (2 s from the click${visit.gaveUp ? ', never shown' : ''})`, visit.stalls, false);
    }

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
    const worst = all.filter((a) => a.what !== 'drawing after the start').reduce((w, a) => (a.longest > w.longest ? a : w));
    console.log(`longest stall on My Stats once drawn: ${worst.longest.toFixed(0)} ms (${worst.what})`);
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

module.exports = { historyText, layOutProfile };
