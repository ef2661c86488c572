'use strict';
// The main window as a user meets it: the launch page and language stored in the preferences, the
// what's-new note after an update, digit keys and F11, a link handed to the browser, and a page that
// runs into no policy violation nor error along the way.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { startWindowManager } = require('../lib/desktop');
const { phrase, filled } = require('../lib/dictionary');
const { watchPage, pageTrouble, startupTrouble } = require('../lib/page_watch');
const { waitFor } = require('../lib/webdriver');
const { pastSplash } = require('../lib/main_window');

const kF11 = '\uE03B';
const site = road.host('MLG_SITE_HOST');
let doubles;
let run;
let windowManager;

// The version the pages report: the project's.
const version = fs.readFileSync(path.join(__dirname, '../../../CMakeLists.txt'), 'utf8')
  .match(/^project\(marrowlight VERSION ([0-9.]+)/m)[1];

const title = (session) => session.execute('return document.querySelector(".topbar h1")?.textContent ?? null');
const storedPrefs = (session) => session.execute('return JSON.parse(localStorage.getItem("kst.prefs") || "{}")');
const banner = (session, name) =>
  session.execute('return document.querySelector(`[data-banner="${arguments[0]}"]`)?.textContent ?? null', name);

async function shellReady(session) {
  await waitFor(() => session.execute('return document.querySelector(".app-shell .topbar h1") !== null'),
    { what: 'the main shell' });
}

// Reloads the main window once its page has met no trouble, and watches the new page.
async function reloadClean(session) {
  assert.deepEqual(await pageTrouble(session), []);
  // The old document is marked so that the wait below sees the new one, not the one still going.
  await session.execute('window.__roadReloading = true; location.reload()');
  await waitFor(() => session.execute('return !window.__roadReloading && document.querySelector(".app-shell .topbar h1") !== null'),
    { what: 'the reloaded shell' });
  assert.equal(await watchPage(session), true);
  assert.deepEqual(await startupTrouble(session, '.app-shell .sidebar'), []);
  // A reload shows the splash again; clicks wait until it has gone.
  await pastSplash(session);
}

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/site_status.js')] });
  windowManager = await startWindowManager();
  run = await road.launch();
  await shellReady(run.session);
  await watchPage(run.session);
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
  if (windowManager) await windowManager.stop();
});

test('a first start draws the shell cleanly and counts this version as seen', async () => {
  const { session } = run;
  assert.deepEqual(await startupTrouble(session, '.app-shell .sidebar'), []);
  assert.equal(await session.execute('return localStorage.getItem("kst.lastSeenVersion")'), version);
  assert.equal(await banner(session, 'whats-new'), null, 'a first install sees no release notes');
  assert.equal(await title(session), phrase('en', 'page.decks'), 'no preference: the decks page in English');
});

test('the stored launch page "brewlab" opens My Stats, in German for locale "de", after a restart', async () => {
  assert.deepEqual(await pageTrouble(run.session), []);
  await run.session.execute(`localStorage.setItem("kst.prefs", JSON.stringify({ defaultPage: "brewlab", locale: "de" }));
    localStorage.setItem("kst.lastSeenVersion", "3.9.8");`);
  await run.quit();
  run = await road.launch();
  const { session } = run;
  await shellReady(session);
  assert.equal(await watchPage(session), true);
  assert.deepEqual(await startupTrouble(session, '.app-shell .sidebar'), []);
  assert.equal(await title(session), phrase('de', 'page.stats'));
  const active = await session.execute('return [...document.querySelectorAll(".sidebar [aria-current=page] .nav-btn__label")].map((b) => b.textContent)');
  assert.deepEqual(active, [phrase('de', 'nav.stats')]);
});

test('what\'s new shows for a last-seen "3.9.8" until "Got it", and stays gone', async () => {
  const { session } = run;
  const shown = await banner(session, 'whats-new');
  assert.ok(shown && shown.startsWith(filled('de', 'banners.updatedTo', { version })), shown);
  const button = await session.find('[data-banner="whats-new"] button');
  assert.equal(await button.text(), phrase('de', 'common.gotIt'));
  await button.click();
  await waitFor(async () => (await banner(session, 'whats-new')) === null, { what: 'the note to go' });
  assert.equal(await session.execute('return localStorage.getItem("kst.lastSeenVersion")'), version);
  await reloadClean(session);
  assert.equal(await banner(session, 'whats-new'), null);
});

test('digits 1 to 8 open the sidebar pages, except while the user types', async () => {
  const { session } = run;
  await session.execute('document.activeElement?.blur()');
  const cases = [
    ['3', 'page.climb'], ['8', 'page.settings'], ['1', 'page.decks'], ['5', 'page.sets'],
    ['9', 'page.sets'], ['0', 'page.sets'], ['2', 'page.stats'], ['7', 'page.events'],
    ['4', 'page.matchups'], ['6', 'page.formats'],
  ];
  for (const [digit, key] of cases) {
    await session.keys(digit);
    const expected = phrase('de', key);
    await waitFor(async () => (await title(session)) === expected, { what: `${digit} → ${expected}`, timeoutMs: 30000 });
  }
  // A field of the page: the digit goes into it, the page stays.
  await session.execute(`const input = document.createElement('input');
    input.id = 'road-typing'; document.querySelector('.topbar').append(input);`);
  const input = await session.find('#road-typing');
  await input.click();
  await session.keys('3');
  await input.sendKeys('18');
  assert.equal(await input.property('value'), '318');
  assert.equal(await title(session), phrase('de', 'page.formats'));
  await session.execute('document.getElementById("road-typing").remove(); document.activeElement?.blur()');
  await session.keys('2');
  await waitFor(async () => (await title(session)) === phrase('de', 'page.stats'), { what: 'digits to work again' });
});

test('F11 flips the fullscreen preference and the window with it', async () => {
  const { session } = run;
  const windowFullscreen = async () => (await session.evaluate('return await window.__MLG__.window.isFullscreen()')).value;
  assert.notEqual((await storedPrefs(session)).fullscreen, true);
  for (const wanted of [true, false]) {
    await session.keys(kF11);
    await waitFor(async () => (await storedPrefs(session)).fullscreen === wanted, { what: `fullscreen ${wanted} stored` });
    await waitFor(async () => (await windowFullscreen()) === wanted, { what: `the window fullscreen ${wanted}` });
    const exitShown = await session.execute('return [...document.querySelectorAll(".topbar button")].some((b) => b.textContent === "Exit fullscreen")');
    assert.equal(exitShown, wanted);
  }
});

test('the feedback button hands the feedback page to the browser, the view stays', async () => {
  const { session } = run;
  const buttons = await session.findAll('.topbar__actions button');
  let suggest = null;
  for (const b of buttons) if ((await b.text()) === phrase('de', 'chrome.suggest')) suggest = b;
  assert.ok(suggest, 'the top bar has the feedback button');
  const before = road.opened('browser').length;
  await suggest.click();
  const opened = await waitFor(() => road.opened('browser').length > before && road.opened('browser'),
    { what: 'the browser recorder' });
  assert.deepEqual(opened.slice(before), [`https://${site}/feedback.html?from=app&v=${version}`]);
  assert.equal(await session.execute('return location.protocol'), 'mlg-app:');
  assert.equal((await session.windowHandles()).length, 1);
});

test('nothing the page did raised a policy violation or an error', async () => {
  assert.deepEqual(await pageTrouble(run.session), []);
});
