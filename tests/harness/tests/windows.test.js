'use strict';
// Every window of the program shows its own page: the main shell, and the companion windows the
// program makes while the game runs (badge, its menu, the overlay built hidden) or for an alert. The
// windows share one local storage: a preference one window writes reaches the other, also when the
// other changes a preference of its own before the change is announced.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');

const road = require('../lib/road');
const { phrase } = require('../lib/dictionary');
const { watchPage, pageTrouble, startupTrouble } = require('../lib/page_watch');
const { waitFor } = require('../lib/webdriver');

const kF11 = '\uE03B';
let run;
let game;
// Window label → WebDriver handle.
const handles = new Map();

// A process the program takes for the game: any program whose name is "MTGA".
function startGame() {
  const binary = road.file('MTGA');
  fs.copyFileSync('/bin/sleep', binary);
  fs.chmodSync(binary, 0o755);
  return spawn(binary, ['600'], { stdio: 'ignore' });
}

// Looks through the session's windows until one of each label is found; answers the handles by label.
async function findWindows(session, labels) {
  return waitFor(async () => {
    for (const handle of await session.windowHandles()) {
      if ([...handles.values()].includes(handle)) continue;
      await session.switchToWindow(handle);
      const label = await session.execute('return window.__MLG__?.window?.label ?? null');
      if (label) handles.set(label, handle);
    }
    return labels.every((l) => handles.has(l));
  }, { what: `windows ${labels.join(', ')}`, timeoutMs: 30000 });
}

async function inWindow(label, work) {
  await run.session.switchToWindow(handles.get(label));
  return work(run.session);
}

before(async () => {
  run = await road.launch();
  handles.set('main', await run.session.windowHandle());
  await waitFor(() => run.session.execute('return document.querySelector(".app-shell .topbar h1") !== null'),
    { what: 'the main shell' });
  await watchPage(run.session);
});

after(async () => {
  if (game) game.kill('SIGTERM');
  if (run) await run.close();
});

test('each window shows its route: main, badge, badge menu, overlay and alert', async () => {
  const { session } = run;
  game = startGame();
  await findWindows(session, ['main', 'presence', 'overlay']);
  await inWindow('main', (s) => s.evaluate('await window.__MLG__.invoke("presence_open_menu", { width: 240, height: 200 });'));
  await findWindows(session, ['presence-menu']);
  // The alert window goes once its alert has lingered (7 s): the main window sends the alert again every
  // 3 s until the alert's page was read, so a busy machine has all the time it needs.
  await inWindow('main', (s) => s.evaluate(`const alert = () => window.__MLG__.invoke("toast_show", { title: "Road alert", body: "Shown over the game" });
    await alert();
    window.__roadAlert = setInterval(alert, 3000);`));
  await findWindows(session, ['toast']);

  const expected = { toast: '#/toast', main: '', presence: '#/presence', 'presence-menu': '#/presence-menu', overlay: '#/overlay' };
  for (const [label, hash] of Object.entries(expected)) {
    await inWindow(label, async (s) => {
      // Each page's module loads on demand: wait until it drew its frame.
      const drawn = label === 'main' ? '.app-shell' : 'html.overlay-root';
      await waitFor(() => s.execute('return document.querySelector(arguments[0]) !== null', drawn), { what: `${label} drawn` });
      const page = await s.execute(`return { hash: location.hash, path: location.pathname,
        shell: document.querySelector(".app-shell") !== null,
        companion: document.documentElement.classList.contains("overlay-root") }`);
      assert.deepEqual(page, { hash, path: '/index.html', shell: label === 'main', companion: label !== 'main' }, label);
      if (label !== 'main') {
        // Companion pages draw opaque without a compositor: they must be able to ask.
        const composited = await s.evaluate('return await window.__MLG__.window.composited()');
        assert.deepEqual(composited, { value: false }, `${label}: ${composited.error}`);
        await watchPage(s);
        assert.deepEqual(await startupTrouble(s, 'body.overlay-body'), [], label);
      }
      if (label !== 'toast') return;
      const alert = await waitFor(() => s.execute('return document.querySelector(".mlg-toast")?.innerText ?? null'), { what: 'the alert drawn' });
      assert.deepEqual(alert.split('\n').map((l) => l.trim()).filter(Boolean), ['Road alert', 'Shown over the game']);
      assert.deepEqual(await pageTrouble(s), [], 'toast');
      handles.delete('toast');
    });
    if (label === 'toast') await inWindow('main', (s) => s.execute('clearInterval(window.__roadAlert); return null;'));
  }
});

test('a preference written in the overlay reaches the main window and survives its own setter', async () => {
  // The overlay window writes the record as a companion page does and announces it only later; in
  // between the user presses F11 in the main window, whose setter writes the record too.
  await inWindow('overlay', (s) => s.execute(`const prefs = JSON.parse(localStorage.getItem("kst.prefs") || "{}");
    prefs.locale = "fr";
    localStorage.setItem("kst.prefs", JSON.stringify(prefs));`));
  const mainTitle = (s) => s.execute('return document.querySelector(".topbar h1").textContent');
  await inWindow('main', async (s) => {
    // The record reaches the main window's storage through WebKit's storage process, which a busy
    // machine delays: the setter is pressed once the main window's storage holds it (its page has not
    // re-read the preferences; nothing was announced).
    await waitFor(() => s.execute('return JSON.parse(localStorage.getItem("kst.prefs") || "{}").locale === "fr"'),
      { what: "the overlay's record in the main window's storage" });
    await s.execute('document.activeElement?.blur()');
    await s.keys(kF11);
    await waitFor(() => s.execute('return JSON.parse(localStorage.getItem("kst.prefs")).fullscreen === true'),
      { what: 'the fullscreen preference stored' });
    assert.equal(await mainTitle(s), phrase('en', 'page.decks'), 'nothing was announced yet');
  });
  await inWindow('overlay', (s) => s.evaluate('await window.__MLG__.emit("prefs:overlay");'));
  await inWindow('main', async (s) => {
    await waitFor(async () => (await mainTitle(s)) === phrase('fr', 'page.decks'), { what: 'the main window in French' });
    const stored = await s.execute('return JSON.parse(localStorage.getItem("kst.prefs"))');
    assert.deepEqual([stored.locale, stored.fullscreen], ['fr', true], 'both changes are kept');
    await s.keys(kF11);
    await waitFor(() => s.execute('return JSON.parse(localStorage.getItem("kst.prefs")).fullscreen === false'),
      { what: 'fullscreen off again' });
  });
});

test('a theme chosen in the main window reaches every companion page', async () => {
  await inWindow('main', async (s) => {
    await (await s.find('.topbar button[aria-label="Light mode"]')).click();
    await waitFor(() => s.execute('return document.documentElement.getAttribute("data-theme") === "light"'), { what: 'light theme' });
  });
  for (const label of ['overlay', 'presence', 'presence-menu']) {
    await inWindow(label, (s) => waitFor(
      () => s.execute('return document.documentElement.getAttribute("data-theme") === "light"'),
      { what: `${label} in the light theme` }));
  }
  const stored = await inWindow('overlay', (s) => s.execute('return JSON.parse(localStorage.getItem("kst.prefs"))'));
  assert.deepEqual([stored.theme, stored.locale], ['light', 'fr']);
});

test('no window raised a policy violation or an error', async () => {
  for (const label of handles.keys()) {
    assert.deepEqual(await inWindow(label, (s) => pageTrouble(s)), [], label);
  }
});
