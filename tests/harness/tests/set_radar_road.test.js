'use strict';
// The Set Radar in the real program. One road run, so the profile carries across launches and the
// flows run in order: a first start with the sets feed down (offline, then "Retry" with the site up),
// two sets reaching the game tomorrow (one alert naming both, the set pulse and the badge, nothing
// after a restart the same day), a released set's gallery from the program's built-in copy with both
// hosts failing, and a trailer whose page tries to leave the frame.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage, pastFirstStart } = require('../lib/main_window');
const { alertFit, inAlertWindow, pageTexts, pendingAlert, textOf, textsOf, ALERT_PAGE_WAIT_MS } = require('../lib/windows');
const fixture = require('../fixtures/set_radar');
const { routes } = require('../routes/sets_site');

const primary = road.host('MLG_SITE_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
const OFFLINE = 'Could not download the set radar and no cached copy exists. Check your connection — the app retries when you’re back online.';
const withGalleries = process.env.MLG_PROGRAM_WITH_GALLERIES;
const kKeys = { left: '\uE012', right: '\uE014', escape: '\uE00C' };

let doubles;
let run;

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

async function relaunch(options) {
  if (run) await run.quit();
  run = await road.launch(options);
  return run.session;
}

// Clicks the first element of `css` whose text matches `label`.
const clickText = (session, css, label) => waitFor(() => session.execute((sel, want) => {
  const el = [...document.querySelectorAll(sel)].find((e) => e.textContent.replace(/\s+/g, ' ').trim().match(new RegExp(want)));
  if (el) el.click();
  return !!el;
}, css, label.source), { what: `${css} ${label}` });

test('with the feed down and nothing stored the radar is offline, and Retry shows it once the site is up', async () => {
  doubles = await road.doubles({ routes: [routes()] });
  for (const host of [primary, mirror]) doubles.setMode(host, '/meta/sets.json', '503');
  const session = await relaunch();
  await openPage(session, 'sets');
  await waitFor(async () => (await textOf(session, '.sets-page h2')) === 'Set radar offline', { what: 'the offline radar', timeoutMs: 30000 });
  assert.equal(await textOf(session, '.sets-page p'), OFFLINE);
  assert.deepEqual([...new Set(road.requests({ path: '/meta/sets.json' }).map((r) => r.host))], [primary, mirror]);
  // The program as built by default carries no gallery of its own.
  assert.deepEqual(await session.evaluate('return (await fetch("/meta/sets/zqd.json")).status'), { value: 404 });

  for (const host of [primary, mirror]) doubles.setMode(host, '/meta/sets.json', 'quiet');
  await clickText(session, '.sets-page button', /^Retry$/);
  await waitFor(async () => (await textOf(session, '.sets-page h2')) === 'Set radar', { what: 'the radar', timeoutMs: 30000 });
  assert.deepEqual(await session.execute('return [...document.querySelectorAll(".live-row")].map((r) => r.dataset.set)'), ['zqc', 'zqd']);

  // The radar's quieter notes stay the radar's: once it has been shown, the Format Hub's hint keeps the
  // hub's own look.
  assert.equal(await session.execute('return getComputedStyle(document.querySelector(".sets-page .muted")).opacity'), '0.75');
  await clickText(session, '.sets-page .link-button', /^Format Hub$/);
  await session.waitForElement('.format-hub-page .hub-bans__hint', { timeoutMs: 30000 });
  assert.equal(await session.execute('return getComputedStyle(document.querySelector(".format-hub-page .hub-bans__hint")).opacity'), '1');
});

test('two sets reach the game tomorrow, one estimated: one alert names both, the pulse and the badge show, a restart sends nothing', async () => {
  assert.ok(withGalleries, 'MLG_PROGRAM_WITH_GALLERIES names the program built with the road galleries');
  doubles.clearModes();
  // The alert is asked for from the moment the page answers: it lasts 7 s, less than a slow start.
  let session = await relaunch({ binary: withGalleries, firstStart: true });
  // The program's alert is asked for from the start; the alert window is read while the alert lasts:
  // its page may take as long as the program waits for it, then the alert stays its 7 s.
  const alert = await waitFor(async () => {
    const shown = await pendingAlert(session);
    return shown && /^Arena drop/.test(shown.title) ? shown : null;
  }, { what: 'the release alert', timeoutMs: 60000 });
  let windowText = '';
  const seen = await waitFor(async () => {
    windowText = (await pageTexts(session))['#/toast'] || windowText;
    return windowText.includes(alert.title) ? { alert, window: windowText } : null;
  }, { what: 'the release alert in the alert window', timeoutMs: ALERT_PAGE_WAIT_MS + 7000 }).catch((error) => {
    throw new Error(`${error.message} (it showed ${JSON.stringify(windowText)})`);
  });
  assert.deepEqual([seen.alert.title, seen.alert.body], [
    'Arena drop expected tomorrow',
    // Only Road Tides' date is estimated; Road Crowns' is official.
    'Road Crowns hits MTG Arena tomorrow. Road Tides is expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.',
  ]);
  assert.match(seen.window, /Road Crowns hits MTG Arena tomorrow\. Road Tides is expected/);
  // The card shows its whole text, within the window and the screen.
  let fit = null;
  await waitFor(async () => {
    fit = await inAlertWindow(session, alertFit);
    return fit && fit.leadCut <= 0 && fit.textOverflow <= 0 && fit.cardBottom <= fit.inner;
  }, { what: 'the whole release alert in its window', timeoutMs: 7000 }).catch((error) => {
    throw new Error(`${error.message} (${JSON.stringify(fit)})`);
  });
  assert.ok(fit.top + fit.inner <= fit.screenBottom, JSON.stringify(fit));
  await pastFirstStart(session);

  await openPage(session, 'daily');
  const pulse = await waitFor(() => textOf(session, '.pulse--sets .pulse__text'), { what: 'the set pulse', timeoutMs: 30000 });
  assert.equal(pulse, 'Road Tides expected on Arena tomorrow · 30 spoiled · +1 more set');
  assert.equal(await textOf(session, '.nav-btn[data-page="sets"] .nav-btn__badge'), '1d');

  // A restart the same day: the pulse again once the bundle is in, and no alert. An alert sent then
  // would be asked for by the program before the question below (commands run in order).
  const downloads = road.requests({ path: '/meta/sets.json' }).length;
  session = await relaunch({ binary: withGalleries });
  await openPage(session, 'daily');
  await waitFor(() => textOf(session, '.pulse--sets'), { what: 'the set pulse after the restart', timeoutMs: 30000 });
  assert.equal(road.requests({ path: '/meta/sets.json' }).length, downloads + 1);
  assert.equal(await pendingAlert(session), null);
});

test('a released set\'s gallery comes from the built-in copy when both hosts fail, and the arrow keys step its drawer', async () => {
  doubles.setMode(primary, '/meta/sets/zqd.json', '503');
  doubles.setMode(mirror, '/meta/sets/zqd.json', '404');
  const { session } = run;
  await openPage(session, 'sets');
  await clickText(session, '.live-row[data-set="zqd"] button', /^Previews \(12\)$/);
  await waitFor(async () => (await textOf(session, '.gallery__counts')) === '48 cards', { what: 'the built-in gallery', timeoutMs: 30000 });
  // The grid lays out what is near the view: the first cards, not all of them.
  const laidOut = await textsOf(session, '.gallery-cell__name');
  assert.equal(laidOut[0], 'Built-in ZQD Card 1');
  assert.ok(laidOut.length >= 12 && laidOut.length <= 48, `${laidOut.length} cards laid out`);
  const asked = road.requests({ path: '/meta/sets/zqd.json' });
  assert.deepEqual(asked.map((r) => r.host), [primary, mirror]);
  for (const r of asked) assert.match(r.userAgent || '', /^Marrowlight\//);
  // A block counts as near 600 px before it scrolls into view, also inside the window's scrolling
  // content area: scrolled to 300 px under the visible edge, the second block is laid out.
  const below = await session.execute(`
    const block = document.querySelectorAll(".gallery-block")[1];
    const scroller = document.querySelector(".content");
    if (!block || !block.classList.contains("gallery-block--waiting")) return null;
    const gap = block.getBoundingClientRect().top - Math.min(innerHeight, scroller.getBoundingClientRect().bottom);
    if (gap > 300) scroller.scrollTop += gap - 300;
    return gap;`);
  assert.ok(below > 600, `the second block starts ${below} px under the view, waiting`);
  await waitFor(() => session.execute('return !document.querySelectorAll(".gallery-block")[1].classList.contains("gallery-block--waiting")'), {
    what: 'the second block laid out 300 px before it shows',
  });
  await session.execute('document.querySelector(".content").scrollTop = 0');

  await clickText(session, '.gallery-cell__name', /^Built-in ZQD Card 1$/);
  const position = () => textOf(session, 'dialog.card-drawer[open] .card-drawer__position');
  await waitFor(async () => (await position()) === '1 / 48', { what: 'the drawer' });
  await session.keys(kKeys.right);
  await waitFor(async () => (await position()) === '2 / 48', { what: 'the next card' });
  assert.equal(await textOf(session, 'dialog.card-drawer[open] h3'), 'Built-in ZQD Card 2');
  await session.keys(kKeys.left + kKeys.left);
  await waitFor(async () => (await position()) === '48 / 48', { what: 'the last card, wrapping around' });
  await session.keys(kKeys.escape);
  await waitFor(() => session.execute('return document.querySelector("dialog.card-drawer") === null'), { what: 'the drawer to close' });
});

test('a trailer plays the site\'s embed page, which can neither move the window nor open one unasked; YouTube ↗ reaches the browser', async () => {
  const { session } = run;
  const videoHost = road.host('MLG_VIDEO_HOST');
  await openPage(session, 'daily');
  await openPage(session, 'sets');
  const handles = (await session.windowHandles()).length;
  await clickText(session, '.set-card[data-set="zqa"] button', /View trailer/);
  const src = await waitFor(() => session.execute('const f = document.querySelector("dialog.trailer-dialog[open] iframe"); return f && f.src'), { what: 'the trailer frame' });
  assert.equal(src, `https://${primary}/yt-embed.html?v=${fixture.kTrailer}`);
  const reports = () => road.requests({ host: primary, path: '/yt-embed-report' }).map((r) => r.query);
  await waitFor(() => reports().length > 0, { what: 'the embed page to run', timeoutMs: 30000 });
  assert.deepEqual(road.requests({ host: primary, path: '/yt-embed.html' }).map((r) => r.query.v), [fixture.kTrailer]);
  await waitFor(() => road.requests({ host: road.host('MLG_VIDEO_EMBED_HOST'), path: `/embed/${fixture.kTrailer}` }).length > 0, { what: 'the player' });

  // A click in the frame: the page tries to take the window away, then to open one.
  const inFrame = async (button) => {
    await session.switchToFrame(await session.find('dialog.trailer-dialog iframe'));
    try {
      await (await session.find(button)).click();
    } finally {
      await session.switchToParentFrame();
    }
  };
  await inFrame('#leave');
  await waitFor(() => reports().some((r) => r.step === 'leave'), { what: 'the attempt to leave' });
  assert.match(await session.url(), /^mlg-app:/);
  await inFrame('#pop');
  // Opened after a click, the window goes to the browser, not into the program.
  await waitFor(() => road.opened('browser').length > 0, { what: 'the popup in the browser recorder' });
  assert.deepEqual(road.opened('browser'), [`https://${videoHost}/watch?v=popup`]);

  // Before and after the clicks, the window stayed on the Set Radar with the trailer open, and the
  // page opened nothing by itself.
  assert.deepEqual(reports().map((r) => r.step), ['load', 'leave', 'pop']);
  assert.match(await session.url(), /^mlg-app:/);
  assert.equal(await session.execute('return document.querySelector("dialog.trailer-dialog[open]") !== null && document.querySelector(".sets-page") !== null'), true);
  assert.equal((await session.windowHandles()).length, handles);
  assert.deepEqual(road.requests({ host: videoHost }), []);

  await clickText(session, 'dialog.trailer-dialog button', /^YouTube ↗$/);
  await waitFor(() => road.opened('browser').length > 1, { what: 'the watch page in the browser recorder' });
  assert.equal(road.opened('browser')[1], `https://${videoHost}/watch?v=${fixture.kTrailer}`);
  await session.execute('document.querySelector(".trailer-dialog__close").focus()');
  await session.keys(kKeys.escape);
  await waitFor(() => session.execute('return document.querySelector("dialog.trailer-dialog") === null'), { what: 'the trailer to close' });
});
