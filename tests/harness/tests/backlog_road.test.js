'use strict';
// A first start over game logs written months ago, in the real program on a fresh profile: the
// matches the logs already hold (the previous run's log and the current one) are all recorded and
// listed, yet no alert and no overlay come up for them; a match the game appends once the program runs
// is announced with its alert and its overlay as usual.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { pendingAlert } = require('../lib/windows');
const { shownWindows } = require('../lib/desktop');
const arena = require('../fixtures/arena_log');

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const logFile = path.join(logFolder, 'Player.log');
const kAlertTitle = 'Marrowlight — Alert';
const kOverlayTitles = ['Marrowlight — Overlay', 'Marrowlight — Match'];
// However slow the start, the logs' matches are watched for this long from the launch, and for a
// while after the last of them was written.
const kQuietFromLaunchMs = 12000;
const kQuietAfterHistoryMs = 4000;

const kDay = 24 * 60 * 60 * 1000;
const monthsAgo = Date.now() - 150 * kDay;
const match = (id, opponent, startedAt, won, rankAfter) => ({
  id, event: 'Ladder', deck: 'red', opponent, startedAt, endedAt: startedAt + 9 * 60 * 1000,
  games: [{ start: 'play', won }], rankAfter,
});
// A rank-up among the old matches: its moment is as old as they are.
const previousRun = [match('july-1', 'Aldous#30001', monthsAgo, false, { class: 'Gold', level: 3 })];
const currentRun = [
  match('july-2', 'Briony#30002', monthsAgo + kDay, true, { class: 'Gold', level: 2 }),
  match('july-3', 'Corwin#30003', monthsAgo + kDay + 20 * 60 * 1000, true, { class: 'Gold', level: 1 }),
];
const tonight = match('tonight', 'Dunstan#30004', Date.now() - 10 * 60 * 1000, true, { class: 'Gold', level: 1 });

let run;
after(async () => {
  if (run) await run.close();
});

// The ids of the history's matches, in file order.
const history = () => road.history().map((m) => m.matchId);

// The alert and overlay windows on screen now, by title.
const companionWindowsShown = () => [kAlertTitle, ...kOverlayTitles].filter((title) => shownWindows(title).length > 0);

test('the logs held at the start are recorded quietly; a match played afterwards is announced', async () => {
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player-prev.log'), arena.logText(previousRun));
  fs.writeFileSync(logFile, arena.logText(currentRun));

  // Watched on the display from before the launch: a window that comes and goes while the page loads
  // counts too.
  const launchedAt = performance.now();
  const seen = new Set();
  let historyDoneAt = null;
  let watching = true;
  const watch = (async () => {
    while (watching) {
      for (const title of companionWindowsShown()) seen.add(title);
      if (historyDoneAt === null && history().length === 3) historyDoneAt = performance.now();
      await new Promise((r) => setTimeout(r, 100));
    }
  })();

  let session;
  try {
    run = await road.launch({ firstStart: true });
    ({ session } = run);
    const alerts = [];
    await waitFor(async () => {
      const alert = await pendingAlert(session);
      if (alert) alerts.push(alert);
      const now = performance.now();
      return historyDoneAt !== null && now - launchedAt >= kQuietFromLaunchMs && now - historyDoneAt >= kQuietAfterHistoryMs;
    }, { what: 'the logs of the start to be recorded', timeoutMs: 90000 });
    watching = false;
    await watch;

    assert.deepEqual(history(), ['july-1', 'july-2', 'july-3']);
    assert.deepEqual(alerts, [], 'an alert for a match of the old logs');
    assert.deepEqual([...seen], [], 'a companion window for a match of the old logs');
    // The pages list them all the same, and the live match is none of them.
    const listed = await session.evaluate('return (await window.__MLG__.invoke("tracker_matches")).map((m) => m.matchId)');
    assert.deepEqual([...listed.value].sort(), ['july-1', 'july-2', 'july-3']);
    assert.deepEqual(await session.evaluate('return await window.__MLG__.invoke("tracker_live")'), { value: null });
  } finally {
    watching = false;
    await watch;
  }

  // The player plays tonight: the match's end is announced. (The page greets a first match with an
  // alert of its own when it has not yet read the old ones; this run wants the match's alert.)
  await session.execute("localStorage.setItem('kst.firstMatch.celebrated', '1')");
  fs.appendFileSync(logFile, `${arena.matchLines(tonight).join('\n')}\n`);
  let alert = null;
  await waitFor(async () => {
    const now = await pendingAlert(session);
    if (now && /^Win vs Dunstan#30004/.test(now.body)) alert = now;
    return alert;
  }, { what: 'the alert for the match played after the start', timeoutMs: 30000 });
  assert.equal(alert.title, 'Marrowlight');
  await waitFor(() => shownWindows(kAlertTitle).length > 0, { what: 'the alert window on screen' });
  await waitFor(() => kOverlayTitles.some((title) => shownWindows(title).length > 0), { what: 'the overlay on screen' });
  assert.deepEqual(history(), ['july-1', 'july-2', 'july-3', 'tonight']);
});
