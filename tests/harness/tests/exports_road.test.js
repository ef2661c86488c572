'use strict';
// The exports on a fresh profile, which has no Downloads folder until something is saved there: My
// Stats' "Export CSV" and Settings' "Export diagnostic" each make the folder, with the modes the user's
// umask gives (0755 for the usual 022, not the program's private 0700), write their file into it (0644)
// and name it on the page.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const arena = require('../fixtures/arena_log');

// The user's usual umask, which the program is started with.
process.umask(0o022);

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const downloads = road.file('home', 'Downloads');
const now = Date.now();
const match = { id: 'fresh-m1', event: 'Ladder', deck: 'red', opponent: 'Thornwick#10001', startedAt: now - 20 * 60_000,
  endedAt: now - 12 * 60_000, games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 } };

let run;

before(async () => {
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), arena.logText([match]));
  fs.rmSync(downloads, { recursive: true, force: true });
  run = await road.launch();
  await waitFor(() => road.history().length === 1, { what: 'the match in the history' });
});

after(async () => {
  if (run) await run.close();
});

const mode = (p) => (fs.statSync(p).mode & 0o777).toString(8);

// Clicks the first element of `selector` (whose text is `label`, when given), once there is one.
async function click(selector, label = null) {
  await waitFor(() => run.session.execute((sel, text) => {
    const found = [...document.querySelectorAll(sel)].find((el) => text === null || el.textContent.trim() === text);
    if (found) found.click();
    return Boolean(found);
  }, selector, label), { what: `${selector} ${label ?? ''} to click` });
}

// The status line of `selector` once it has settled on one beginning with "Saved".
function savedStatus(selector) {
  return waitFor(() => run.session.execute((sel) => {
    const status = document.querySelector(sel);
    const text = status ? status.textContent.trim() : '';
    return /^(Saved|Could not|No folder)/.test(text) ? text : null;
  }, selector), { what: `the status of ${selector}` });
}

const kExports = [
  { what: 'My Stats\' CSV export', page: 'stats', button: 'Export CSV', buttons: '.stats-actions button',
    status: '.stats-actions [role="status"]', saved: /^Saved to (.*)$/, file: /^marrowlight-matches-\d{4}-\d\d-\d\d\.csv$/ },
  { what: 'Settings\' diagnostic export', page: 'settings', button: 'Export diagnostic', buttons: '.settings-actions button',
    status: '.settings-status[role="status"]', saved: /^Saved (.*)$/, file: /^marrowlight-diagnostic-\d{4}-\d\d-\d\d\.json$/ },
];

for (const e of kExports) {
  test(`${e.what} on a profile without Downloads makes the folder with the user's modes and writes into it`, async () => {
    fs.rmSync(downloads, { recursive: true, force: true });
    await click(`.nav-btn[data-page="${e.page}"]`);
    await click(e.buttons, e.button);
    const status = await savedStatus(e.status);
    const [, written] = e.saved.exec(status) ?? [];
    assert.ok(written, `the page names the file it wrote, not: ${status}`);
    assert.equal(path.dirname(written), downloads);
    assert.match(path.basename(written), e.file);
    assert.ok(fs.statSync(written).size > 0, 'the file holds the export');
    assert.equal(mode(downloads), '755', 'the Downloads folder is the user\'s, made with their umask');
    assert.equal(mode(written), '644');
  });
}
