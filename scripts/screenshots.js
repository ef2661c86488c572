'use strict';
// The screenshots' road run (scripts/screenshots): one profile with a few tracked matches and the local
// meta feed; each shot is the main window's view as a PNG in $MLG_SCREENSHOTS.

const fs = require('node:fs');
const path = require('node:path');

const road = require('../tests/harness/lib/road');
const { waitFor } = require('../tests/harness/lib/webdriver');
const { applyLook, closeFirstTour, openPage, pastSplash } = require('../tests/harness/lib/main_window');
const arena = require('../tests/harness/fixtures/arena_log');

const out = process.env.MLG_SCREENSHOTS;
const SKINS = ['classic', 'chandra', 'teferi', 'liliana', 'ajani', 'elspeth', 'ugin', 'garruk', 'jace', 'kaito', 'tezzeret'];
const now = Date.now();
// Enough play for My Stats, Climb and a deck's detail to run past one screen.
const ranks = [['Silver', 2], ['Gold', 4], ['Gold', 3], ['Gold', 2], ['Gold', 1], ['Platinum', 4]];
const matches = [true, true, false, true, true, false, true, false, true, true, false, true].map((won, i) => ({
  id: `shot-m${i}`, event: i % 3 ? 'Ladder' : 'Traditional_Ladder', deck: i % 2 ? 'azorius' : 'red', opponent: `Vale#3000${i}`,
  startedAt: now - (200 - i * 15) * 60_000, endedAt: now - (194 - i * 15) * 60_000,
  games: i % 3 ? [{ start: i % 2 ? 'play' : 'draw', won }] : [{ start: 'play', won: true }, { start: 'draw', won }],
  rankAfter: { class: ranks[Math.floor(i / 2)][0], level: ranks[Math.floor(i / 2)][1] },
}));
// The main window's pages, each at its top and scrolled to its end: the eight of the sidebar, a deck's
// page from the board and a deck's detail from My Stats. The ends are taken in the looks below too.
const PAGES = ['daily', 'stats', 'climb', 'matchups', 'sets', 'formats', 'meta', 'settings', 'deck', 'deck-detail'];
const PAGE_LOOKS = [['classic', 'dark'], ['classic', 'light'], ['jace', 'dark'], ['jace', 'light'], ['chandra', 'dark'], ['chandra', 'light']];

// The looks are numbered in sheet order; the chrome's shots follow them. The pages' shots are not on
// the sheet.
let look = 0;
async function save(session, name, kind = 'chrome') {
  if (kind === 'look') look += 1;
  await new Promise((r) => setTimeout(r, 400));
  const file = kind === 'look' ? `${String(look).padStart(2, '0')}-${name}.png` : `${kind}-${name}.png`;
  fs.writeFileSync(path.join(out, file), await session.screenshot());
  console.log(`screenshots: ${file}`);
}

const board = (session) => waitFor(() => session.execute('return document.querySelectorAll(".board .deck-card").length > 0'), { what: 'the board', timeoutMs: 30000 });

// Right after a launch: the splash, the tour (by itself on a first start, else from Help), the palette
// and Settings.
async function chrome(session, theme) {
  await save(session, `1-splash-classic-${theme}`);
  await pastSplash(session);
  if (!(await session.execute('return document.querySelector(".help-tour") !== null'))) {
    await (await session.find('.topbar .btn[title="Page-by-page tour of the app"]')).click();
  }
  await save(session, `2-tour-classic-${theme}`);
  await closeFirstTour(session);
  await board(session);
  await session.chord('\uE009', 'k');
  await session.keys('road card 1');
  await save(session, `3-palette-classic-${theme}`);
  await session.keys('\uE00C');
  await openPage(session, 'settings');
  await save(session, `4-settings-classic-${theme}`);
  await openPage(session, 'daily');
}

// Shows a page: a sidebar page by its button, a deck's page from the board's first deck, a deck's
// detail from the first row of My Stats' deck list (all time).
async function showPage(session, page) {
  if (page === 'deck') {
    await openPage(session, 'daily');
    await board(session);
    await session.execute('document.querySelector(".board .deck-card").click()');
    await waitFor(() => session.execute('return document.querySelector(".topbar h1").textContent === "Deck"'), { what: 'a deck\'s page' });
  } else if (page === 'deck-detail') {
    await openPage(session, 'stats');
    await waitFor(() => session.execute(`
      const chip = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time");
      if (chip && chip.getAttribute("aria-pressed") !== "true") chip.click();
      const row = document.querySelector(".deck-list tr.deck-row");
      if (row) row.click();
      return document.querySelector(".deck-detail") !== null;`), { what: 'a deck\'s detail' });
  } else {
    await openPage(session, page);
  }
  // What the page draws after its first frame (card art, the climb chart) has a moment to land.
  await new Promise((r) => setTimeout(r, 800));
}

const scrollTo = (session, end) => session.execute(`
  const content = document.querySelector(".content");
  for (const el of [document.scrollingElement, content]) el.scrollTop = arguments[0] ? el.scrollHeight : 0;
  return content.scrollTop;`, end);

async function pages(session, skin, theme, { tops }) {
  for (const page of PAGES) {
    await showPage(session, page);
    if (tops) await save(session, `${page}-top-${skin}-${theme}`, 'page');
    await scrollTo(session, true);
    await save(session, `${page}-end-${skin}-${theme}`, 'page');
    await scrollTo(session, false);
  }
}

// Settings at the narrowest width the window is laid out for, in the language with the longest words.
async function narrowSettings(session) {
  const set = (width, locale) => session.evaluate(`
    await window.__MLG__.window.setSize(arguments[0], 860);
    const select = [...document.querySelectorAll('[data-card="appearance"] select')].find((s) => [...s.options].some((o) => o.value === "de"));
    select.value = arguments[1];
    select.dispatchEvent(new Event("change", { bubbles: true }));
    for (let i = 0; i < 100 && innerWidth !== arguments[0]; i++) await new Promise((r) => setTimeout(r, 20));
    return innerWidth;`, width, locale);
  await openPage(session, 'settings');
  await set(1024, 'de');
  await save(session, 'settings-top-1024-de', 'page');
  await scrollTo(session, true);
  await save(session, 'settings-end-1024-de', 'page');
  await scrollTo(session, false);
  await set(1280, 'system');
}

(async () => {
  const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), arena.logText(matches));
  const doubles = await road.doubles({ routes: [require.resolve('../tests/harness/routes/meta_site.js')] });
  let run = await road.launch({ firstStart: true });
  try {
    await chrome(run.session, 'dark');
    for (const skin of SKINS) {
      for (const theme of ['dark', 'light']) {
        await applyLook(run.session, skin, theme);
        await board(run.session);
        await save(run.session, `${skin}-${theme}`, 'look');
      }
    }
    for (const [skin, theme] of PAGE_LOOKS) {
      await applyLook(run.session, skin, theme);
      await pages(run.session, skin, theme, { tops: skin === 'classic' && theme === 'dark' });
    }
    await applyLook(run.session, 'classic', 'dark');
    await narrowSettings(run.session);
    await openPage(run.session, 'daily');
    await applyLook(run.session, 'classic', 'light');
    await run.quit();
    run = await road.launch({ firstStart: true });
    await chrome(run.session, 'light');
  } finally {
    await run.close();
    await doubles.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
