'use strict';
// The desktop's own motion setting reaches the pages: with GTK's animations on, My Stats' tiles count
// up to a new value; with "gtk-enable-animations=false" in the user's GTK settings the web view reports
// reduced motion, the page's animations shrink to nothing and the tiles jump straight to it.
//
// The page's animation frames are handed a steady clock (40 ms a frame) while the tiles are watched: a
// count-up then writes its values in between however few frames a loaded machine draws, and a tile
// that asks for no frame at all still jumps.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const arena = require('../fixtures/arena_log');

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const logFile = path.join(logFolder, 'Player.log');
const gtkSettings = path.join(process.env.XDG_CONFIG_HOME || road.file('config'), 'gtk-3.0', 'settings.ini');

const now = Date.now();
let next = 0;
function match(won) {
  next += 1;
  return {
    id: `motion-m${next}`, event: 'Ladder', deck: 'red', opponent: `Gale#1000${next}`, startedAt: now - (60 - next * 5) * 60_000,
    endedAt: now - (58 - next * 5) * 60_000, games: [{ start: 'play', won }], rankAfter: { class: 'Gold', level: 2 },
  };
}

let run;
after(async () => {
  if (run) await run.close();
});

// Opens My Stats over all time, then records every value the tiles write while one more match arrives,
// until the first two tiles show `finals` (the count of matches and the win rate after it).
async function tileValuesWhileAMatchArrives(session, finals) {
  await openPage(session, 'stats');
  await waitFor(() => session.execute(`
    const chip = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time");
    if (chip && chip.getAttribute("aria-pressed") !== "true") chip.click();
    return document.querySelectorAll(".match-history tr.match-row").length > 0;`), { what: 'the match rows' });
  const rows = await session.execute('return document.querySelectorAll(".match-history tr.match-row").length');
  await session.execute(`
    if (!window.__steadyFrames) {
      window.__steadyFrames = true;
      const frame = window.requestAnimationFrame.bind(window);
      let drawn = null;
      let steady = 0;
      window.requestAnimationFrame = (callback) => frame((time) => {
        if (time !== drawn) {
          drawn = time;
          steady += 40;
        }
        callback(steady);
      });
    }
    window.__tileValues = [];
    const seen = () => [...document.querySelectorAll(".stat-tiles:not(.stat-tiles--today) .tile .tile__value")].forEach((t, i) => {
      const values = (window.__tileValues[i] = window.__tileValues[i] || []);
      if (values[values.length - 1] !== t.textContent) values.push(t.textContent);
    });
    seen();
    new MutationObserver(seen).observe(document.querySelector(".stats-page"), { subtree: true, childList: true, characterData: true });`);
  fs.appendFileSync(logFile, `${arena.matchLines(match(true)).join('\n')}\n`);
  await waitFor(() => session.execute(`return document.querySelectorAll(".match-history tr.match-row").length === ${rows + 1}`), { what: 'the new match row' });
  // The values each tile showed, in order: [matches, win rate, ...].
  let values = null;
  await waitFor(async () => {
    values = await session.execute('return window.__tileValues');
    return finals.every((final, i) => values[i] && values[i][values[i].length - 1] === final);
  }, { what: `the tiles at ${finals.join(' and ')}` }).catch((e) => { e.message += ` ${JSON.stringify(values)}`; throw e; });
  return values;
}

test('count-ups animate with GTK animations on, and jump with them off', async () => {
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(logFile, arena.logText([match(true), match(false), match(true)]));

  run = await road.launch();
  assert.equal(await run.session.execute('return matchMedia("(prefers-reduced-motion: reduce)").matches'), false);
  const animated = await tileValuesWhileAMatchArrives(run.session, ['4', '75.0%']);
  // From 3 matches at 66.7% to 4 at 75.0%, by way of values in between.
  assert.equal(animated[1][0], '66.7%');
  assert.equal(animated[1][animated[1].length - 1], '75.0%');
  assert.ok(animated[1].length > 2, `the win rate counted up: ${JSON.stringify(animated)}`);
  await run.quit();

  fs.mkdirSync(path.dirname(gtkSettings), { recursive: true });
  fs.writeFileSync(gtkSettings, '[Settings]\ngtk-enable-animations=false\n');
  run = await road.launch();
  const { session } = run;
  assert.equal(await session.execute('return matchMedia("(prefers-reduced-motion: reduce)").matches'), true);
  assert.match(await session.execute('return getComputedStyle(document.querySelector(".content")).animationDuration'), /^(1e-05s|0\.00001s|0s)$/);
  const jumped = await tileValuesWhileAMatchArrives(session, ['5', '80.0%']);
  assert.deepEqual(jumped.slice(0, 2), [['4', '5'], ['75.0%', '80.0%']], `the tiles jumped: ${JSON.stringify(jumped)}`);
});
