'use strict';
// An alert whose text needs four lines, as the release alert naming two sets does, in the real alert
// window: the card shows all of it; a window asked for more height takes it, and one placed near the
// bottom of the screen moves up to stay on it. Then the release alert itself, sent by the program for
// two sets of real-length names, one of them on an estimated date, on a desktop whose panel leaves a
// smaller work area: all of its text in view, the window within that area.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { startWindowManager } = require('../lib/desktop');
const { alertFit, inAlertWindow, pendingAlert, ALERT_PAGE_WAIT_MS } = require('../lib/windows');
const setRadar = require('../fixtures/set_radar');

// The alert's own height, and one a larger text would ask for.
const ALERT_HEIGHT = 104;
const TALLER = 160;
const TITLE = 'Arena drop expected tomorrow';
const BODY = 'Duskmourn: House of Horror, Aetherdrift: Frontier Run are expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.';

let run;
let doubles;
let wm;
after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
  if (wm) await wm.stop();
});

async function showAlert(session) {
  const sent = await session.evaluate('await window.__MLG__.invoke("toast_show", { title: arguments[0], body: arguments[1] }); return true', TITLE, BODY);
  assert.deepEqual(sent, { value: true });
}

// Polls the alert window until `ok` holds for its fit; answers that fit.
async function alertUntil(session, ok, what) {
  let fit = null;
  await waitFor(async () => {
    fit = await inAlertWindow(session, alertFit);
    return fit && ok(fit);
  }, { what, timeoutMs: 40000 }).catch((error) => {
    throw new Error(`${error.message} (${JSON.stringify(fit)})`);
  });
  return fit;
}

const whole = (fit) => fit.leadCut <= 0 && fit.textOverflow <= 0 && fit.cardBottom <= fit.inner;

// The alert page asks for a height as a page with larger text would.
const askHeight = (session, height) =>
  inAlertWindow(session, (h) => {
    void window.__MLG__.invoke('toast_fit', { height: h });
    return true;
  }, height);

test('a four-line alert shows all of its text; a taller one grows down from the corner, and up near the screen\'s bottom', async () => {
  run = await road.launch();
  const { session } = run;
  await showAlert(session);
  const corner = await alertUntil(session, (f) => whole(f) && f.inner >= ALERT_HEIGHT, 'the whole alert at the corner');
  assert.equal(corner.top, 16);

  assert.equal(await askHeight(session, TALLER), true);
  const grown = await alertUntil(session, (f) => f.inner === TALLER, 'the alert grown at the corner');
  assert.ok(whole(grown) && grown.top === 16 && grown.cardBottom === TALLER, JSON.stringify(grown));

  // Placed by the player just above the screen's bottom edge: the taller alert moves up to stay on it.
  const low = corner.screenBottom - ALERT_HEIGHT - 4;
  const saved = await session.evaluate('await window.__MLG__.invoke("toast_save_geometry", { geometry: { x: 200, y: arguments[0] } }); return true', low);
  assert.deepEqual(saved, { value: true });
  await showAlert(session);
  await alertUntil(session, (f) => f.top === low, 'the next alert where it was placed');
  assert.equal(await askHeight(session, TALLER), true);
  const moved = await alertUntil(session, (f) => f.inner === TALLER && f.top < low, 'the grown alert moved up');
  assert.ok(moved.top + moved.inner <= moved.screenBottom, JSON.stringify(moved));
});

// The longest set names the game has had: 44 and 43 characters.
const LONG_NAMES = ['The Lord of the Rings: Tales of Middle-earth', "Commander Legends: Battle for Baldur's Gate"];
// A panel along the bottom of the 1080 px screen leaves a work area 800 px high.
const kWorkBottom = 800;

