'use strict';
// Contrast as the real view paints it, in every skin and theme: the Decks board, My Stats over a few
// tracked matches, Settings, the command palette with results and the tour, each scanned for texts
// fainter than 4.5:1 (3:1 when large) against what lies behind them.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { applyLook, openPage } = require('../lib/main_window');
const { scanContrast } = require('../lib/contrast_scan');
const arena = require('../fixtures/arena_log');

const SKINS = ['classic', 'chandra', 'teferi', 'liliana', 'ajani', 'elspeth', 'ugin', 'garruk', 'jace', 'kaito', 'tezzeret'];
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');

const now = Date.now();
const matches = [true, false, true, true, false].map((won, i) => ({
  id: `contrast-m${i}`, event: i % 2 ? 'Traditional_Ladder' : 'Ladder', deck: i % 2 ? 'azorius' : 'red', opponent: `Brine#2000${i}`,
  startedAt: now - (50 - i * 8) * 60_000, endedAt: now - (44 - i * 8) * 60_000,
  games: i % 2 ? [{ start: 'play', won }, { start: 'draw', won }] : [{ start: 'draw', won }], rankAfter: { class: 'Gold', level: 3 - (i % 2) },
}));

let doubles;
let run;
before(async () => {
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), arena.logText(matches));
  doubles = await road.doubles({ routes: [require.resolve('../routes/meta_site.js')] });
  run = await road.launch();
  await waitFor(() => run.session.execute('return document.querySelectorAll(".board .deck-card").length > 0'), { what: 'the board' });
  await openPage(run.session, 'stats');
  await waitFor(() => run.session.execute(`
    const chip = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time");
    if (chip && chip.getAttribute("aria-pressed") !== "true") chip.click();
    return document.querySelectorAll(".match-history tr.match-row").length === 5;`), { what: 'the five matches' });
});
after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

// Each view of the pair in turn: shown, settled, scanned.
const kViews = [
  ['Decks', `document.querySelector('.nav-btn[data-page="daily"]').click(); return () => document.querySelector(".board .deck-card");`],
  ['My Stats', `document.querySelector('.nav-btn[data-page="stats"]').click(); return () => document.querySelector(".match-history tr.match-row");`],
  ['Settings', `document.querySelector('.nav-btn[data-page="settings"]').click(); return () => document.querySelector('[data-card="about"]');`],
  ['palette', `window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true, bubbles: true }));
    return () => { const input = document.querySelector(".palette__input"); if (!input) return false;
      if (input.value !== "road") { const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set; set.call(input, "road"); input.dispatchEvent(new Event("input", { bubbles: true })); }
      return document.querySelector(".palette-row.is-selected"); };`],
  ['tour', `window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    [...document.querySelectorAll(".topbar button")].find((b) => b.textContent === "Help").click(); return () => document.querySelector(".help-tour");`],
];

async function scanPair(skin, theme) {
  const { session } = run;
  assert.equal((await applyLook(session, skin, theme)).value, true, `${skin} ${theme} applied`);
  const found = { checked: 0, failures: [], worst: Infinity };
  for (const [name, show] of kViews) {
    const answer = await session.evaluate(`
      const ready = (function () { ${show} })();
      // Shown, and the page's entry animation over.
      const settled = () => ready() && getComputedStyle(document.querySelector(".content")).opacity === "1" && document.getAnimations().every((a) => a.playState !== "running" || a.effect.getComputedTiming().iterations === Infinity);
      for (let i = 0; i < 400 && !settled(); i++) await new Promise((r) => setTimeout(r, 25));
      await new Promise((r) => setTimeout(r, 100));
      return await (async function () { ${scanContrast} })(arguments[0]);`, `${skin} ${theme} · ${name}`);
    assert.equal(answer.error, undefined, answer.error);
    found.checked += answer.value.checked;
    found.failures.push(...answer.value.failures);
    found.worst = Math.min(found.worst, answer.value.worst);
  }
  await session.execute('window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }))');
  return found;
}

for (const skin of SKINS) {
  for (const theme of ['dark', 'light']) {
    test(`${skin} ${theme}: every text reads against what is behind it`, async () => {
      const found = await scanPair(skin, theme);
      console.log(`${skin} ${theme}: ${found.checked} texts, the faintest at ${found.worst.toFixed(2)}× its need`);
      assert.ok(found.checked > 100, `${found.checked} texts scanned`);
      const seen = new Set();
      const unique = found.failures.filter((f) => {
        const key = `${f.where}|${f.fg}|${f.bg}`;
        if (seen.has(key)) return false;
        seen.add(key);
        return true;
      });
      for (const f of unique) console.log(`FAINT ${JSON.stringify(f)}`);
      assert.equal(unique.length, 0, `${unique.length} texts too faint (listed above)`);
    });
  }
}
