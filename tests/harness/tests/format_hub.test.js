'use strict';
// The Format Hub in the real program. One road run, so the profile (the stored sets bundle and the ban
// list last seen) carries across launches and the flows run in this order: a first start with the site
// down shows the hub offline, and "Retry" with the site back shows it (that download is the baseline of
// the ban lists); the next day's bundle bans a Standard card and lifts a Pioneer ban, which the alert and
// the Decks page's ban pulse announce when the network comes back, until "Format Hub →" opens the
// Standard tab, for good after a restart; a shift-click on the new ban opens the board deck that plays
// it; and with the primary down the mirror's older bundle changes nothing.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const { pageTexts } = require('../lib/windows');
const { hub } = require('../routes/format_hub');

const primary = road.host('MLG_SITE_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
const UNAVAILABLE = 'Could not download the format lists (legality, rotation and bans) and no cached copy exists.';
const BAN_TITLE = 'Banned & Restricted update';
const SHIFT = '\uE008';

const series = road.launchSeries({ routes: [require.resolve('../routes/format_hub.js')] });
const start = () => series.start();
const stop = () => series.stop();
let doubles;

after(() => series.end());

const bodyText = (session) => session.execute('return document.body.innerText');
const hubTab = (session) => session.execute('const el = document.querySelector(".format-hub"); return el ? el.getAttribute("data-tab") : null');
const banNames = (session) => session.execute('return [...document.querySelectorAll(".hub-ban__name")].map((el) => el.textContent)');
const banPulse = (session) => session.execute('const el = document.querySelector(".pulse--bans"); return el ? el.innerText : null');
const setsAnswered = (host, count) => road.requests({ host, path: '/meta/sets.json' }).length >= count;

// The alert window's text once it shows `pattern`, else undefined after the wait.
async function alertSays(session, pattern) {
  let last = '';
  await waitFor(async () => {
    last = (await pageTexts(session))['#/toast'] || '';
    return pattern.test(last);
  }, { what: `the alert showing ${pattern}`, timeoutMs: 30000 }).catch((e) => {
    throw new Error(`${e.message}; the alert says ${JSON.stringify(last)}`);
  });
  return last;
}

test('site down with nothing stored: the hub offline, and Retry with the site up shows it', async () => {
  doubles = await series.doubles();
  for (const host of [primary, mirror]) doubles.setMode(host, '*', '503');
  const session = await start();
  try {
    await openPage(session, 'formats');
    await waitFor(async () => (await bodyText(session)).includes('Format hub offline'), { what: 'the offline hub', timeoutMs: 30000 });
    assert.ok((await session.execute('return document.querySelector(".page-error__message").innerText')).startsWith(UNAVAILABLE));
    assert.equal(await hubTab(session), null);
    doubles.clearModes();
    const retry = await session.waitForElement('.format-hub-state .btn--primary');
    assert.equal(await retry.text(), 'Retry');
    await retry.click();
    await waitFor(async () => (await hubTab(session)) === 'standard', { what: 'the hub on its Standard tab', timeoutMs: 30000 });
    assert.deepEqual(await banNames(session), ['Road Old Ban']);
    assert.ok((await bodyText(session)).includes(`Snapshot ${hub.yesterday}`));
  } finally {
    await stop();
  }
});

test('a Standard ban and a Pioneer unban: the alert and the pulse, until the Format Hub opens', async () => {
  // The new lists arrive once the program runs (the network comes back), so the test watches the alert
  // from its start: an alert sent while the window was still starting could be gone before it looks.
  for (const host of [primary, mirror]) doubles.setMode(host, '/meta/sets.json', '503');
  const asked = road.requests({ host: mirror, path: '/meta/sets.json' }).length;
  const session = await start();
  try {
    await waitFor(() => setsAnswered(mirror, asked + 1), { what: 'the sets download at start' });
    doubles.setMode(primary, '/meta/sets.json', 'changed');
    doubles.setMode(mirror, '/meta/sets.json', 'ok');
    road.setOnline(false);
    await waitFor(() => session.execute('return navigator.onLine === false'), { what: 'the page to go offline' });
    road.setOnline(true);
    // The alert page sets each " · " part of the summary on a line of its own.
    const alert = (await alertSays(session, /Banned & Restricted update/)).replace(/\s+/g, ' ');
    assert.match(alert, /Standard: 1 banned (· )?Pioneer: 1 unbanned\. Open Marrowlight for the full lists\./);
    await waitFor(async () => (await banPulse(session)) !== null, { what: 'the ban pulse on the Decks page', timeoutMs: 30000 });
    const pulse = await banPulse(session);
    assert.match(pulse, /Banned & Restricted update/);
    assert.ok(pulse.includes(`Standard: 1 banned · Pioneer: 1 unbanned — ${hub.newBan.name}, ${hub.liftedBan.name}`), pulse);
    const open = await session.find('.pulse--bans .pulse__cta');
    assert.equal(await open.text(), 'Format Hub →');
    await open.click();
    await waitFor(async () => (await hubTab(session)) === 'standard', { what: 'the Standard tab' });
    assert.deepEqual(await banNames(session), ['Road Old Ban', hub.newBan.name]);
    await openPage(session, 'daily');
    await session.waitForElement('.board .deck-card', { timeoutMs: 30000 });
    assert.equal(await banPulse(session), null);
  } finally {
    await stop();
  }
});

test('after a restart the pulse stays gone, and a shift-click on the ban opens the deck that plays it', async () => {
  const before = road.requests({ path: '/meta/sets.json' }).length;
  const session = await start();
  try {
    await session.waitForElement('.board .deck-card', { timeoutMs: 30000 });
    await waitFor(() => road.requests({ path: '/meta/sets.json' }).length > before, { what: 'the sets download' });
    await openPage(session, 'formats');
    await waitFor(async () => (await banNames(session)).includes(hub.newBan.name), { what: 'the new ban on the hub', timeoutMs: 30000 });
    await openPage(session, 'daily');
    assert.equal(await banPulse(session), null);

    await openPage(session, 'formats');
    const ban = await session.waitForElement(`.hub-ban[title^="${hub.newBan.name} — banned"]`);
    await ban.clickWith(SHIFT);
    await waitFor(async () => (await session.execute('const el = document.querySelector(".deck-page"); return el ? el.getAttribute("data-deck-id") : null')) === 'standard-bo1-deck-1', {
      what: 'the deck page of standard-bo1-deck-1',
    });
    assert.deepEqual(road.opened('browser'), []);
  } finally {
    await stop();
  }
});

test("primary down: the mirror's older bundle changes nothing", async () => {
  doubles.clearModes();
  doubles.setMode(primary, '*', '503');
  const mirrorAsked = road.requests({ host: mirror, path: '/meta/sets.json' }).length;
  const session = await start();
  try {
    await waitFor(() => setsAnswered(mirror, mirrorAsked + 1), { what: "the mirror's sets bundle", timeoutMs: 30000 });
    await openPage(session, 'formats');
    await waitFor(async () => (await banNames(session)).includes(hub.newBan.name), { what: 'the stored ban list', timeoutMs: 30000 });
    assert.ok((await bodyText(session)).includes(`Snapshot ${hub.today}`));
    await openPage(session, 'daily');
    await session.waitForElement('.board .deck-card', { timeoutMs: 30000 });
    assert.equal(await banPulse(session), null);
    assert.ok(!((await pageTexts(session))['#/toast'] || '').includes(BAN_TITLE));
  } finally {
    await stop();
  }
});
