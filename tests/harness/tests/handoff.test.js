'use strict';
// Hand-offs leave the program for the recorders: links a page opens in a new window go to the default
// browser or mail program of the test's XDG folders, and a revealed file reaches the file manager on the
// session bus, or its folder the default folder viewer when no file manager answers. Each program it
// starts runs with the user's umask, and an exported file has the user's usual mode.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');

const site = road.host('MLG_SITE_HOST');
let run;

// The umask the road starts the program with, as the kernel shows it ("0022"): the user's, which the
// program keeps for what the user saves and for the programs it hands off to.
const userUmask = fs.readFileSync('/proc/self/status', 'utf8').match(/^Umask:\s*(\d+)/m)[1];

// The umask of each start of a recorder, in order.
function recorderUmasks(kind) {
  const record = road.file('records', `${kind}.txt.umask`);
  return fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : [];
}

before(async () => {
  run = await road.launch();
});

after(async () => {
  if (run) await run.close();
});

test('the recorders are the desktop defaults of the test folders', () => {
  const url = `https://${site}/from-gio?a=1&b=%20two`;
  execFileSync('gio', ['open', url]);
  assert.deepEqual(road.opened('browser'), [url]);
});

// Puts a link to `url` opening in a new window on the page and clicks it as a user would.
async function clickLink(session, url) {
  await session.execute(`const a = document.createElement('a');
    a.id = 'road-link'; a.href = arguments[0]; a.target = '_blank'; a.textContent = 'road link';
    document.getElementById('road-link')?.remove();
    document.body.prepend(a);`, url);
  await (await session.find('#road-link')).click();
}

test('new-window links from the page reach the browser and mail recorders, the page stays', async () => {
  const { session } = run;
  const cases = [
    { url: `https://${site}/news?item=42#top`, kind: 'browser' },
    { url: 'mailto:support@example.org?subject=Road%20check', kind: 'mail' },
  ];
  for (const c of cases) {
    const before = road.opened(c.kind).length;
    await clickLink(session, c.url);
    const recorded = await waitFor(() => road.opened(c.kind).length > before && road.opened(c.kind),
      { what: `${c.url} at the ${c.kind} recorder` });
    assert.equal(recorded[recorded.length - 1], c.url);
  }
  assert.equal((await session.windowHandles()).length, 1, 'no window was opened inside the program');
  assert.equal(await session.execute('return location.protocol'), 'mlg-app:');
  // The program's own files are closed to others; the browser it starts is the user's program.
  for (const kind of ['browser', 'mail']) {
    assert.deepEqual([...new Set(recorderUmasks(kind))], [userUmask], `${kind} started with the user's umask`);
  }
});

test('text a page copies on a click reaches the X clipboard of the display', async () => {
  const { session } = run;
  await session.execute(`const b = document.createElement('button');
    b.id = 'road-copy'; b.textContent = 'Copy';
    b.addEventListener('click', () => {
      const area = document.createElement('textarea');
      area.value = arguments[0];
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    });
    document.body.prepend(b);`, 'Deck\n4 Llanowar Elves');
  await (await session.find('#road-copy')).click();
  assert.equal(await waitFor(() => road.clipboard(), { what: 'the clipboard' }), 'Deck\n4 Llanowar Elves');
});

test('a revealed file reaches FileManager1.ShowItems, else its folder the folder viewer', async () => {
  const { session } = run;
  const fileManager = await road.fileManager();
  let revealed;
  try {
    const answer = await session.evaluate('return await window.__MLG__.invoke("tracker_export_diagnostic", {});');
    assert.equal(answer.error, undefined, answer.error);
    revealed = answer.value;
    assert.ok(fs.existsSync(revealed), `${revealed} was written`);
    // An export is the user's file: the mode their umask gives, not the program's private one.
    assert.equal((fs.statSync(revealed).mode & 0o777).toString(8), (0o666 & ~parseInt(userUmask, 8)).toString(8));
    const calls = await waitFor(() => fileManager.calls().length > 0 && fileManager.calls(), { what: 'ShowItems' });
    assert.deepEqual(calls, [{ method: 'ShowItems', uris: [pathToFileURL(revealed).href], startupId: '' }]);
  } finally {
    await fileManager.stop();
  }
  assert.deepEqual(road.opened('files'), [], 'the file manager answered: no folder was opened');

  const again = await session.evaluate('return await window.__MLG__.invoke("tracker_export_diagnostic", {});');
  assert.equal(again.error, undefined, again.error);
  const folders = await waitFor(() => road.opened('files').length > 0 && road.opened('files'), { what: 'the folder viewer' });
  // GIO hands a local folder to a %u entry as its path.
  assert.deepEqual(folders, [path.dirname(again.value)]);
  assert.deepEqual(recorderUmasks('files'), [userUmask], 'the folder viewer started with the user\'s umask');
});
