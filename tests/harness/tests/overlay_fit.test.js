'use strict';
// The overlay's first expansion on a desktop whose panels keep bands at the top and bottom of the screen
// (openbox's margins leave a work area 520 pixels high from y 300): the window opens as tall as the work
// area, showing the library's first eight rows at least, and stays inside it although the whole library
// would need more.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const road = require('../lib/road');
const { startWindowManager } = require('../lib/desktop');
const { waitFor } = road;
const { OPENING, retimed, grow, launchWithGame, switchToPage } = require('../fixtures/companion_match');

const kWorkTop = 300;
const kWorkHeight = 520;

test('the first expansion shows eight library rows at least, within the work area a panel leaves', async () => {
  // (openbox keeps a margin to half the screen at most, hence two.)
  const wm = await startWindowManager({ margins: { top: kWorkTop, bottom: 1080 - kWorkTop - kWorkHeight } });
  const run = await launchWithGame({ modeChosen: true });
  const { session, main } = run;
  try {
    grow(retimed(OPENING, Date.now() - 60 * 1000));
    await switchToPage(session, '#/overlay');
    await (await session.waitForElement('button[title="Expand deck tracker"]')).click();
    await session.waitForElement('[data-grp="70001"]');

    const look = () => session.evaluate(`
      const list = document.querySelector(".overlay-body-list");
      const bottom = list.getBoundingClientRect().bottom;
      const rows = [...list.querySelectorAll(".overlay-row")];
      const monitor = await window.__MLG__.window.currentMonitor();
      const at = await window.__MLG__.window.outerPosition();
      const size = await window.__MLG__.window.outerSize();
      return { rows: rows.length, inView: rows.filter((r) => r.getBoundingClientRect().bottom <= bottom + 0.5).length,
        work: monitor.workArea, top: at.y, height: size.height };`);
    const seen = await waitFor(async () => {
      const l = (await look()).value;
      return l && l.inView >= 8 && l.top >= kWorkTop && l.top + l.height <= kWorkTop + kWorkHeight ? l : null;
    }, { what: 'eight library rows in view, the window inside the work area' })
      .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify((await look()).value)}`); });
    assert.deepEqual(seen.work, { position: { x: 0, y: kWorkTop }, size: { width: 1920, height: kWorkHeight } });
    assert.equal(seen.rows, 10);
    assert.ok(seen.inView < seen.rows, `the whole library fits ${kWorkHeight} px, which tells nothing: ${JSON.stringify(seen)}`);

    // That height is the overlay's from now on: kept for the next run.
    const file = road.file('data', 'com.marrowlight.desktop', 'overlay-geometry.json');
    const saved = await waitFor(() => {
      try {
        const g = JSON.parse(fs.readFileSync(file, 'utf8'));
        return g.expanded ? g : null;
      } catch {
        return null;
      }
    }, { what: 'the expanded geometry to be saved' });
    assert.equal(saved.height, seen.height);
    await session.switchToWindow(main);
  } finally {
    await run.close();
    await wm.stop();
  }
});
