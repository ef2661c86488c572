'use strict';
// The overlay at every width its window allows, in its real view: the bar's expand/collapse button (and
// in the normal-window mode its close button), and once expanded the tabs and the settings button, stay
// inside the window and take the click, in English and in German. The bar is as full as it gets: the
// second match of a session (its record), the opponent's deck guessed, the land chance, the turn and
// the clock. What gives way is the text: the opponent's name is cut with an ellipsis, and a word of the
// guess, a number, or a fact of the line under the bar, that no longer fits leaves its line whole rather
// than cut in two.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const road = require('../lib/road');
const { waitFor } = road;
const { startWindowManager } = require('../lib/desktop');
const { OPENING, TURN_ONE, REVEAL, REST, MATCH_ID, retimed, grow, launchWithGame, switchToPage } = require('../fixtures/companion_match');

const kNextMatchId = 'c0f3a4b5-6d7e-4f80-9b12-3c4d5e6f7081';
// The widths the window allows run from 164 to 420 logical pixels.
const kWidths = [164, 172, 186, 200, 228, 260, 320, 420];
const kGerman = { LANGUAGE: 'de_DE', LC_ALL: undefined, LC_MESSAGES: undefined, LANG: 'C.UTF-8' };

// Where the overlay's parts are: each control of the bar, the tabs and the foot with whether a click at
// its centre reaches it, and each text part of the bar (pill, name, guess and its words, numbers) and
// each fact of the line under it with how much of it shows.
const look = (session) => session.evaluate(`
  const bar = document.querySelector(".overlay-bar");
  if (!bar) return null;
  const scale = await window.__MLG__.window.scaleFactor();
  const size = await window.__MLG__.window.outerSize();
  const edge = (r) => ({ left: Math.round(r.left * 10) / 10, right: Math.round(r.right * 10) / 10, top: Math.round(r.top), bottom: Math.round(r.bottom) });
  const control = (b) => {
    const r = b.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { title: b.title || b.textContent, ...edge(r), hit: !!hit && (hit === b || b.contains(hit)) };
  };
  const buttons = [...bar.querySelectorAll("button")].map(control);
  const others = [...document.querySelectorAll(".overlay-tabs button, .overlay-foot > button")].map(control);
  // How much of a part shows on its line, left of "end".
  const part = (e, line, end) => {
    const r = e.getBoundingClientRect();
    const shown = r.width > 0 && r.top >= line.top - 0.5 && r.bottom <= line.bottom + 0.5 && r.left < end;
    return { text: e.textContent, ...edge(r), shown, whole: shown && r.right <= end + 0.5 && e.scrollWidth <= e.clientWidth + 0.5 };
  };
  const first = buttons.length ? Math.min(...buttons.map((b) => b.left)) : innerWidth;
  const barBox = bar.getBoundingClientRect();
  const parts = [".overlay-pill", ".overlay-bar__opponent", ".overlay-bar__guess", ".overlay-bar__record", ".overlay-bar__land",
    ".overlay-bar__turn", ".overlay-bar__clock"].map((css) => {
    const e = bar.querySelector(css);
    return e ? { css, present: true, ...part(e, barBox, first) } : { css, present: false };
  });
  const guess = bar.querySelector(".overlay-bar__guess");
  const words = guess ? [...guess.children].map((e) => part(e, barBox, Math.min(guess.getBoundingClientRect().right, first))) : [];
  const facts = document.querySelector(".overlay-sub__facts");
  const factBox = facts && facts.getBoundingClientRect();
  return { width: size.width / scale, inner: innerWidth, compact: !!document.querySelector(".is-compact"), buttons, others, parts, words,
    facts: facts ? [...facts.children].slice(1).map((e) => part(e, factBox, Math.min(factBox.right, innerWidth))) : [] };`).then((a) => a.value);

