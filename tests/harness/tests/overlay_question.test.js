'use strict';
// The overlay expanded before its first question ("How should this window work?") is answered, in its
// real window on a fresh profile each time. A player who answers first and then expands gets the whole
// library in view: that window is the measure. Expanding first must not cut the question, and once it
// is answered the window is as tall as that and the list scrolls no more than then; the next match
// opens the list the same. A question left unanswered through a match is asked whole at the next,
// and answering it there gives the same list. In a window the player has made narrow, where the
// German question wraps to more lines, it is whole too.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const road = require('../lib/road');
const { waitFor } = road;
const { startWindowManager } = require('../lib/desktop');
const { OPENING, TURN_ONE, REVEAL, REST, MATCH_ID, retimed, grow, launchWithGame, beginAsked, answerHud } = require('../fixtures/companion_match');

// The match after the recorded one: its lines again under another id.
const kNextMatchId = 'b9e2f3a4-5c6d-4e8f-9a01-2b3c4d5e6f70';

// What the overlay shows and how its window holds it: the window's height (logical pixels), the
// chooser's buttons' bottoms against the view's height, the list's room against its content, and how
// many rows of the list are in view.
const look = (session) => session.evaluate(`
  const size = await window.__MLG__.window.outerSize();
  const scale = await window.__MLG__.window.scaleFactor();
  const chooser = document.querySelector(".overlay-chooser");
  const list = document.querySelector(".overlay-body-list");
  const rows = list ? [...list.querySelectorAll(".overlay-row")] : [];
  const bottom = list ? list.getBoundingClientRect().bottom : 0;
  return { height: size.height / scale, inner: innerHeight,
    chooser: chooser && [...chooser.querySelectorAll("button")].map((b) => b.getBoundingClientRect().bottom),
    list: list && { room: list.clientHeight, content: list.scrollHeight },
    rows: rows.length, inView: rows.filter((r) => r.getBoundingClientRect().bottom <= bottom + 0.5).length,
    summary: !!document.querySelector(".overlay-summary") };`).then((a) => a.value);

const scrolls = (l) => l.list.content - l.list.room;

