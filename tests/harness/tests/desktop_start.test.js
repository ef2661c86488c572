'use strict';
// How the program starts on a desktop session: launched at login ("--hidden", under a window manager)
// its main window never comes on screen, not even for a moment, until the user asks for it; and the
// pages speak the first language of the session's list that they know, however far down it stands.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');

const road = require('../lib/road');
const { phrase } = require('../lib/dictionary');
const { shownWindows, startWindowManager } = require('../lib/desktop');
const { sleep, waitFor } = require('../lib/webdriver');

const kTitle = 'Marrowlight — MTG Arena Companion';
const kRuns = 10;
const kWatchMs = 5000;
const kPollMs = 50;

let windowManager;

before(async () => {
  windowManager = await startWindowManager();
});

after(async () => {
  if (windowManager) await windowManager.stop();
});

// Starts the program as the login launch does, without automation.
function launchPlainly(args) {
  const child = spawn(road.program(), args, { stdio: 'ignore' });
  const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  return { child, ended };
}

test(`started hidden, "main" stays off screen for ${kWatchMs / 1000} s, ${kRuns} starts in a row, and shows when asked`, async () => {
  for (let i = 0; i < kRuns; i += 1) {
    const started = launchPlainly(['--hidden']);
    try {
      const seen = [];
      const until = performance.now() + kWatchMs;
      while (performance.now() < until) {
        const shown = shownWindows(kTitle);
        if (shown.length > 0) seen.push({ atMs: kWatchMs - (until - performance.now()), shown });
        await sleep(kPollMs);
      }
      assert.deepEqual(seen, [], `run ${i + 1}: "main" came on screen`);
      assert.equal(started.child.exitCode, null, `run ${i + 1}: the program is still running`);
      // The window was there all along: a second launch brings it forward.
      const second = launchPlainly([]);
      assert.deepEqual(await second.ended, { code: 0, signal: null });
      await waitFor(() => shownWindows(kTitle).length > 0, { what: `run ${i + 1}: "main" shown on request` });
    } finally {
      await road.quitProgram();
      await started.ended;
    }
  }
});

test('with LANGUAGE=nl_NL:de_AT the pages speak German, the document says so, and the sidebar is German', async () => {
  const run = await road.launch({ env: { LANGUAGE: 'nl_NL:de_AT', LC_ALL: undefined, LC_MESSAGES: undefined, LANG: 'C.UTF-8' } });
  try {
    const { session } = run;
    await waitFor(() => session.execute('return document.querySelector(".app-shell .sidebar") !== null'), { what: 'the main shell' });
    const labels = await session.execute('return [...document.querySelectorAll(".sidebar .nav-btn__label")].map((b) => b.textContent)');
    assert.equal(labels[0], phrase('de', 'nav.decks'));
    assert.equal(labels[1], phrase('de', 'nav.stats'));
    assert.equal(await session.execute('return document.documentElement.lang'), 'de');
    // WebKit itself shows the page only the first language; the whole list came through the bridge.
    assert.deepEqual(await session.execute('return Array.from(window.__MLG__.languages)'), ['nl-NL', 'de-AT']);
  } finally {
    await run.close();
  }
});
