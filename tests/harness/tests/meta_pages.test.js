'use strict';
// The meta pages in the real program: a first start with the site down, the board read from the
// mirror when the primary fails, the cached board after a restart with the site down, a deck page with
// yesterday's change and the import text on the X clipboard, and the Events page opening a result in
// the browser. One road run: the profile (and the stored copy of the feed) carries across launches, so
// the flows run in this order.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { site } = require('../routes/meta_site');

const primary = road.host('MLG_SITE_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
const images = 'cards.scryfall.io';
const UNAVAILABLE = 'Could not download the meta feed and no previously downloaded copy exists on this machine.';

const series = road.launchSeries({ routes: [require.resolve('../routes/meta_site.js')] });
const start = () => series.start();
const stop = () => series.stop();
let doubles;

after(() => series.end());

const bodyText = (session) => session.execute('return document.body.innerText');
const deckIds = (session) =>
  session.execute('return [...document.querySelectorAll(".board .deck-card")].map((el) => el.getAttribute("data-deck-id"))');

test('first start with the site down: no decks, the feed message, no images asked', async () => {
  doubles = await series.doubles();
  for (const host of [primary, mirror]) doubles.setMode(host, '*', '503');
  const session = await start();
  try {
    const strip = () => session.execute('const el = document.querySelector(".error-strip"); return el ? el.innerText : ""');
    // The message comes once both hosts have failed; the empty state may show before that.
    await waitFor(async () => (await strip()).includes(UNAVAILABLE), { what: 'the feed message', timeoutMs: 30000 });
    assert.ok((await bodyText(session)).includes('No deck data available'));
    assert.equal(await session.execute('return document.querySelectorAll(".deck-card").length'), 0);
    assert.deepEqual(road.requests({ host: images }), []);
    // Both hosts were asked, through the program's HTTP client.
    const asked = road.requests({ path: '/meta/latest.json' });
    assert.deepEqual([...new Set(asked.map((r) => r.host))], [primary, mirror]);
  } finally {
    await stop();
    doubles.clearModes();
  }
});

test('primary down, mirror up: the featured Bo1 board in rank order, read with the program', async () => {
  doubles.setMode(primary, '*', '503');
  const session = await start();
  try {
    const board = site.latest.formats[0].bo1DeckIds;
    await waitFor(async () => (await deckIds(session)).length === 8, { what: 'the board', timeoutMs: 30000 });
    assert.deepEqual(await deckIds(session), board);
    const latest = road.requests({ path: '/meta/latest.json' });
    assert.deepEqual([...new Set(latest.map((r) => r.host))], [primary, mirror]);
    for (const r of latest) assert.match(r.userAgent || '', /^Marrowlight\//);
    await waitFor(() => road.requests({ host: primary, path: '/meta/history.json' }).length > 0 || road.requests({ host: mirror, path: '/meta/history.json' }).length > 0, {
      what: 'the history download',
    });
    const history = road.requests({ path: '/meta/history.json' });
    assert.ok(history.every((r) => /^\?t=\d+$/.test(r.search)), JSON.stringify(history.map((r) => r.search)));
    await waitFor(() => road.requests({ host: images }).length > 0, { what: 'the board art' });
  } finally {
    await stop();
    doubles.clearModes();
  }
});

test('restart with the site down: the stored board at once, marked cached', async () => {
  for (const host of [primary, mirror]) doubles.setMode(host, '*', '503');
  const session = await start();
  try {
    await waitFor(async () => (await deckIds(session)).length === 8, { what: 'the cached board', timeoutMs: 30000 });
    await waitFor(async () => (await bodyText(session)).includes('showing your last downloaded meta'), { what: 'the cached banner' });
    assert.match(await session.execute('return document.querySelector(".topbar__meta")?.innerText || ""'), /cached/);
  } finally {
    await stop();
    doubles.clearModes();
  }
});

test('a deck page fetches yesterday, shows its change, and copies the import text to the X clipboard', async () => {
  const session = await start();
  try {
    const id = 'standard-bo1-deck-1';
    const card = await session.waitForElement(`.board .deck-card[data-deck-id="${id}"]`, { timeoutMs: 30000 });
    await card.click();
    await waitFor(async () => (await bodyText(session)).includes('What changed in'), { what: 'the archetype diff', timeoutMs: 60000 });
    const deck = site.latest.decks[id];
    const lines = await session.execute('return [...document.querySelectorAll(".diff-lines li")].map((li) => li.innerText)');
    // Changed lines in name order.
    assert.deepEqual(lines, ['25→24 Mountain', `3→4 ${deck.mainboard[0].name}`]);
    assert.ok(road.requests({ path: `/meta/${site.yesterday}.json` }).some((r) => /^\?t=\d+$/.test(r.search)));
    // No match recorded on this profile: under "Your record" stands the tracker's onboarding card.
    await session.waitForElement('.your-record .onboarding-card--compact', { timeoutMs: 30000 });
    assert.equal(await session.execute('return document.querySelector(".your-record > h4").textContent'), 'Your record');
    const copy = await session.find('.deck-bar .btn--primary');
    await copy.click();
    const expected = ['Deck', ...deck.mainboard.map((c) => `${c.count} ${c.name}`), '', 'Sideboard', ...deck.sideboard.map((c) => `${c.count} ${c.name}`)].join('\n');
    await waitFor(() => road.clipboard('clipboard') === expected, { what: 'the import text on the clipboard' });
  } finally {
    await stop();
  }
});

test('Events lists only allowed recent events, and Open hands the result page to the browser', async () => {
  const session = await start();
  try {
    const nav = await session.waitForElement('[data-page="meta"]', { timeoutMs: 30000 });
    await nav.click();
    await waitFor(async () => (await session.execute('return document.querySelectorAll(".event-card").length')) > 0, { what: 'the events' });
    const ids = await session.execute('return [...document.querySelectorAll(".event-card")].map((el) => el.getAttribute("data-event-id"))');
    assert.deepEqual(ids, ['evt-arena', 'evt-explorer']);
    const open = await session.find('.event-card[data-event-id="evt-arena"] .btn--primary');
    await open.click();
    await waitFor(() => road.opened('browser').includes('https://melee.gg/Tournament/View/101'), { what: 'the browser recorder' });
  } finally {
    await stop();
  }
});
