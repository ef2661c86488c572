'use strict';
// The alerts and the tray in the language the player reads, in the real program. One road run, so the
// profile carries across launches and the flows run in this order:
// - an English desktop: two sets reach the game tomorrow, one on an estimated date and one on an
//   official one; the release alert says of each what it is, as the Set Radar does;
// - a German desktop (LANGUAGE=de_DE, the language left at "system"): the release alert, the tray's
//   menu and title as a tray host reads them over D-Bus, and the hint of the first close, in German;
//   the language chosen in Settings then moves the tray along at once;
// - the next bundle bans a Standard card: the ban-list alert in German, as the Decks page's pulse;
// - a start in the tray: the tray speaks German though the window was never shown.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { phrase, filled } = require('../lib/dictionary');
const { openPage, pastFirstStart } = require('../lib/main_window');
const { pageTexts, pendingAlert, ALERT_PAGE_WAIT_MS } = require('../lib/windows');
const { trayMenu } = require('../lib/tray');
const fixture = require('../fixtures/set_radar');
const { routes: setsSite } = require('../routes/sets_site');

const GERMAN_DESKTOP = { LANGUAGE: 'de_DE', LC_ALL: undefined, LC_MESSAGES: undefined, LANG: 'C.UTF-8' };
const ENGLISH_DESKTOP = { LANGUAGE: undefined, LC_ALL: undefined, LC_MESSAGES: undefined, LANG: 'C.UTF-8' };
// The two sets of the road's feed that reach the game tomorrow.
const ESTIMATED = 'Road Tides';
const OFFICIAL = 'Road Crowns';
const FRESH_BAN = 'Road Fresh Ban';

// The road's sets feed; the mode "banned" adds one Standard ban to it.
const now = Date.now();
const banned = fixture.setsBundle(now);
banned.formats.standard.bans = [...banned.formats.standard.bans, { name: FRESH_BAN, scryfallId: '00000000-0000-4000-8000-00000000f0e5', setCode: 'zqa', reason: 'Format health' }];
const routes = (description) => {
  const table = setsSite(now)(description);
  for (const host of ['$MLG_SITE_HOST', '$MLG_SITE_MIRROR_HOST']) table[host].routes['/meta/sets.json'].modes.banned = { json: banned };
  return table;
};

const series = road.launchSeries({ routes: [routes] });
after(() => series.end());

// The release alert of `locale` for the road's two sets: the official one first, then the estimated one.
const releaseAlert = (locale) => ({
  title: phrase(locale, 'alerts.releaseTitleExpected'),
  body: [
    filled(locale, 'alerts.releaseHits', { names: OFFICIAL }),
    filled(locale, 'alerts.releaseEstimated', { names: ESTIMATED }),
    phrase(locale, 'alerts.releaseOpen'),
  ].join(' '),
});

// Waits for the alert whose title is `title` (the program's answer, while it lasts) and for the alert
// window to show its text; answers { alert, shown }.
async function alertShown(session, title) {
  let seen = null;
  const alert = await waitFor(async () => {
    const pending = await pendingAlert(session);
    seen = pending || seen;
    return pending && pending.title === title ? pending : null;
  }, { what: `the alert "${title}"`, timeoutMs: 60000 }).catch((error) => {
    throw new Error(`${error.message} (the last alert: ${JSON.stringify(seen)})`);
  });
  let shown = '';
  await waitFor(async () => {
    shown = ((await pageTexts(session))['#/toast'] || shown).replace(/\s+/g, ' ');
    return shown.includes(title) && alert.body.split('·').every((part) => shown.includes(part.trim()));
  }, { what: `the alert window showing "${title}"`, timeoutMs: ALERT_PAGE_WAIT_MS + 7000 }).catch((error) => {
    throw new Error(`${error.message} (it showed ${JSON.stringify(shown)})`);
  });
  return { alert, shown };
}

// The tray's words once the program has put them on the bus and they satisfy `ok`.
async function trayUntil(ok, what) {
  let last = null;
  await waitFor(async () => {
    last = trayMenu();
    return last && ok(last);
  }, { what, timeoutMs: 30000 }).catch((error) => {
    throw new Error(`${error.message} (the tray says ${JSON.stringify(last)})`);
  });
  return last;
}

// The tray's title and its menu's lines in `locale`, as the dictionaries spell them.
const trayIn = (locale) => ({
  title: phrase(locale, 'tray.tooltip'),
  labels: [phrase(locale, 'tray.open'), phrase(locale, 'tray.overlay'), undefined, phrase(locale, 'tray.quit')],
});
const traySays = (tray) => ({ title: tray.title, labels: tray.items.map((item) => item.label) });

