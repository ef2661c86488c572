'use strict';
// The overlay's post-match summary in its real window, after a match in which the player answered the
// overlay's first question ("How should this window work?") and after one in which they never did, as a
// player busy in the match does not: both times the window takes the summary's whole height, the same,
// with its rank graph in view and nothing behind a scrollbar. Each match is the same recorded one, on a
// history that holds nothing else, so the two summaries say the same.

const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const road = require('../lib/road');
const { waitFor } = road;
const { TURN_ONE, REVEAL, REST, retimed, grow, launchWithGame, beginAsked, answerHud } = require('../fixtures/companion_match');

// How long the summary is watched once it has its height: the chooser's going, which follows the
// summary's growth at once, has long been applied by then.
const kSettleMs = 2000;

const dataFile = (name) => road.file('data', 'com.marrowlight.desktop', name);

// The summary as the player sees it: the window's height (logical pixels), whether the summary scrolls,
// and where its graph lies against the summary's box and the window.
const look = (session) => session.evaluate(`
  const s = document.querySelector(".overlay-summary");
  if (!s) return null;
  const graph = s.querySelector(".overlay-summary__graph");
  const box = s.getBoundingClientRect();
  const g = graph && graph.getBoundingClientRect();
  const size = await window.__MLG__.window.outerSize();
  const scale = await window.__MLG__.window.scaleFactor();
  return { height: size.height / scale, inner: innerHeight, scrolls: s.scrollHeight > s.clientHeight,
    graph: !!graph, graphInView: !!g && g.top >= box.top && g.bottom <= box.bottom + 0.5 && g.bottom <= innerHeight,
    text: s.textContent };`).then((a) => a.value || null);

const whole = (l) => l && l.graph && l.graphInView && !l.scrolls;

// One match on a history that holds nothing: the chooser asks at its start, answered or not; the
// summary at its end. Answers the summary's look once it has held for kSettleMs.
async function summaryAfter({ answer }) {
  for (const name of ['tracker-matches.jsonl', 'tracker-deleted.json', 'overlay-geometry.json']) fs.rmSync(dataFile(name), { force: true });
  const run = await launchWithGame();
  const { session, main } = run;
  try {
    const began = Date.now() - 5 * 60 * 1000;
    await beginAsked(session, began);
    if (answer) {
      await answerHud(session);
      await waitFor(() => session.execute('return document.querySelector(".overlay-chooser") === null'), { what: 'the chooser answered' });
    }
    grow(retimed([...TURN_ONE, ...REVEAL, ...REST], began));
    // The summary may first be drawn in the room the chooser had: it has its height once two looks
    // apart agree. The ended match stays on the overlay 12 s: the last summary seen is the one to tell of.
    let seen = null;
    let before = null;
    await waitFor(async () => {
      const now = await look(session);
      if (now) seen = now;
      const held = whole(now) && whole(before) && now.height === before.height;
      before = now;
      if (!held) await new Promise((resolve) => setTimeout(resolve, 300));
      return held;
    }, { what: 'the whole summary with its graph', timeoutMs: 30000 })
      .catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(seen)}`); });
    await new Promise((resolve) => setTimeout(resolve, kSettleMs));
    const settled = await look(session);
    assert.ok(whole(settled), `the summary lost its room: ${JSON.stringify(settled)}`);
    assert.equal(settled.height, seen.height, `the window changed its height: ${JSON.stringify({ seen, settled })}`);
    await session.switchToWindow(main);
    return settled;
  } finally {
    await run.close();
  }
}

const looks = {};
after(() => {
  if (looks.unanswered && looks.answered) {
    process.stderr.write(`summary window: ${looks.answered.height} px answered, ${looks.unanswered.height} px unanswered\n`);
  }
});

test('the summary keeps its whole height with its graph when the overlay\'s question went unanswered', async () => {
  looks.unanswered = await summaryAfter({ answer: false });
});

test('the summary after an answered question is as high as after an unanswered one', async () => {
  assert.ok(looks.unanswered, 'the unanswered match ran first');
  looks.answered = await summaryAfter({ answer: true });
  assert.equal(looks.answered.text, looks.unanswered.text, 'the two summaries say the same');
  assert.equal(looks.answered.height, looks.unanswered.height);
});
