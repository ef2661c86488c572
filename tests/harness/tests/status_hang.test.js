'use strict';
// A primary site that takes the status request and never answers is given 6 s, then the mirror is
// asked and its answer shown. The first poll runs 30 s after the shell mounted.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { phrase } = require('../lib/dictionary');
const { watchPage, pageTrouble } = require('../lib/page_watch');
const { waitFor } = require('../lib/webdriver');

const site = road.host('MLG_SITE_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
// The first poll's delay after mount, the primary's 6 s and room for the mirror's answer.
const kFallbackBoundMs = 52000;
// The primary's time-out; the mirror must not be asked before it ran out. The double sees each request
// only after its connection is made, and on a busy machine the first connection (name lookup, TLS
// with the run's new CA) can take seconds longer than the second, so the gap it logs is that much
// shorter than the page's wait: 2.5 s of room, still far from an early fall-back.
const kPrimaryPatienceMs = 3500;
let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/site_status.js')] });
  doubles.setMode(site, '/status.json', 'hang');
  doubles.setMode(mirror, '/status.json', 'degraded');
  run = await road.launch();
  await watchPage(run.session);
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

test('a primary hanging on the status request falls to the mirror after 6 s', async () => {
  const { session } = run;
  const text = await waitFor(
    () => session.execute('return document.querySelector(\'[data-banner="status"]\')?.textContent ?? null'),
    { what: 'the status banner from the mirror', timeoutMs: kFallbackBoundMs });
  assert.ok(text.startsWith(phrase('en', 'banners.trackingDegraded')), text);
  assert.ok(text.includes('mirror: match tracking is slow'), text);
  assert.ok(!text.includes('primary'), text);

  const [asked, ...again] = road.requests({ host: site, path: '/status.json' });
  const [fallback, ...more] = road.requests({ host: mirror, path: '/status.json' });
  assert.ok(asked && fallback, 'both sites were asked');
  assert.deepEqual([again.length, more.length], [0, 0], 'each once');
  const waited = Date.parse(fallback.time) - Date.parse(asked.time);
  assert.ok(waited >= kPrimaryPatienceMs, `the mirror was asked ${waited} ms after the primary`);
  assert.deepEqual(await pageTrouble(session), [], 'the abandoned request is no page error');
});