test('an English desktop: the release alert says which of the two dates is estimated, as the Set Radar does', async () => {
  const session = await series.start({ env: ENGLISH_DESKTOP, firstStart: true });
  try {
    const { alert } = await alertShown(session, 'Arena drop expected tomorrow');
    assert.equal(alert.body,
      'Road Crowns hits MTG Arena tomorrow. Road Tides is expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.');
    assert.deepEqual({ title: alert.title, body: alert.body }, releaseAlert('en'));

    // The Set Radar calls the same date, and only that one, estimated.
    await pastFirstStart(session);
    await openPage(session, 'sets');
    const dates = await waitFor(() => session.execute(`
      const date = (code) => document.querySelector('.set-card[data-set="' + code + '"] .countdown small')?.textContent ?? null;
      const shown = { estimated: date("zqa"), official: date("zqb") };
      return shown.estimated && shown.official ? shown : null;`), { what: 'the two sets on the Set Radar', timeoutMs: 30000 });
    assert.match(dates.estimated, /· estimated$/, JSON.stringify(dates));
    assert.doesNotMatch(dates.official, /estimated/, JSON.stringify(dates));
  } finally {
    // The release alert goes out once a day: the next start is to send it again, in German.
    await session.execute('localStorage.removeItem("kst.sets.arenaNotifyDay")').catch(() => {});
    await series.stop();
  }
});

test('a German desktop: the release alert, the tray and the hint of the first close in German; the chosen language moves the tray along', async () => {
  const session = await series.start({ env: GERMAN_DESKTOP, firstStart: true });
  try {
    assert.equal(await session.execute('return document.documentElement.lang'), 'de');
    const { alert, shown } = await alertShown(session, phrase('de', 'alerts.releaseTitleExpected'));
    assert.deepEqual({ title: alert.title, body: alert.body }, releaseAlert('de'));
    assert.ok(shown.includes(filled('de', 'alerts.releaseEstimated', { names: ESTIMATED })), shown);
    for (const english of ['expected', 'estimated', 'hits', 'Open Set Radar']) assert.ok(!shown.includes(english), `"${english}" in ${shown}`);

    const tray = await trayUntil((t) => t.title === phrase('de', 'tray.tooltip'), 'the tray in German');
    assert.deepEqual(traySays(tray), trayIn('de'));
    assert.deepEqual(tray.items.map((item) => item.type ?? 'item'), ['item', 'item', 'separator', 'item']);

    // The first close to the tray: its hint in German.
    await pastFirstStart(session);
    const hidden = await session.evaluate('await window.__MLG__.invoke("main_window_hide_to_tray"); return true');
    assert.deepEqual(hidden, { value: true });
    const hint = await alertShown(session, phrase('de', 'tray.hintTitle'));
    assert.equal(hint.alert.body, phrase('de', 'tray.hintBody'));

    // Japanese chosen in Settings: the tray follows at once, without a restart.
    await session.evaluate('await window.__MLG__.invoke("presence_open_main"); return true');
    await openPage(session, 'settings');
    const japanese = await session.waitForElement('.settings-row select option[value="ja"]');
    await japanese.click();
    const inJapanese = await trayUntil((t) => t.title === phrase('ja', 'tray.tooltip'), 'the tray in Japanese');
    assert.deepEqual(traySays(inJapanese), trayIn('ja'));
    // Back to the desktop's language for the rest of the run.
    await (await session.waitForElement('.settings-row select option[value="system"]')).click();
    await trayUntil((t) => t.title === phrase('de', 'tray.tooltip'), 'the tray in German again');
  } finally {
    await series.stop();
  }
});

test('a German desktop: the ban-list alert for a new Standard ban in German, as the Decks page\'s pulse', async () => {
  const doubles = await series.doubles();
  for (const host of [road.host('MLG_SITE_HOST'), road.host('MLG_SITE_MIRROR_HOST')]) doubles.setMode(host, '/meta/sets.json', 'banned');
  const session = await series.start({ env: GERMAN_DESKTOP, firstStart: true });
  try {
    const summary = filled('de', 'pulses.banFormat', { format: 'Standard', changes: filled('de', 'pulses.banned', { n: 1 }) });
    const { alert } = await alertShown(session, phrase('de', 'pulses.banTitle'));
    assert.equal(alert.body, filled('de', 'alerts.banBody', { summary }));
    assert.equal(alert.body, 'Standard: 1 gebannt. Öffne Marrowlight für die vollständigen Listen.');

    await pastFirstStart(session);
    const pulse = await waitFor(() => session.execute('const el = document.querySelector(".pulse--bans"); return el ? el.innerText : null'),
      { what: 'the ban pulse on the Decks page', timeoutMs: 30000 });
    assert.ok(pulse.includes(`${summary} — ${FRESH_BAN}`), pulse);
  } finally {
    await series.stop();
    doubles.clearModes();
  }
});

test('a start in the tray: the tray speaks German though the window was never shown', async () => {
  const session = await series.start({ env: GERMAN_DESKTOP, args: ['--hidden'], firstStart: true });
  try {
    const tray = await trayUntil((t) => t.title === phrase('de', 'tray.tooltip'), 'the tray in German');
    assert.deepEqual(traySays(tray), trayIn('de'));
    assert.equal(await session.execute('return document.visibilityState'), 'hidden');
  } finally {
    await series.stop();
  }
});
