'use strict';
// The service status banner trusts the first site that answers: a primary that says "down" is shown,
// although the mirror says all is well, and the mirror is not asked. The first poll runs 30 s after
// the shell mounted.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { phrase } = require('../lib/dictionary');
const { watchPage, pageTrouble } = require('../lib/page_watch');
const { waitFor } = require('../lib/webdriver');

const site = road.host('MLG_SITE_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
// The first poll's delay after mount, and room for the answer to be drawn.
const kFirstPollBoundMs = 45000;
let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/site_status.js')] });
  doubles.setMode(site, '/status.json', 'down');
  run = await road.launch();
  await watchPage(run.session);
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

test('a primary "down" shows though the mirror says operational; its details open the status page', async () => {
  const { session } = run;
  const text = await waitFor(
    () => session.execute('return document.querySelector(\'[data-banner="status"]\')?.textContent ?? null'),
    { what: 'the status banner', timeoutMs: kFirstPollBoundMs });
  assert.ok(text.startsWith(phrase('en', 'banners.trackingDown')), text);
  assert.ok(text.includes('primary: match tracking is offline'), text);
  assert.ok(text.includes('primary detail: the log reader is paused.'), text);
  assert.equal(road.requests({ host: site, path: '/status.json', method: 'GET' }).length, 1);
  assert.equal(road.requests({ host: mirror, path: '/status.json' }).length, 0, 'an answering primary leaves the mirror alone');
  assert.ok(await session.execute('return document.querySelector(\'[data-banner="status"]\').classList.contains("banner--warn")'));

  const before = road.opened('browser').length;
  await (await session.find('[data-banner="status"] button')).click();
  const opened = await waitFor(() => road.opened('browser').length > before && road.opened('browser'),
    { what: 'the status page at the browser recorder' });
  assert.deepEqual(opened.slice(before), [`https://${site}/status.html`]);
  assert.deepEqual(await pageTrouble(session), []);
});
