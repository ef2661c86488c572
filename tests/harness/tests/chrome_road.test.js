'use strict';
// The main window's chrome in the real program, one profile across launches: a first start shows the
// splash and then the tour; Ctrl+K finds a card of the day's feed and Enter opens its deck; the launch
// prompt on the Decks page writes the login entry (read back through GIO) and Settings shows it after a
// restart; "Move alert" maps the placement preview, a skin chosen in Settings reaches that companion
// page, and "Done" on the preview puts the Settings button back.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { closeFirstTour, openPage, pastSplash } = require('../lib/main_window');
const { site } = require('../routes/meta_site');

const kControl = '\uE009';
const kEnter = '\uE007';

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/meta_site.js')] });
});
after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

const text = (session, css) => session.execute(`const el = document.querySelector(${JSON.stringify(css)}); return el ? el.textContent : null`);

// Where the palette must send "Mountain": its first deck by format, then Bo1 before Bo3, then rank.
function firstDeckWith(card) {
  const decks = Object.values(site.latest.decks).filter((d) => [...d.mainboard, ...d.sideboard].some((c) => c.name === card));
  decks.sort((a, b) => (a.format < b.format ? -1 : a.format > b.format ? 1 : a.mode < b.mode ? -1 : a.mode > b.mode ? 1 : a.rank - b.rank));
  return decks[0];
}

// The login entry as GIO reads it: its command line and whether it is hidden.
function loginEntryByGio() {
  const folder = path.join(process.env.XDG_CONFIG_HOME, 'autostart');
  const script = `
import glob, json, sys
from gi.repository import Gio
out = []
for name in sorted(glob.glob(sys.argv[1] + "/*.desktop")):
    info = Gio.DesktopAppInfo.new_from_filename(name)
    out.append({"file": name, "commandline": info.get_commandline(), "hidden": info.get_is_hidden()})
print(json.dumps(out))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, folder], { encoding: 'utf8' }));
}

test('first start: the splash, then the tour', async () => {
  run = await road.launch({ firstStart: true });
  const { session } = run;
  // The shell is drawn under the splash from its first frame.
  const first = await waitFor(() => session.execute(`
    if (!document.querySelector(".app-shell")) return null;
    const s = document.querySelector(".splash [role=status]");
    return { splash: s ? s.getAttribute("aria-label") : "none", tour: document.querySelector(".help-tour") !== null };`), { what: 'the shell' });
  assert.deepEqual(first, { splash: 'Loading Marrowlight', tour: false });
  await pastSplash(session);
  await waitFor(() => session.execute('return document.querySelector(\'[role="dialog"][aria-label="Help and tour"]\') !== null'), { what: 'the tour' });
  assert.equal(await text(session, '.help-tour__section h3'), 'Welcome');
  await closeFirstTour(session);
});

test('Ctrl+K finds a card of the feed and Enter opens its first deck', async () => {
  const { session } = run;
  await waitFor(() => session.execute('return document.querySelectorAll(".board .deck-card").length > 0'), { what: 'the board' });
  await session.chord(kControl, 'k');
  await waitFor(() => session.execute('return document.activeElement && document.activeElement.classList.contains("palette__input")'), { what: 'the palette' });
  // Before a query the field's placeholder is the one hint: nothing stands where the results go.
  const blank = await session.execute(`const input = document.querySelector(".palette__input");
    return { placeholder: input.placeholder, value: input.value, results: document.querySelector(".palette__results").textContent };`);
  assert.deepEqual(blank, { placeholder: 'Search cards, decks, pages…', value: '', results: '' });
  await session.keys('Mountain');
  const deck = firstDeckWith('Mountain');
  await waitFor(async () => (await text(session, '.palette-row.is-selected')) === `Pioneer · Bo1 · #1 ${deck.name} · main · 24×`, {
    what: 'the first Mountain row selected',
  });
  assert.equal(await text(session, '.palette-card__more'), `… ${Object.keys(site.latest.decks).length - 6} more`);
  await session.keys(kEnter);
  await waitFor(() => session.execute('return document.querySelector(".palette") === null'), { what: 'the palette to close' });
  await waitFor(async () => (await text(session, '.topbar h1')) === 'Deck', { what: 'the deck page' });
  await waitFor(async () => ((await session.execute('return document.querySelector(".content").innerText')) || '').includes(deck.name), {
    what: `${deck.name} on the deck page`,
  });
});

