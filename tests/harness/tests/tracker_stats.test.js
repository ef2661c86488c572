'use strict';
// The tracker from the game's log to My Stats in the real program: with no log the page says where it
// looks, a log with detailed logs off says so, then the matches of a session land in the history file
// and on the page (tiles, breakdown, decks, rows), a match that ends while the page is open appears by
// itself, the CSV export lands in Downloads, and clearing empties both the file and the page. The
// program never calls itself "Desktop app only".

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const arena = require('../fixtures/arena_log');

const kMinute = 60_000;
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const logFile = path.join(logFolder, 'Player.log');
const downloads = road.file('home', 'Downloads');

// Five matches of one evening, oldest first, all ended a few minutes before the test starts.
const now = Date.now();
const at = (minutesAgo) => now - minutesAgo * kMinute;
const session = [
  { id: 'e2e-m1', event: 'Traditional_Ladder', deck: 'red', opponent: 'Thornwick#10001', startedAt: at(60), endedAt: at(52),
    games: [{ start: 'play', won: true }, { start: 'draw', won: false }, { start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 } },
  { id: 'e2e-m2', event: 'Ladder', deck: 'azorius', opponent: 'Mirelda#10002', startedAt: at(50), endedAt: at(45),
    games: [{ start: 'play', won: false }], rankAfter: { class: 'Gold', level: 2 } },
  { id: 'e2e-m3', event: 'Ladder', deck: 'red', opponent: 'Quillan#10003', startedAt: at(43), endedAt: at(38),
    games: [{ start: 'draw', won: true }], rankAfter: { class: 'Gold', level: 2 } },
  { id: 'e2e-m4', event: 'Traditional_Ladder', deck: 'azorius', opponent: 'Sorrel#10004', startedAt: at(36), endedAt: at(28),
    games: [{ start: 'play', won: false }, { start: 'draw', won: false }], rankAfter: { class: 'Gold', level: 1 } },
  { id: 'e2e-m5', event: 'Ladder', deck: 'azorius', opponent: 'Brannoch#10005', startedAt: at(26), endedAt: at(20),
    games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 1 } },
];
// The match that ends while My Stats is open.
const late = { id: 'e2e-m6', event: 'Ladder', deck: 'red', opponent: 'Yarrowby#10006', startedAt: at(12), endedAt: at(6),
  games: [{ start: 'draw', won: true }], rankAfter: { class: 'Gold', level: 1 } };

let run;

before(async () => {
  fs.rmSync(logFolder, { recursive: true, force: true });
  run = await road.launch();
});

after(async () => {
  if (run) await run.close();
});

// What the stats page shows, read in one go.
function readPage(session_) {
  return session_.execute(() => {
    const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
    const strip = document.querySelector('.status-strip');
    return {
      body: document.body.innerText,
      phase: strip ? strip.dataset.phase : null,
      headline: text(document.querySelector('.status-strip .health-headline')),
      detail: text(document.querySelector('.status-strip .health-detail')),
      empty: text(document.querySelector('.stats-page .panel.empty h3')),
      tiles: [...document.querySelectorAll('.stat-tiles:not(.stat-tiles--today) .tile')].map((t) => ({
        value: text(t.querySelector('.tile__value')), label: text(t.querySelector('.tile__label')) })),
      breakdown: [...document.querySelectorAll('.breakdown li')].map((li) => ({
        label: text(li.querySelector('.breakdown__label')), record: text(li.querySelector('.record-bar__text')) })),
      decks: [...document.querySelectorAll('.deck-list tr.deck-row')].map((tr) => ({
        name: text(tr.querySelector('.deck-row__name bdi')), record: text(tr.querySelector('.record-bar__text')),
        games: text(tr.children[2]) })),
      rows: [...document.querySelectorAll('.match-history tr.match-row')].map((tr) => ({
        id: tr.dataset.match, result: text(tr.children[0]), opponent: text(tr.children[1]), deck: text(tr.children[2]),
        when: text(tr.children[3]) })),
    };
  });
}

