'use strict';
// The program built without a star catalogue (the plain build): the galaxy page opens, its loader says
// the catalogue was left out and how to make one, and the main window shows that with Retry.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');

let run;

after(async () => {
  if (run) await run.close();
});

test('a build without a catalogue says so when the galaxy opens', async () => {
  run = await road.launch();
  const { session } = run;
  await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
  await (await session.find('.galaxy-launch')).click();
  let failed = null;
  await waitFor(async () => (failed = await session.execute('return document.querySelector(".glimmerfen-failed")?.textContent ?? null')) !== null,
    { what: 'the failed view', timeoutMs: 60000 });
  assert.match(failed, /^Glimmerfen could not start/);
  assert.match(failed, /universe-meta\.json missing\. This build has no star catalogue: .*from-bulk.*-DMLG_GALAXY_DATA/);
  assert.match(failed, /Retry$/);
  const label = await session.execute('return document.querySelector(".glimmerfen-frame").contentDocument.getElementById("boot-label").textContent');
  assert.match(label, /^universe-meta\.json missing\./);
});