// The release alert's card and window as the player sees them, read in the alert page (pass it to
// `inAlertWindow`): the text
// element and each of its lines cut by nothing, the lead's line count, and the window against its
// monitor's work area (logical pixels).
const releaseFit = `
  const card = document.querySelector(".mlg-toast");
  const text = document.querySelector(".mlg-toast__text");
  const lead = document.querySelector(".mlg-toast__lead");
  if (!card || !text || !lead) return null;
  const lines = [...text.children];
  const range = document.createRange();
  range.selectNodeContents(lead);
  const box = card.getBoundingClientRect();
  const monitor = await window.__MLG__.window.currentMonitor();
  const at = await window.__MLG__.window.outerPosition();
  const size = await window.__MLG__.window.outerSize();
  const scale = await window.__MLG__.window.scaleFactor();
  const work = monitor && monitor.workArea;
  return {
    lead: lead.textContent,
    textCut: text.scrollHeight - text.clientHeight,
    linesCut: lines.map((l) => Math.max(l.scrollHeight - l.clientHeight, l.scrollWidth - l.clientWidth)),
    clamped: lines.map((l) => getComputedStyle(l).webkitLineClamp).filter((v) => v && v !== "none"),
    ellipsis: lines.map((l) => getComputedStyle(l).textOverflow).filter((v) => v === "ellipsis"),
    leadLines: new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size,
    textOverflow: Math.ceil(Math.max(...lines.map((l) => l.getBoundingClientRect().bottom)) - (box.bottom - parseFloat(getComputedStyle(card).paddingBottom))),
    cardBottom: Math.ceil(box.bottom),
    inner: innerHeight,
    top: at.y / scale,
    height: size.height / scale,
    work: work && { top: work.position.y / scale, bottom: (work.position.y + work.size.height) / scale },
  };`;

test('the release alert for two sets of real-length names, one on an estimated date, shows all of its text within the work area', async () => {
  if (run) await run.close();
  run = undefined;
  wm = await startWindowManager({ margins: { bottom: 1080 - kWorkBottom } });
  // Both sets reach the game tomorrow, the first on an estimated date.
  const bundle = setRadar.setsBundle(Date.now());
  bundle.sets[0].name = LONG_NAMES[0];
  bundle.sets[1].name = LONG_NAMES[1];
  const site = { cors: true, routes: { '/meta/sets.json': { json: bundle } } };
  doubles = await road.doubles({ routes: [require.resolve('../routes/meta_site.js'), { $MLG_SITE_HOST: site, $MLG_SITE_MIRROR_HOST: site }] });
  // The player placed alerts just above the panel: an alert taller than its own height must move up.
  const placedAt = kWorkBottom - 104 - 4;
  const geometry = road.file('data', 'com.marrowlight.desktop', 'toast-geometry.json');
  fs.mkdirSync(path.dirname(geometry), { recursive: true });
  fs.writeFileSync(geometry, JSON.stringify({ x: 200, y: placedAt }));

  // The alert is sent as the pages start: it is read from the launch on.
  run = await road.launch({ firstStart: true });
  const { session } = run;
  const alert = await waitFor(async () => {
    const shown = await pendingAlert(session);
    return shown && /^Arena drop/.test(shown.title) ? shown : null;
  }, { what: 'the release alert', timeoutMs: 60000 });
  assert.equal(alert.title, 'Arena drop expected tomorrow');
  // The second set's date is official, the first's estimated: a sentence for each.
  assert.equal(alert.body, `${LONG_NAMES[1]} hits MTG Arena tomorrow. ${LONG_NAMES[0]} is expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.`);

  // The alert lasts 7 s once drawn: the last look at it is the one to tell of.
  let fit = null;
  await waitFor(async () => {
    fit = (await inAlertWindow(session, releaseFit)) || fit;
    return fit && fit.lead === alert.body && fit.textCut <= 0 && fit.linesCut.every((c) => c <= 0) && fit.textOverflow <= 0 &&
      fit.cardBottom <= fit.inner && fit.top < placedAt;
  }, { what: 'the whole release alert, moved up into the work area', timeoutMs: ALERT_PAGE_WAIT_MS + 7000 }).catch((error) => {
    throw new Error(`${error.message} (${JSON.stringify(fit)})`);
  });
  assert.deepEqual(fit.clamped, [], JSON.stringify(fit));
  assert.deepEqual(fit.ellipsis, [], JSON.stringify(fit));
  assert.ok(fit.leadLines >= 5, `a text of ${fit.leadLines} lines tells nothing of a cut at four: ${JSON.stringify(fit)}`);
  assert.deepEqual(fit.work, { top: 0, bottom: kWorkBottom });
  assert.ok(fit.top >= fit.work.top && fit.top + fit.height <= fit.work.bottom, `the alert lies outside the work area: ${JSON.stringify(fit)}`);
  process.stderr.write(`release alert: ${fit.leadLines} lines of lead, ${fit.height} px high at y ${fit.top}\n`);
});