// Looks until two looks apart agree on a window `width` wide; fails with the last look.
async function settledAt(session, width, compact, what) {
  let before = null;
  let seen = null;
  return waitFor(async () => {
    const now = await look(session);
    seen = now;
    const held = now && now.inner === width && now.compact === compact && before && JSON.stringify(before) === JSON.stringify(now);
    before = now;
    if (!held) await new Promise((resolve) => setTimeout(resolve, 250));
    return held ? now : null;
  }, { what, timeoutMs: 20000 }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(seen)}`); });
}

// The rule at one width: every control inside the window and hit by a click at its centre; the
// opponent's name partly shown; a number, a word of the guess or a fact under the bar either whole on
// its line or gone.
function assertBarHolds(l, buttons, where) {
  const seen = JSON.stringify(l);
  assert.equal(l.buttons.length, buttons, `${where}: the bar's buttons: ${seen}`);
  assert.equal(l.others.length, l.compact ? 0 : 4, `${where}: the three tabs and the settings button: ${seen}`);
  for (const b of [...l.buttons, ...l.others]) {
    assert.ok(b.left >= 0 && b.right <= l.inner + 0.5, `${where}: "${b.title}" is not inside the window: ${seen}`);
    assert.ok(b.hit, `${where}: a click on "${b.title}" does not reach it: ${seen}`);
  }
  const part = (css) => l.parts.find((p) => p.css === css);
  assert.ok(part('.overlay-bar__opponent').shown, `${where}: nothing of the opponent's name shows: ${seen}`);
  for (const css of ['.overlay-bar__record', '.overlay-bar__land', '.overlay-bar__turn', '.overlay-bar__clock']) {
    const p = part(css);
    if (p.present && p.shown) assert.ok(p.whole, `${where}: ${css} "${p.text}" is cut: ${seen}`);
  }
  for (const w of l.words) if (w.shown) assert.ok(w.whole, `${where}: the guess's "${w.text}" is cut: ${seen}`);
  for (const f of l.facts) if (f.shown) assert.ok(f.whole, `${where}: the fact "${f.text}" under the bar is cut: ${seen}`);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The window given another width, as a drag of its edge does. The page takes a change of size made
// within 400 ms of one of its own for its own, so the last toggle is left that long first.
async function resize(session, width) {
  await pause(600);
  await session.evaluate('const s = await window.__MLG__.window.outerSize(); const k = await window.__MLG__.window.scaleFactor();' +
    'await window.__MLG__.window.setSize(arguments[0], Math.round(s.height / k));', width);
}

async function toggle(session) {
  const clicked = await session.execute('const b = document.querySelector(".overlay-bar__toggle"); if (b) b.click(); return !!b');
  assert.ok(clicked, 'the bar has its expand/collapse button');
}

// One run: a fresh profile whose overlay is the narrowest bar, the window mode chosen; a first match is
// played to its end, then the second one's bar is read at every width, collapsed and expanded.
async function barAtEveryWidth({ env, windowMode, label }) {
  const data = road.file('data', 'com.marrowlight.desktop');
  fs.rmSync(data, { recursive: true, force: true });
  fs.mkdirSync(data, { recursive: true, mode: 0o700 });
  fs.writeFileSync(`${data}/overlay-geometry.json`, JSON.stringify({ x: 300, y: 120, width: 164, height: 300, expanded: false }), { mode: 0o600 });
  const run = await launchWithGame({ modeChosen: true, windowMode }, env && { env });
  const { session, main } = run;
  const seen = [];
  try {
    const began = Date.now() - 30 * 60 * 1000;
    grow(retimed([...OPENING, ...TURN_ONE, ...REVEAL, ...REST], began));
    await switchToPage(session, '#/overlay');
    await session.waitForElement('.overlay-summary', { timeoutMs: 30000 });
    const next = Date.now() - 4 * 60 * 1000;
    grow(retimed([...OPENING, ...TURN_ONE, ...REVEAL], next).map((line) => line.split(MATCH_ID).join(kNextMatchId)));
    await waitFor(() => session.execute('return ["record", "guess", "land", "turn", "clock"]' +
      '.every((p) => document.querySelector(".overlay-bar__" + p)) && !document.querySelector(".overlay-summary")'),
    { what: `${label}: the second match's full bar`, timeoutMs: 30000 });

    const buttons = windowMode === 'companion' ? 2 : 1;
    for (const width of kWidths) {
      await resize(session, width);
      const bar = await settledAt(session, width, true, `${label}: the bar ${width} px wide`);
      assertBarHolds(bar, buttons, `${label}, ${width} px, collapsed`);
      seen.push(`${width}: ${bar.parts.filter((p) => p.shown).map((p) => p.text.trim()).join(' | ')}`);
      // The page takes the width the window was given as the one to expand at once it was kept for a
      // quarter of a second.
      await pause(600);
      await toggle(session);
      const list = await settledAt(session, width, false, `${label}: the list ${width} px wide`);
      assertBarHolds(list, buttons, `${label}, ${width} px, expanded`);
      await toggle(session);
      await settledAt(session, width, true, `${label}: the bar again ${width} px wide`);
    }
    await session.switchToWindow(main);
  } finally {
    process.stderr.write(`${label}:\n  ${seen.join('\n  ')}\n`);
    await run.close();
  }
}

test('the bar keeps its buttons in reach at every width the window allows', async () => {
  const wm = await startWindowManager();
  try {
    for (const c of [
      { label: 'English, overlay', windowMode: 'overlay' },
      { label: 'German, overlay', windowMode: 'overlay', env: kGerman },
      { label: 'English, normal window', windowMode: 'companion' },
      { label: 'German, normal window', windowMode: 'companion', env: kGerman },
    ]) await barAtEveryWidth(c);
  } finally {
    await wm.stop();
  }
});
