'use strict';
// The tracker's pages in the real program on a fresh profile that never got today's meta feed (no host
// answers): a deck's detail says which matches its figures cover, whatever My Stats' list was filtered
// to, and shows no clinic with nothing to compare against; Matchups says the feed is what keeps the
// archetypes unknown.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const arena = require('../fixtures/arena_log');

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const now = Date.now();
// Four matches of one deck in the last hour.
const matches = [true, false, true, true].map((won, i) => ({
  id: `offline-m${i}`, event: 'Ladder', deck: 'red', opponent: `Fen#5000${i}`,
  startedAt: now - (50 - i * 10) * 60_000, endedAt: now - (45 - i * 10) * 60_000,
  games: [{ start: i % 2 ? 'draw' : 'play', won }], rankAfter: { class: 'Gold', level: 2 },
}));

let run;
before(async () => {
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), arena.logText(matches));
  run = await road.launch();
});
after(async () => {
  if (run) await run.close();
});

const text = (session, selector) => session.execute((s) => {
  const el = document.querySelector(s);
  return el ? el.textContent.replace(/\s+/g, ' ').trim() : null;
}, selector);

// On My Stats: picks the time chip `label`, opens the deck's detail and answers what it says once its
// last panels are drawn.
async function detailWith(session, label) {
  await openPage(session, 'stats');
  await waitFor(() => session.execute((chipLabel) => {
    const back = document.querySelector('.deck-detail button.link');
    if (back) back.click();
    const chip = [...document.querySelectorAll('.chip-row--time .chip')].find((c) => c.textContent === chipLabel);
    if (!chip) return false;
    if (chip.getAttribute('aria-pressed') !== 'true') chip.click();
    const row = document.querySelector('.deck-list tr.deck-row');
    if (chip.getAttribute('aria-pressed') !== 'true' || !row) return false;
    row.click();
    return true;
  }, label), { what: `the deck opened from "${label}"`, timeoutMs: 30000 });
  await waitFor(() => session.execute('return document.querySelector(".deck-detail .match-history") !== null'), { what: 'the detail drawn' });
  return session.execute(() => ({
    period: document.querySelector('.deck-detail__period')?.textContent ?? null,
    countTitle: document.querySelector('.deck-detail .stat-tiles .tile')?.getAttribute('title') ?? null,
    actions: document.querySelector('.deck-detail__actions')?.textContent ?? '',
    clinic: document.querySelector('.deck-detail .clinic') !== null,
    body: document.querySelector('.deck-detail').textContent,
  }));
}

test('a deck\'s detail names the period of its figures and shows no clinic without the feed', async () => {
  const { session } = run;
  const today = await detailWith(session, 'Today');
  assert.equal(today.period, 'All-time figures · 4 matches — My Stats\' list shows Last 24 hours only');
  assert.equal(today.countTitle, 'All-time figures · 4 matches');
  assert.ok(today.actions.includes('No matching meta list today'), today.actions);
  assert.equal(today.clinic, false);
  assert.ok(!today.body.includes('Copy diff') && !today.body.includes('Show cards off'), today.body);

  const all = await detailWith(session, 'All time');
  assert.equal(all.period, 'All-time figures · 4 matches');
});

test('Matchups says the missing feed keeps every archetype unknown', async () => {
  const { session } = run;
  await openPage(session, 'matchups');
  await waitFor(async () => (await text(session, '.matchups-counts span')) === '0 of 4 matches identified', { what: 'the four matches counted', timeoutMs: 30000 });
  assert.equal(await text(session, '.matchups-rows p'),
    'Today\'s meta feed isn\'t loaded — archetypes are read from its ranked lists, so none can be named yet. Your matches are kept; they are identified once the feed downloads.');
  const unknown = await session.execute(() => {
    const el = document.querySelector('.matchups-counts .muted');
    return el && [el.textContent, el.getAttribute('title')];
  });
  assert.deepEqual(unknown, ['4 still unknown', 'Waiting for today\'s meta feed: archetypes are read from its ranked lists']);
});
