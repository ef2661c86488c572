'use strict';
// An alert whose text needs four lines, as the release alert naming two sets does, in the real alert
// window: the card shows all of it; a window asked for more height takes it, and one placed near the
// bottom of the screen moves up to stay on it.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { alertFit, inAlertWindow } = require('../lib/windows');

// The alert's own height, and one a larger text would ask for.
const ALERT_HEIGHT = 104;
const TALLER = 160;
const TITLE = 'Arena drop expected tomorrow';
const BODY = 'Duskmourn: House of Horror, Aetherdrift: Frontier Run are expected on MTG Arena tomorrow (estimated date). Open Set Radar for the gallery.';

let run;
after(async () => {
  if (run) await run.close();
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
