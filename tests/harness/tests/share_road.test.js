'use strict';
// The share cards in the real views: each card saved from its control is a real PNG of its size whose
// top bar is the accent; saving twice gives a second file with the same pixels beside the first; "Copy
// image" leaves a PNG of that size on the X clipboard; "Post on X" hands the compose page with the
// caption to the browser and saves the PNG; with the disk full the page says so and no file is left.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { textOf: text, openPage } = require('../lib/windows');
const png = require('../lib/png');
const arena = require('../fixtures/arena_log');
const fixture = require('../fixtures/analysis_season');

const kMinute = 60_000;
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const downloads = road.file('home', 'Downloads');
const kLime = [184, 240, 0];

// A block of five Bo1 matches on Mono Red Aggro that ended an hour ago, three against Road Elves.
const now = Date.now();
const matches = Array.from({ length: 5 }, (_, i) => ({
  m: { id: `sh-m${i + 1}`, event: 'Ladder', deck: 'red', opponent: `Share#${300 + i}`, startedAt: now - (110 - i * 10) * kMinute,
    endedAt: now - (104 - i * 10) * kMinute, games: [{ start: 'play', won: i !== 1 }], rankAfter: { class: 'Gold', level: 2 } },
  elves: i < 3,
}));

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [fixture.siteRoutes()] });
  fs.mkdirSync(logFolder, { recursive: true });
  const elves = [93001, 93002, 93003, 93004];
  const lines = [...arena.sessionLines(), ...matches.flatMap(({ m, elves: e }) => (e ? arena.withOpponentCards(arena.matchLines(m), elves, 'Forest') : arena.matchLines(m)))];
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${lines.join('\n')}\n`);
});

after(async () => {
  try { execFileSync('umount', [downloads], { stdio: 'ignore' }); } catch { /* not mounted */ }
  if (run) await run.close();
  if (doubles) await doubles.close();
});


// Picks `option` of the share menu inside `scope` with real clicks (a gesture, as a user's), and
// answers the status the menu settles on.
async function share(session, scope, option) {
  const button = await session.waitForElement(`${scope} .share-menu__button`, { timeoutMs: 30000 });
  await waitFor(async () => !(await session.execute((sel) => document.querySelector(sel).disabled, `${scope} .share-menu__button`)), { what: 'the share button to be free' });
  await button.click();
  const item = await session.waitForElement(`${scope} .share-menu__option[data-option="${option}"]`);
  await item.click();
  return waitFor(async () => {
    const status = await text(session, `${scope} .share-menu__status`);
    return status && status !== 'Rendering…' ? status : null;
  }, { what: `the outcome of ${option} in ${scope}`, timeoutMs: 90000 });
}

const saved = (name) => path.join(downloads, name);

// The PNG at `file`: its size, and that it decodes with the accent along its top.
function checkCard(file, width, height) {
  const bytes = fs.readFileSync(file);
  const head = png.header(bytes);
  assert.deepEqual([head.width, head.height], [width, height], file);
  const image = png.decode(bytes);
  for (const x of [width * 0.25, width * 0.5, width * 0.75].map(Math.round)) {
    const [r, g, b, a] = image.at(x, 3);
    assert.ok(Math.abs(r - kLime[0]) <= 10 && Math.abs(g - kLime[1]) <= 10 && Math.abs(b - kLime[2]) <= 10 && a === 255,
      `${path.basename(file)}: the top bar at (${x}, 3) is ${[r, g, b, a]}, not lime`);
  }
  return image;
}

// The clipboard's image, as the X server hands it over (a card with its grain is a few MiB).
function clipboardPng() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard', '-t', 'image/png'], { timeout: 15000, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 * 1024 * 1024 });
  } catch {
    return Buffer.alloc(0);
  }
}

function clipboardTargets() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard', '-t', 'TARGETS'], { timeout: 5000, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).split('\n').join(', ');
  } catch (e) {
    return `none (${e.message})`;
  }
}

test('cards saved, copied and posted from their controls are real PNGs', async () => {
  run = await road.launch();
  const { session } = run;

  await openPage(session, 'stats', waitFor);
  await waitFor(() => session.execute(() => {
    const b = [...document.querySelectorAll('.filter-bars .chip')].find((c) => c.textContent === 'All time');
    if (b) b.click();
    return document.querySelectorAll('.match-history tr.match-row').length === 5;
  }), { what: 'five matches on My Stats', timeoutMs: 60000 });

  // The week recap, saved twice: two files, the same pixels.
  assert.equal(await share(session, '.season-story', 'save'), 'Saved PNG — drop it into Discord or X');
  const first = checkCard(saved('marrowlight-recap.png'), 1080, 1080);
  assert.equal(await share(session, '.season-story', 'save'), 'Saved PNG — drop it into Discord or X');
  const second = checkCard(saved('marrowlight-recap (2).png'), 1080, 1080);
  assert.ok(first.data.equals(second.data), 'saving twice draws the same card');

  // Copied as an image.
  assert.equal(await share(session, '.season-story', 'copy-image'), 'Image copied — paste in Discord');
  const copied = await waitFor(() => { const b = clipboardPng(); return b.length > 0 ? b : null; }, { what: 'an image on the clipboard' })
    .catch((e) => { throw new Error(`${e.message}; targets: ${clipboardTargets()}`); });
  assert.deepEqual(Object.values((({ width, height }) => ({ width, height }))(png.header(copied))), [1080, 1080]);
  assert.ok(png.decode(copied).data.equals(first.data), 'the clipboard holds the card');

  // Posted: the compose page with the caption, and the PNG saved to attach.
  assert.equal(await share(session, '.season-story', 'post-x'), 'Opened X — attach the saved PNG');
  const posted = await waitFor(() => road.opened('browser').find((u) => u.includes('/intent/tweet')), { what: 'the compose page in the browser' });
  const url = new URL(posted);
  assert.equal(`${url.origin}${url.pathname}`, 'https://x.com/intent/tweet');
  assert.equal(url.searchParams.get('text'), 'My week in Arena: 4–1 (80%) · rank held · Best deck: Mono Red Aggro · Tracked locally with Marrowlight · https://marrowlight.app/#download');
  checkCard(saved('marrowlight-recap (3).png'), 1080, 1080);

  // The session's card from the Decks page's wrap.
  await openPage(session, 'daily', waitFor);
  assert.equal(await share(session, '.session-wrap', 'save'), 'Saved PNG — drop it into Discord or X');
  checkCard(saved('marrowlight-session.png'), 1080, 1080);

  // The deck card and the matchups card from the deck's detail.
  await openPage(session, 'stats', waitFor);
  await waitFor(() => session.execute(() => {
    const b = document.querySelector('.match-history tr.match-row td:nth-child(3) button.link');
    if (b) b.click();
    return !!document.querySelector('.deck-detail');
  }), { what: 'the deck detail' });
  assert.equal(await share(session, '.deck-detail__actions', 'all'), 'Saved PNG — drop it into Discord or X');
  checkCard(saved('marrowlight-mono-red-aggro-all.png'), 1080, 1350);
  assert.equal(await share(session, '.game-analytics', 'save'), 'Saved PNG — drop it into Discord or X');
  checkCard(saved('marrowlight-matchups-mono-red-aggro.png'), 1080, 1350);

  // The climb card.
  await openPage(session, 'climb', waitFor);
  assert.equal(await share(session, '.climb-head', 'save'), 'Saved PNG — drop it into Discord or X');
  checkCard(saved('marrowlight-climb-this-season.png'), 1080, 1080);

  // A full disk: the page says so, and nothing is left in the folder.
  const before_ = fs.readdirSync(downloads).sort();
  const kept = fs.mkdtempSync(road.file('kept-'));
  for (const name of before_) fs.renameSync(saved(name), path.join(kept, name));
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=16k', 'tmpfs', downloads]);
  try {
    fs.writeFileSync(saved('filler'), Buffer.alloc(12 * 1024));
    await openPage(session, 'stats', waitFor);
    const status = await share(session, '.season-story', 'save');
    assert.match(status, /^Could not save PNG/);
    assert.deepEqual(fs.readdirSync(downloads), ['filler'], 'no partial file');
  } finally {
    execFileSync('umount', [downloads]);
  }
});