test('the launch prompt writes the login entry, and Settings shows it after a restart', async () => {
  const { session } = run;
  await openPage(session, 'daily');
  const accept = await session.waitForElement('[role="region"][aria-label="Start with your PC"] .btn--primary');
  assert.deepEqual(loginEntryByGio(), []);
  await accept.click();
  await waitFor(() => session.execute('return document.querySelector(\'[aria-label="Start with your PC"]\') === null'), { what: 'the prompt to go' });
  const entries = loginEntryByGio();
  assert.equal(entries.length, 1);
  assert.equal(entries[0].hidden, false);
  assert.equal(entries[0].commandline, `"${fs.realpathSync(road.program())}" "--hidden"`);

  await run.quit();
  run = await road.launch();
  await openPage(run.session, 'daily');
  await openPage(run.session, 'settings');
  await waitFor(() => run.session.execute(`
    const box = [...document.querySelectorAll('[data-card="start-pc"] input[type="checkbox"]')][0];
    return box && !box.disabled && box.checked;`), { what: 'launch at login checked in Settings' });
  assert.equal(await run.session.execute('return document.querySelector(\'[aria-label="Start with your PC"][role="region"]\')'), null);
});

// Runs `body` in the alert's page; undefined when it cannot be reached yet. The companion windows come
// and go and load their pages while the driver walks them, and a window between pages answers a
// script with an error: such a window is passed over, and the callers wait for an answer.
async function toastPage(session, body) {
  const main = await session.windowHandle();
  try {
    for (const handle of await session.windowHandles()) {
      try {
        await session.switchToWindow(handle);
        if ((await session.execute('return location.hash')) === '#/toast') return await session.execute(body);
      } catch {
        // Not a page that answers now.
      }
    }
    return undefined;
  } finally {
    await session.switchToWindow(main);
  }
}

function alertMapped() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Marrowlight — Alert$'], { encoding: 'utf8' }).trim() !== '';
  } catch {
    return false;
  }
}

test('"Move alert" maps the preview, a chosen skin reaches it, and Done on it resets the button', async () => {
  const { session } = run;
  const move = await session.find('[data-card="notifications"] button[aria-pressed]');
  assert.equal(await move.text(), 'Move alert');
  await move.click();
  assert.equal(await move.text(), 'Done placing alert');
  await waitFor(alertMapped, { what: 'the alert window mapped' });
  await waitFor(() => toastPage(session, 'return document.querySelector(".mlg-toast.is-moving") !== null'), { what: 'the placement preview' });

  await session.execute(`
    const select = [...document.querySelectorAll('[data-card="appearance"] select')].find((s) => [...s.options].some((o) => o.value === "kaito"));
    select.value = "kaito";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    return true;`);
  assert.equal(await session.execute('return document.documentElement.getAttribute("data-skin")'), 'kaito');
  await waitFor(async () => (await toastPage(session, 'return document.documentElement.getAttribute("data-skin")')) === 'kaito', {
    what: 'the skin on the alert page',
  });

  // "Done" takes the alert window down, often before the driver has the answer of the script that
  // pressed it: the answer is not counted on; Done is pressed until Settings' button is back.
  await waitFor(() => toastPage(session, 'return [...document.querySelectorAll(".mlg-toast button")].some((b) => b.textContent === "Done")'),
    { what: '"Done" on the alert' });
  await waitFor(async () => {
    if ((await move.text()) === 'Move alert') return true;
    await toastPage(session, `
      const done = [...document.querySelectorAll(".mlg-toast button")].find((b) => b.textContent === "Done");
      if (done) done.click();
      return true;`);
    return false;
  }, { what: '"Done" pressed on the alert, and the button back to "Move alert"' });
  assert.equal(await text(session, '[data-card="notifications"] .settings-status'), null);
  await waitFor(() => !alertMapped(), { what: 'the alert window gone' });
});