// Waits until the page read passes `accept`; every read on the way is checked for the browser verdict.
async function waitForPage(what, accept, timeoutMs = 20000) {
  let last = null;
  try {
    return await waitFor(async () => {
      last = await readPage(run.session);
      assert.doesNotMatch(last.body, /Desktop app only/, 'the program never shows the browser verdict');
      return accept(last) ? last : null;
    }, { what, timeoutMs });
  } catch (error) {
    if (error instanceof assert.AssertionError) throw error;
    error.message += `\nlast page read: ${JSON.stringify({ ...last, body: undefined }, null, 1)}`;
    throw error;
  }
}

// Runs a script that clicks an element and answers whether it found it, until it does.
async function click(script) {
  await waitFor(() => run.session.execute(script), { what: `something to click: ${script}` });
}

test('from no log to a tracked session, live matches, export and clear', async () => {
  const { session: page } = run;

  // The status is not in yet right after the load: no verdict, and never the browser's.
  const early = await readPage(page);
  assert.doesNotMatch(early.body, /Desktop app only/);

  await click('const b = document.querySelector(\'.nav-btn[data-page="stats"]\'); if (b) b.click(); return !!b;');

  // No log: the page names the file it looks at.
  const waiting = await waitForPage('the no-log verdict', (p) => p.phase === 'no_log');
  assert.equal(waiting.headline, 'Waiting for MTG Arena');
  assert.equal(waiting.detail, `No Player.log yet. Launch Arena once. Looking at: ${logFile}`);

  // A client with detailed logs off.
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(logFile, `${arena.sessionLines({ detailedLogs: false }).join('\n')}\n`);
  const off = await waitForPage('the detailed-logs-off verdict', (p) => p.phase === 'detailed_off');
  assert.equal(off.headline, 'Detailed logs are off');

  // The player turns them on; the session's matches follow. Every match is shown, whatever the month
  // (an evening can begin in the month before).
  fs.appendFileSync(logFile, arena.logText(session));
  await click('const b = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time"); if (b) b.click(); return !!b;');
  const shown = await waitForPage('five match rows', (p) => p.rows.length === 5);
  assert.equal(shown.phase, 'tracking');

  // The real tracker wrote what the log told: one line per match, oldest first.
  const stored = road.history();
  assert.deepEqual(stored.map((m) => m.matchId), session.map((m) => m.id));
  assert.deepEqual(stored.map((m) => [m.bestOf, m.result, m.deckName, m.opponentName]), [
    [3, 'win', 'Mono Red Aggro', 'Thornwick#10001'],
    [1, 'loss', 'Azorius Control', 'Mirelda#10002'],
    [1, 'win', 'Mono Red Aggro', 'Quillan#10003'],
    [3, 'loss', 'Azorius Control', 'Sorrel#10004'],
    [1, 'win', 'Azorius Control', 'Brannoch#10005'],
  ]);
  assert.deepEqual(stored[0].games.map((g) => [g.onPlay, g.mulligans, g.winningTeamId]), [[true, 0, 1], [false, 1, 2], [true, 0, 1]]);
  assert.deepEqual(stored.map((m) => m.startedAt), session.map((m) => m.startedAt));
  assert.deepEqual(stored.map((m) => m.endedAt), session.map((m) => m.endedAt));
  assert.deepEqual(stored.map((m) => m.myRank), ['Gold 2', 'Gold 2', 'Gold 2', 'Gold 2', 'Gold 1']);

  // The tiles count up to their values.
  // The count-up runs on the page's frames, which a loaded machine draws slowly.
  const all = await waitForPage('the tiles at their values', (p) => p.tiles[0]?.value === '5' && p.tiles[1]?.value === '60.0%', 60000);
  assert.deepEqual(all.tiles.map((t) => t.label), ['Matches', 'Win rate · 3W 2L', 'Last 5 · newest first', 'Rank at last match']);
  assert.equal(all.tiles[3].value, 'Gold 1');
  assert.deepEqual(all.breakdown, [
    { label: 'On the play · games', record: '3W 2L 60%' },
    { label: 'On the draw · games', record: '1W 2L 33%' },
    { label: 'Kept 7 · games', record: '3W 2L 60%' },
    { label: 'Mulled −1 · games', record: '1W 2L 33%' },
    { label: 'Best of one', record: '2W 1L 67%' },
    { label: 'Best of three', record: '1W 1L 50%' },
  ]);
  // Decks by last played, newest first.
  assert.deepEqual(all.decks, [
    { name: 'Azorius Control', record: '1W 2L 33%', games: '3' },
    { name: 'Mono Red Aggro', record: '2W 0L 100%', games: '2' },
  ]);
  assert.deepEqual(all.rows.map((r) => [r.id, r.result, r.opponent]), [
    ['e2e-m5', 'Win', 'vs Brannoch#10005'],
    ['e2e-m4', 'Loss', 'vs Sorrel#10004'],
    ['e2e-m3', 'Win', 'vs Quillan#10003'],
    ['e2e-m2', 'Loss', 'vs Mirelda#10002'],
    ['e2e-m1', 'Win', 'vs Thornwick#10001'],
  ]);
  assert.deepEqual(all.rows.map((r) => r.deck), [
    'Azorius Control · Standard Ranked · on the play',
    'Azorius Control · Standard Ranked · Bo3 · 0–2',
    'Mono Red Aggro · Standard Ranked · on the draw',
    'Azorius Control · Standard Ranked · on the play',
    'Mono Red Aggro · Standard Ranked · Bo3 · 2–1',
  ]);
  assert.match(all.rows[0].when, /^Gold 1 · /);

  // A match ends while the page is open: it shows up with no click, and its deck moves to the top.
  fs.appendFileSync(logFile, arena.matchLines(late).join('\n') + '\n');
  const live = await waitForPage('the new match on the page', (p) => p.rows.length === 6 && p.tiles[0]?.value === '6');
  assert.equal(live.rows[0].id, 'e2e-m6');
  assert.equal(live.rows[0].result, 'Win');
  assert.deepEqual(live.decks.map((d) => [d.name, d.games]), [['Mono Red Aggro', '3'], ['Azorius Control', '3']]);
  assert.equal(road.history().length, 6);

  // The CSV lands in Downloads and the page names it.
  await click('const b = [...document.querySelectorAll(".stats-actions button")].find((x) => x.textContent === "Export CSV"); if (b) b.click(); return !!b;');
  const status = await waitFor(() => page.execute(() => {
    const s = document.querySelector('.stats-actions [role="status"]');
    return s && s.textContent.startsWith('Saved to ') ? s.textContent : null;
  }), { what: 'the export status' });
  const csvPath = status.slice('Saved to '.length);
  assert.equal(path.dirname(csvPath), downloads);
  assert.match(path.basename(csvPath), /\.csv$/);
  const csv = fs.readFileSync(csvPath, 'utf8').split(/\r?\n/).filter(Boolean);
  assert.equal(csv.length, 7, 'a header and one line per match');
  for (const m of [...session, late]) assert.ok(csv.some((line) => line.includes(m.id)), `${m.id} is in the CSV`);

  // Clearing asks first, then empties the file and the page.
  await click('const b = [...document.querySelectorAll(".stats-actions button")].find((x) => x.textContent === "Clear history"); if (b) b.click(); return !!b;');
  await click('const b = [...document.querySelectorAll(".stats-actions button")].find((x) => x.textContent === "Really delete all history"); if (b) b.click(); return !!b;');
  const cleared = await waitForPage('the emptied page', (p) => p.rows.length === 0 && p.empty !== null);
  assert.equal(cleared.empty, 'No matches recorded yet');
  assert.deepEqual(road.history(), []);
});