// Looks until two looks apart agree and `ready` holds (the window manager answers a resize on its own
// time); fails with the last look.
async function settled(session, ready, what) {
  let before = null;
  let seen = null;
  return waitFor(async () => {
    const now = await look(session);
    seen = now;
    const held = ready(now) && before && JSON.stringify(before) === JSON.stringify(now);
    before = now;
    if (!held) await new Promise((resolve) => setTimeout(resolve, 300));
    return held ? now : null;
  }, { what, timeoutMs: 30000 }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(seen)}`); });
}

const showsList = (l) => l && !l.chooser && l.list && l.rows === 10;

async function toggle(session, title) {
  await (await session.waitForElement(`button[title="${title}"]`)).click();
}

// Runs `body` ({ session, began }) on a fresh profile with the game running and the first match begun,
// its overlay's view in the session. The road keeps one profile per run: each run starts from an empty
// data folder, holding the overlay's `geometry` when given; `env` goes to the program.
async function onFreshProfile({ geometry, env } = {}, body) {
  const data = road.file('data', 'com.marrowlight.desktop');
  fs.rmSync(data, { recursive: true, force: true });
  if (geometry) {
    fs.mkdirSync(data, { recursive: true, mode: 0o700 });
    fs.writeFileSync(`${data}/overlay-geometry.json`, JSON.stringify(geometry), { mode: 0o600 });
  }
  const run = await launchWithGame(undefined, env && { env });
  const { session, main } = run;
  try {
    const began = Date.now() - 5 * 60 * 1000;
    await beginAsked(session, began);
    await body({ session, began });
    await session.switchToWindow(main);
  } finally {
    await run.close();
  }
}

// The match ends (its summary shows until the tracker lets it go), then the next one begins.
async function nextMatch(session, began) {
  grow(retimed([...TURN_ONE, ...REVEAL, ...REST], began));
  await waitFor(async () => (await look(session))?.summary, { what: 'the summary of the first match' });
  await waitFor(() => session.execute('return document.querySelector(".overlay-shell") === null'), { what: 'the first match to leave the overlay' });
  grow(retimed(OPENING, Date.now() - 60 * 1000).map((line) => line.split(MATCH_ID).join(kNextMatchId)));
}

// The question as it stays on screen, whole; after the time the page once took to cut it.
async function questionWhole(session, when) {
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const asked = await settled(session, (l) => l && l.chooser, `the question ${when}`);
  const whole = asked.chooser.length === 2 && asked.height >= 220 && asked.chooser.every((b) => b <= asked.inner + 0.5);
  assert.ok(whole, `the question is cut ${when}: ${JSON.stringify(asked)}`);
  return asked;
}

// The list as it stays on screen, held against the window of a player who answered first.
async function listAsMeasured(session, when) {
  const shown = await settled(session, showsList, `the library ${when}`);
  const seen = JSON.stringify({ shown, measure });
  assert.equal(shown.height, measure.height, `the window ${when} is not as tall as answering first makes it: ${seen}`);
  assert.ok(scrolls(shown) <= scrolls(measure), `the list ${when} scrolls more than after answering first: ${seen}`);
  assert.equal(shown.inView, measure.inView, `rows in view ${when}: ${seen}`);
  return shown;
}

let wm;
// The window of a player who answered first and then expanded.
let measure;
after(async () => {
  if (wm) await wm.stop();
  if (measure) process.stderr.write(`answered, then expanded: ${measure.height} px, ${measure.inView} of ${measure.rows} rows in view\n`);
});

test('answering first and then expanding shows the whole library', async () => {
  wm = await startWindowManager();
  await onFreshProfile({}, async ({ session }) => {
    await answerHud(session);
    await toggle(session, 'Expand deck tracker');
    measure = await settled(session, showsList, 'the library after answering and expanding');
    assert.equal(measure.inView, measure.rows, `the whole library is in view: ${JSON.stringify(measure)}`);
  });
});

test('expanding before answering keeps the question whole, then opens the list as answering first does, now and at the next match', async () => {
  assert.ok(measure, 'the measure ran first');
  await onFreshProfile({}, async ({ session, began }) => {
    await toggle(session, 'Expand deck tracker');
    await questionWhole(session, 'after expanding');
    await answerHud(session);
    await listAsMeasured(session, 'once answered');

    await nextMatch(session, began);
    await listAsMeasured(session, 'at the next match');
    const saved = JSON.parse(fs.readFileSync(road.file('data', 'com.marrowlight.desktop', 'overlay-geometry.json'), 'utf8'));
    assert.deepEqual({ height: saved.height, expanded: saved.expanded }, { height: measure.height, expanded: true });
  });
});

test('a question left unanswered through an expanded match is asked whole at the next, and answering it there opens the list', async () => {
  assert.ok(measure, 'the measure ran first');
  await onFreshProfile({}, async ({ session, began }) => {
    await toggle(session, 'Expand deck tracker');
    await questionWhole(session, 'after expanding');
    await nextMatch(session, began);
    await session.waitForElement('.overlay-chooser', { timeoutMs: 30000 });
    await questionWhole(session, 'at the next match');
    await answerHud(session);
    await listAsMeasured(session, 'once answered at the next match');
  });
});

test('the question is whole in a narrow window, in German', async () => {
  // The narrowest the overlay can be, where the question needs more than its 220 px.
  const geometry = { x: 200, y: 100, width: 164, height: 300, expanded: false };
  await onFreshProfile({ geometry, env: { LANGUAGE: 'de_DE' } }, async ({ session }) => {
    const asked = await questionWhole(session, 'in a narrow window');
    assert.ok(asked.height > 220, `the question fits 220 px at this width, which tells nothing: ${JSON.stringify(asked)}`);
  });
});
