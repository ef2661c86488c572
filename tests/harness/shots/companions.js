'use strict';
// Screenshots of the companion windows as a player sees them: the overlay while a match is played (the
// bar, then expanded), its post-match summary, the match-end alert, the badge and its menu. Each is
// taken twice, under openbox without a compositing manager and with xcompmgr, from the screen itself,
// so what a window leaves opaque or unpainted shows. The match is played as if it began six minutes
// ago (its clock, season and session read as a player's would). Run on the road with a 1440 x 900
// display:
//
//   tests/harness/road.sh --display --screen 1440x900 --bus -- node tests/harness/shots/companions.js OUT_DIR
//
// (scripts/screenshot-companions does that). Files: OUT_DIR/<plain|composited>-<window>.png, and
// OUT_DIR/<plain|composited>-screen-playing.png, the whole screen during the match with the overlay
// expanded at its right edge (docs/screenshots/overlay-playing.png is one of these).

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { shownWindows, startCompositor, startWindowManager } = require('../lib/desktop');
const { sleep, waitFor } = require('../lib/webdriver');
const match = require('../fixtures/companion_match');

const kMarginPx = 12;
// A desktop colour that neither a dark nor a light window matches, so a band the window leaves opaque
// or unpainted stands out.
const kDesktop = '#4f7cac';
const kTitles = {
  overlay: 'Marrowlight — Overlay',
  toast: 'Marrowlight — Alert',
  presence: 'Marrowlight — Running',
};

const out = path.resolve(process.argv[2] || '');
if (!process.argv[2]) {
  console.error('usage: companions.js OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const text = (session, css) => session.execute('const e = document.querySelector(arguments[0]); return e ? e.textContent : null', css);

// Saves the screen where the window titled `title` is, once it has stopped changing size.
async function shoot(title, file) {
  const id = await waitFor(() => shownWindows(title)[0], { what: `the window "${title}" on screen`, timeoutMs: 30000 });
  let last = '';
  await waitFor(() => {
    const now = execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8' });
    const settled = now === last;
    last = now;
    return settled;
  }, { what: `"${title}" to settle` });
  // A frame for the page to paint what the last change brought.
  await sleep(400);
  execFileSync(road.tool('capture-window'), [id, path.join(out, file), String(kMarginPx)]);
  console.error(`saved ${file}`);
}

// Saves the whole screen.
function shootScreen(file) {
  execFileSync('import', ['-window', 'root', path.join(out, file)]);
  console.error(`saved ${file}`);
}

async function pass(name, composited, matchId) {
  const wm = await startWindowManager();
  const compositor = composited ? await startCompositor() : null;
  execFileSync('xsetroot', ['-solid', kDesktop]);
  const run = await match.launchWithGame();
  const { session, main } = run;
  const began = Date.now() - 6 * 60 * 1000;
  const lines = (part) => match.retimed(part.map((line) => line.split(match.MATCH_ID).join(matchId)), began);
  try {
    await session.evaluate('await window.__MLG__.window.hide()');

    // The match starts: the overlay asks how it should work the first time, and works as a HUD.
    match.grow(lines(match.OPENING));
    await match.switchToPage(session, '#/overlay');
    const shown = await waitFor(() => session.execute(
      'const b = [...document.querySelectorAll("button")].find((x) => x.textContent.includes("HUD over Arena"));' +
      'if (b) { b.click(); return "chooser"; } return document.querySelector(".overlay-bar") ? "bar" : null'),
    { what: 'the mode chooser or the overlay bar', timeoutMs: 30000 });
    assert.ok(shown);
    match.grow(lines([...match.TURN_ONE, match.DRAW, ...match.REVEAL]));
    // The opponent's cards have been read: the bar guesses their deck.
    await waitFor(() => text(session, '.overlay-bar__guess'), { what: "the bar's guess", timeoutMs: 30000 });
    // The overlay comes back as it was left: an earlier pass may have left it expanded.
    for (const collapse of await session.findAll('button[title="Collapse to bar"]')) await collapse.click();
    await shoot(kTitles.overlay, `${name}-overlay-playing.png`);
    await (await session.waitForElement('button[title="Expand deck tracker"]')).click();
    await session.waitForElement('[data-grp="70001"]').catch(() => null);
    await shoot(kTitles.overlay, `${name}-overlay-expanded.png`);
    // The whole screen: the overlay at its right edge (below where alerts show), the pointer over it so
    // that it is not dimmed, and the badge in its corner.
    const place = await session.evaluate('const s = await window.__MLG__.window.outerSize(); const f = await window.__MLG__.window.scaleFactor();' +
      'const x = screen.width - s.width / f - 16; await window.__MLG__.window.setPosition(x, 140); return { x: x * f, y: 140 * f, width: s.width }');
    execFileSync('xdotool', ['mousemove', String(Math.round(place.value.x + place.value.width / 2)), String(Math.round(place.value.y + 60))]);
    await shoot(kTitles.overlay, `${name}-overlay-expanded.png`);
    shootScreen(`${name}-screen-playing.png`);

    // The badge, and its menu opened from the cog.
    await match.switchToPage(session, '#/presence');
    await waitFor(async () => /tracking/.test(await session.execute('return document.body.textContent')), { what: 'the badge to say tracking' });
    await shoot(kTitles.presence, `${name}-badge.png`);
    await (await session.find('button[aria-expanded]')).click();
    await waitFor(() => session.execute('return document.querySelector(".presence-menu-slot") !== null'), { what: 'the badge menu' });
    await shoot(kTitles.presence, `${name}-badge-menu.png`);
    await session.keys('\uE00C');

    // The match ends: the overlay's summary (it stays 12 s), then the alert. That one lasts 7 s, which a
    // busy machine may spend before it is caught, so its picture is of the same alert shown again.
    match.grow(lines(match.REST));
    await session.switchToWindow(main);
    const alert = await waitFor(async () => (await session.evaluate('return await window.__MLG__.invoke("toast_pending")')).value,
      { what: 'the match-end alert', timeoutMs: 30000 });
    await match.switchToPage(session, '#/overlay');
    await waitFor(() => text(session, '.overlay-summary'), { what: 'the post-match summary', timeoutMs: 30000 });
    await shoot(kTitles.overlay, `${name}-overlay-summary.png`);
    await session.switchToWindow(main);
    await session.evaluate('await window.__MLG__.invoke("toast_show", arguments[0])', { title: alert.title, body: alert.body });
    await match.switchToPage(session, '#/toast');
    await waitFor(() => text(session, '.mlg-toast'), { what: 'the alert', timeoutMs: 30000 });
    await shoot(kTitles.toast, `${name}-alert.png`);
    await session.switchToWindow(main);
  } finally {
    await run.close();
    if (compositor) await compositor.stop();
    await wm.stop();
  }
}

(async () => {
  await pass('plain', false, match.MATCH_ID);
  await pass('composited', true, 'c0ffee00-5c6d-4e8f-9a01-2b3c4d5e6f70');
  console.error(`screenshots in ${out}`);
})().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
