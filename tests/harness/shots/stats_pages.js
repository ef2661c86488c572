'use strict';
// Screenshots of the pages that name opponents and show deck and set names, over the field of
// fixtures/opponent_field.js with Detailed Logs on: My Stats (the deck list with its art, the match
// history with an opened row with and without cards), Matchups with a guessed row opened, the Decks
// page's "You vs opponents" and checklist, the Format Hub's set pool and the help tour's first page;
// in English and German, at 1280 × 800 and 1920 × 1080. Run on the road:
//
//   tests/harness/road.sh --display --bus --host cards.scryfall.io --host api.scryfall.com -- \
//     node tests/harness/shots/stats_pages.js OUT_DIR
//
// Files: OUT_DIR/<en|de>-<width>x<height>-<view>.png.

const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { sleep, waitFor } = require('../lib/webdriver');
const { openPage, pastFirstStart } = require('../lib/main_window');
const field = require('../fixtures/opponent_field');

const out = path.resolve(process.argv[2] || '');
if (!process.argv[2]) {
  console.error('usage: stats_pages.js OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const now = Date.now();
const matches = [
  field.match('sp-none', 'mono', null, 100, true, now),
  field.match('sp-elves', 'convoke', 'elves', 80, false, now),
  field.match('sp-izzet', 'golgari', 'izzet', 60, true, now),
  field.match('sp-naya', 'dimir', 'naya', 40, true, now),
  field.match('sp-unnamed', 'mono', 'unnamed', 20, false, now),
];
const sizes = [[1280, 800], [1920, 1080]];

async function shoot(session, name) {
  await sleep(400);
  fs.writeFileSync(path.join(out, `${name}.png`), await session.screenshot());
}

const scrollTo = (session, css) => session.execute((sel) => {
  const el = document.querySelector(sel);
  if (el) el.scrollIntoView({ block: 'start' });
  return el !== null;
}, css);

async function allTime(session) {
  await waitFor(() => session.execute(() => {
    const chip = [...document.querySelectorAll('.filter-bars .chip')].find((c) => c.textContent === 'All time');
    if (chip) chip.click();
    return document.querySelectorAll('.match-history tr.match-row').length === 5;
  }), { what: 'the matches in My Stats' });
}

async function views(session, prefix) {
  await openPage(session, 'stats');
  await allTime(session);
  await waitFor(() => session.execute('return document.querySelectorAll(".deck-list .art-strip img").length >= 16'), { what: 'the deck art', timeoutMs: 30000 });
  await scrollTo(session, '.deck-list');
  await shoot(session, `${prefix}-stats-decks`);
  await session.execute(() => {
    for (const id of ['sp-none', 'sp-izzet']) document.querySelector(`.match-history tr.match-row[data-match="${id}"] button.expander`).click();
  });
  await scrollTo(session, '.match-history');
  await shoot(session, `${prefix}-stats-history`);

  await openPage(session, 'matchups');
  await waitFor(() => session.execute('const b = document.querySelector(\'.matchup-row[data-slug="standard-izzet-aggro"]\'); if (b) b.click(); return b !== null'), { what: 'the Izzet Aggro row' });
  await shoot(session, `${prefix}-matchups`);

  await openPage(session, 'daily');
  await waitFor(() => scrollTo(session, '.you-vs-opponents'), { what: '"You vs opponents"', timeoutMs: 30000 });
  await shoot(session, `${prefix}-decks-opponents`);
  await scrollTo(session, '.onboarding-card');
  await shoot(session, `${prefix}-decks-checklist`);

  await openPage(session, 'formats');
  await waitFor(() => scrollTo(session, '.hub-sets'), { what: 'the set pool', timeoutMs: 30000 });
  await shoot(session, `${prefix}-format-hub`);
}

const HELP_TITLE = { en: 'Page-by-page tour of the app', de: 'Rundgang durch die App, Seite für Seite' };

async function main() {
  const doubles = await road.doubles({ routes: [field.routes(now)] });
  const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${[...field.sessionLines({ detailedLogs: true }), ...field.matchLines(matches)].join('\n')}\n`);
  try {
    for (const [language, env] of [['en', { LANGUAGE: 'en_US' }], ['de', { LANGUAGE: 'de_DE' }]]) {
      const run = await road.launch({ env });
      const { session } = run;
      try {
        await pastFirstStart(session);
        await waitFor(async () => {
          const status = (await session.evaluate('return await window.__MLG__.invoke("tracker_status", {})')).value;
          return status && status.detailedLogs === true && status.matchesRecorded === matches.length;
        }, { what: 'the tracker to read the log', timeoutMs: 60000 });
        for (const [width, height] of sizes) {
          await session.evaluate('await window.__MLG__.window.setSize(arguments[0], arguments[1])', width, height);
          await waitFor(() => session.execute('return innerWidth === arguments[0] && innerHeight === arguments[1]', width, height), { what: `a ${width} × ${height} window` });
          const prefix = `${language}-${width}x${height}`;
          await views(session, prefix);
          // The help tour, opened from the top bar as a player opens it again.
          await session.execute('document.querySelector(`.topbar button[title="${arguments[0]}"]`).click()', HELP_TITLE[language]);
          await waitFor(() => session.execute('return document.querySelector(".help-tour") !== null'), { what: 'the help tour', timeoutMs: 10000 });
          await shoot(session, `${prefix}-help-welcome`);
          await session.execute('document.querySelector(".help-tour__close").click()');
          await waitFor(() => session.execute('return document.querySelector(".help-tour") === null'), { what: 'the tour to close' });
        }
      } finally {
        await run.quit();
      }
    }
  } finally {
    await doubles.close();
  }
  console.log(`screenshots in ${out}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
