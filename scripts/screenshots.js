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
const matches = [true, true, false, true].map((won, i) => ({
  id: `shot-m${i}`, event: 'Ladder', deck: i % 2 ? 'azorius' : 'red', opponent: `Vale#3000${i}`,
  startedAt: now - (40 - i * 8) * 60_000, endedAt: now - (35 - i * 8) * 60_000, games: [{ start: 'play', won }], rankAfter: { class: 'Gold', level: 2 },
}));

// The looks are numbered in sheet order; the chrome's shots follow them.
let look = 0;
async function save(session, name, numbered = false) {
  if (numbered) look += 1;
  await new Promise((r) => setTimeout(r, 400));
  const file = numbered ? `${String(look).padStart(2, '0')}-${name}.png` : `chrome-${name}.png`;
  fs.writeFileSync(path.join(out, file), await session.screenshot());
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
        await save(run.session, `${skin}-${theme}`, true);
      }
    }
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
