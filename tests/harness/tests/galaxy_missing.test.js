'use strict';
// The program built without a star catalogue (the plain build): the galaxy page opens and tells the
// player, in the player's language and in plain words, that this build has no star catalogue and where
// to read how to get one, with no file names or build settings and nothing of the galaxy's own boot
// screen showing through behind it.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { phrase } = require('../lib/dictionary');
const png = require('../lib/png');

let run;
let doubles;

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

const failedView = (session) => session.execute(`const view = document.querySelector('.glimmerfen-failed');
  if (!view) return null;
  const r = view.getBoundingClientRect();
  return { title: view.querySelector('h2')?.textContent ?? null, body: view.querySelector('p')?.textContent ?? null,
    buttons: view.querySelectorAll('button').length, background: getComputedStyle(view).backgroundColor,
    frame: getComputedStyle(document.querySelector('.glimmerfen-frame')).visibility,
    label: document.querySelector('.glimmerfen-frame').contentDocument.getElementById('boot-label')?.textContent ?? null,
    box: { x: Math.round(r.x), y: Math.round(r.y), w: Math.round(r.width), h: Math.round(r.height) }, ratio: devicePixelRatio };`);

// The failed view's pixels, every third one.
async function viewPixels(session, box, ratio) {
  const shot = png.decode(await session.screenshot());
  const out = [];
  for (let y = box.y + 2; y < box.y + box.h - 2; y += 3) {
    for (let x = box.x + 2; x < box.x + box.w - 2; x += 3) {
      out.push(shot.at(Math.min(shot.width - 1, Math.round(x * ratio)), Math.min(shot.height - 1, Math.round(y * ratio))).slice(0, 3).join(','));
    }
  }
  return out;
}

test('a build without a catalogue tells the player so, in plain words and in their language', async () => {
  // A feed that loads, so no banner comes and goes above the page between the two pictures below.
  doubles = await road.doubles({ routes: [require.resolve('../routes/meta_site.js')] });
  run = await road.launch({ env: { LANGUAGE: 'de' } });
  const { session } = run;
  await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
  await (await session.find('.galaxy-launch')).click();
  let view = null;
  await waitFor(async () => (view = await failedView(session)) !== null, { what: 'the failed view', timeoutMs: 60000 });

  assert.equal(view.title, phrase('de', 'glimmerfen.noCatalogueTitle'));
  assert.equal(view.body, phrase('de', 'glimmerfen.noCatalogue'));
  assert.match(view.body, /„The card galaxy“/, 'it points to the README section by its name');
  assert.doesNotMatch(`${view.title} ${view.body}`, /universe|\.json|\.bin|MLG_|-D[A-Z]|tools\/|from-bulk/);
  assert.equal(view.buttons, 0, 'no Retry: trying again cannot bring the stars into this build');
  // The galaxy's own boot screen says it too (in English, for the galaxy run by itself in a browser).
  assert.match(view.label, /^This build has no star catalogue/);

  // Nothing of the frame shows through: the view's pixels stay the same when the frame's own page
  // turns white behind it.
  assert.equal(view.frame, 'hidden');
  assert.match(view.background, /^rgb\(\d+, \d+, \d+\)$/, `an opaque background, not ${view.background}`);
  const before = await viewPixels(session, view.box, view.ratio);
  await session.execute(`const inner = document.querySelector('.glimmerfen-frame').contentDocument;
    inner.getElementById('boot').style.background = '#fff';
    inner.getElementById('boot-label').style.color = '#fff';`);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const after = await viewPixels(session, view.box, view.ratio);
  const differing = before.filter((p, i) => p !== after[i]).length;
  assert.equal(differing, 0, `${differing} of ${before.length} pixels of the view changed with the frame's page behind it`);
});
