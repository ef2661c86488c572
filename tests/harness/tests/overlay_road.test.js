'use strict';
// A match played while the program runs: the game (a process named "MTGA") writes its log line by line,
// and the companion windows show it in their real views: the overlay's chooser, card chances before and
// after a draw, the result and summary, the badge's state and menu, the alert; a page cannot forge the
// tracker's event. Besides what they say, how they are laid out as a player sees them: the bar in a
// bar's window, the first expansion showing the library, the summary's chips apart and its graph across
// it, the menu's controls apart, the badge's icon from a source of its size, the alert's card filling
// its window. The match is played as if it had begun five minutes ago.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { spawn, execFileSync } = require('node:child_process');

const road = require('../lib/road');
const { waitFor } = road;

const {
  LOG, OPENING: OPENING_THEN, TURN_ONE: TURN_ONE_THEN, REVEAL: REVEAL_THEN, REST: REST_THEN, MATCH_ID, DRAW: DRAW_THEN, pct,
  retimed, grow, launchWithGame, switchToPage,
} = require('../fixtures/companion_match');

const began = Date.now() - 5 * 60 * 1000;
const [OPENING, TURN_ONE, REVEAL, REST] = [OPENING_THEN, TURN_ONE_THEN, REVEAL_THEN, REST_THEN].map((part) => retimed(part, began));
const [DRAW] = retimed([DRAW_THEN], began);
// The window's height in logical pixels, as the page reads it.
const windowHeight = async (session) => (await session.evaluate(
  'const s = await window.__MLG__.window.outerSize(); return s.height / (await window.__MLG__.window.scaleFactor())')).value;

const text = (session, css) => session.execute(
  'const e = document.querySelector(arguments[0]); return e ? e.textContent : null', css);

test('a match reaches the overlay, the badge and the alert in their real views', async () => {
  const wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  const run = await launchWithGame();
  const { session, main } = run;
  try {

    grow(OPENING);
    await switchToPage(session, '#/overlay');
    await waitFor(() => text(session, '.overlay-chooser, [class*="chooser"]'), { what: 'the mode chooser' });
    assert.match(await session.execute('return document.body.textContent'), /How should this window work\?/);
    assert.match(await text(session, '.overlay-bar'), /Rival/);
    const hud = await session.execute(
      'const b = [...document.querySelectorAll("button")].find((x) => x.textContent.includes("HUD over Arena")); if (b) b.click(); return !!b');
    assert.ok(hud, 'the chooser offers the HUD');
    // Answered at once, the chooser gives back the room it took: the bar is in a bar's window again.
    await waitFor(async () => (await windowHeight(session)) <= 40, { what: 'the bar back in a window of its height' })
      .catch(async (e) => { throw new Error(`${e.message}: ${await windowHeight(session)} px high`); });
    const expand = await session.waitForElement('button[title="Expand deck tracker"]');
    await expand.click();
    await session.waitForElement('[data-grp="70001"]');
    // The first expansion fits the library: on this screen every row is in view.
    const rowsInView = () => session.execute(
      'const list = document.querySelector(".overlay-body-list"); if (!list) return null;' +
      'const bottom = list.getBoundingClientRect().bottom; const rows = [...list.querySelectorAll(".overlay-row")];' +
      'return { rows: rows.length, inView: rows.filter((r) => r.getBoundingClientRect().bottom <= bottom + 0.5).length }');
    await waitFor(async () => {
      const seen = await rowsInView();
      return seen && seen.rows === 10 && seen.inView === 10;
    }, { what: 'every library row in view' }).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await rowsInView())} in a window ${await windowHeight(session)} px high`);
    });

    const chance = (id) => text(session, `[data-grp="${id}"] .overlay-row__chance`);
    const expectChances = async (library, counts) => {
      await waitFor(async () => (await chance(70004)) === pct(counts[70004], library), { what: `chances over ${library}` });
      for (const [id, copies] of Object.entries(counts)) assert.equal(await chance(id), pct(copies, library), `card ${id}`);
    };
    const opening = { 70001: 2, 70002: 3, 70003: 3, 70004: 4, 70005: 4, 70006: 4, 70007: 4, 70008: 4, 70009: 4, 80001: 21 };
    await expectChances(53, opening);

    grow(TURN_ONE);
    await waitFor(async () => (await text(session, 'span[title="Current turn"]')) === 'T1', { what: 'turn 1' });
    grow([DRAW]);
    await expectChances(52, { ...opening, 70004: 3 });

    const collapse = await session.find('button[title="Collapse to bar"]');
    await collapse.click();
    await waitFor(async () => (await text(session, '.overlay-bar__land')) !== null, { what: 'the land chance' });
    assert.match(await text(session, '.overlay-bar__land'), /40\.4%/);

    // The opponent's first cards (the turn's state also puts the drawn card back: the fixture's library).
    grow(REVEAL);
    await (await session.find('button[title="Expand deck tracker"]')).click();
    await session.waitForElement('[data-grp="70001"]');
    const opponentTab = await waitFor(() => session.execute(
      'return [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent === "Opponent · 2") ? true : null'), { what: 'two opponent cards' });
    assert.ok(opponentTab);
    await session.execute('[...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.startsWith("Opponent")).click()');
    await waitFor(() => text(session, '[data-grp="90001"]'), { what: 'the opponent rows' });
    assert.match(await text(session, '[data-grp="90001"]'), /Llanowar Elves/);
    assert.match(await text(session, '[data-grp="80010"]'), /Forest/);
    await session.execute('[...document.querySelectorAll("[role=tab]")].find((t) => t.textContent === "My deck").click()');


    // A page may announce a preference change, nothing else.
    const forged = await session.evaluate(
      'try { await window.__MLG__.emit("tracker:live", null); return "sent"; } catch (e) { return String(e && e.message || e); }');
    assert.match(String(forged.value), /not allowed/);

    await switchToPage(session, '#/presence');
    await waitFor(async () => /tracking/.test(await session.execute('return document.body.textContent')), { what: 'the badge to say tracking' });
    // The icon is drawn from a source of the size it is shown at.
    const icon = await waitFor(() => session.execute(
      'const i = document.querySelector(".presence-mark img"); return i && i.complete && i.naturalWidth ? [i.naturalWidth, i.naturalHeight, i.width] : null'),
    { what: "the badge's icon" });
    assert.deepEqual(icon, [20, 20, 20]);
    // The menu: its "Alerts" section stands apart from the slider above it, and its buttons from each
    // other and from the panel's edges.
    await (await session.find('button[aria-expanded]')).click();
    await session.waitForElement('.presence-menu');
    const menu = await session.execute(`
      const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
      const heading = document.querySelector(".presence-menu__section");
      return { panel: box(document.querySelector(".presence-menu")), heading: heading.textContent, above: box(heading.previousElementSibling),
        headingBox: box(heading), buttons: [...document.querySelectorAll(".presence-menu > button")].map(box) };`);
    assert.equal(menu.heading, 'Alerts');
    assert.ok(menu.headingBox.top - menu.above.bottom >= 6, `space above "Alerts": ${JSON.stringify(menu)}`);
    assert.equal(menu.buttons.length, 2);
    assert.ok(menu.buttons[1].top - menu.buttons[0].bottom >= 2, `the buttons touch: ${JSON.stringify(menu.buttons)}`);
    for (const b of menu.buttons) {
      assert.ok(b.left - menu.panel.left >= 6 && menu.panel.right - b.right >= 6, `a button at the panel's side: ${JSON.stringify(menu)}`);
    }
    assert.ok(menu.panel.bottom - menu.buttons[1].bottom >= 6, `the last button on the panel's bottom: ${JSON.stringify(menu)}`);
    await session.keys('\uE00C');
    await waitFor(() => session.execute('return document.querySelector(".presence-menu") === null'), { what: 'the menu to close' });

    // The badge dragged by its grip to 10 px from the right edge of the screen snaps flush to it.
    // The closed menu gives its room back through the window manager, which moves and shrinks the
    // window on its own time: the grip is aimed at once the view has the window's new height and two
    // reads in a row agree.
    let previous = null;
    const b = await waitFor(async () => {
      const read = (await session.evaluate(`
        const at = await window.__MLG__.window.outerPosition();
        const size = await window.__MLG__.window.outerSize();
        const scale = await window.__MLG__.window.scaleFactor();
        const grip = document.querySelector(".presence-grip").getBoundingClientRect();
        return { x: at.x, y: at.y, width: size.width, height: size.height, inner: innerHeight, scale,
          gx: grip.left + grip.width / 2, gy: grip.top + grip.height / 2 };`)).value;
      const settled = Math.abs(read.inner - read.height / read.scale) <= 1 && read.gy < read.inner
        && JSON.stringify(read) === JSON.stringify(previous);
      previous = read;
      return settled && read;
    }, { what: 'the badge to settle after its menu closed' });
    await session.execute(`window.__ev = [];
      for (const n of ["pointerdown", "pointerup", "pointercancel", "blur"]) window.addEventListener(n, () => window.__ev.push(n), true);
      window.__MLG__.listen("mlg://moved", (p) => window.__ev.push("moved " + JSON.stringify(p)));
      window.__MLG__.listen("mlg://focus", (p) => window.__ev.push("focus " + p));`);
    const from = { x: Math.round(b.x + b.gx * b.scale), y: Math.round(b.y + b.gy * b.scale) };
    const to = { x: from.x + (1920 - 10 - b.width - b.x), y: from.y };
    const xdo = (...args) => execFileSync('xdotool', args.map(String));
    xdo('mousemove', from.x, from.y);
    xdo('mousedown', 1);
    // The page asks for the window's move drag on the press; the window manager takes the pointer then.
    execFileSync('sleep', ['0.3']);
    for (let step = 1; step <= 10; step++) {
      xdo('mousemove', Math.round(from.x + ((to.x - from.x) * step) / 10), to.y);
      execFileSync('sleep', ['0.05']);
    }
    // The window manager follows the pointer on its own time: let it catch up before the release.
    execFileSync('sleep', ['0.3']);
    xdo('mouseup', 1);
    // Positions are saved during the drag too (a busy window manager follows the pointer late): the
    // last one saved is flush with the right edge.
    const geometryFile = road.file('data', 'com.marrowlight.desktop', 'presence-geometry.json');
    const flush = 1920 - b.width / b.scale;
    let saved = null;
    await waitFor(() => {
      try {
        saved = JSON.parse(fs.readFileSync(geometryFile, 'utf8'));
      } catch {
        saved = null;
      }
      return saved && saved.x === flush;
    }, { what: 'the badge position flush with the right edge to be saved' }).catch(async (error) => {
      const now = await session.evaluate('return { at: await window.__MLG__.window.outerPosition(), mon: await window.__MLG__.window.currentMonitor(), ev: window.__ev }');
      throw new Error(`${error.message}: saved ${JSON.stringify(saved)}, badge ${JSON.stringify(b)}, from ${JSON.stringify(from)} to ${JSON.stringify(to)}, now at ${JSON.stringify(now.value)}`);
    });

    grow(REST);
    // The alert first: it lingers 7 s, the ended match stays on the overlay 12 s.
    await switchToPage(session, '#/toast');
    await waitFor(() => text(session, '.mlg-toast'), { what: 'the alert' });
    const toast = await session.execute('const t = document.querySelector(".mlg-toast"); return t.className + "|" + t.textContent');
    assert.match(toast, /is-win/);
    assert.match(toast, /Win vs Rival/);
    assert.equal(await text(session, '.mlg-toast__title'), 'Marrowlight');
    assert.match(await text(session, '.mlg-toast__lead'), /^Win vs Rival/);
    // The card is the whole window: no band of it shows under the card.
    const card = await session.execute('const r = document.querySelector(".mlg-toast").getBoundingClientRect(); return [r.top, r.height, innerHeight]');
    assert.equal(card[0], 0);
    assert.ok(Math.abs(card[1] - card[2]) <= 1, `the card is ${card[1]} px high in a window of ${card[2]}`);

    await switchToPage(session, '#/overlay');
    await waitFor(async () => /Victory/.test(await session.execute('return document.body.textContent')), { what: 'the result', timeoutMs: 30000 });

    // The summary, with the archetype the revealed cards read like; the queue is named once, in the
    // header above it.
    await waitFor(() => text(session, '.overlay-summary'), { what: 'the post-match summary' });
    const summary = await text(session, '.overlay-summary');
    assert.match(summary, /Season 1–0 · 100%/);
    assert.match(summary, /Session 1–0/);
    assert.match(summary, /vs Simic Ramp/);
    assert.match(summary, /1W 0L/);
    // The recorded rank and the one this match just earned.
    assert.match(summary, /Gold 2session rankGold 1/);
    assert.equal(await session.execute(
      'return [...document.querySelectorAll(".overlay-shell *")].filter((e) => !e.childElementCount && e.textContent.trim() === "Ranked").length'), 1);
    // Laid out: each chip a box of its own, apart from the next; the sparkline across the summary, its
    // last point at the right end where its last label is; no empty space under it.
    const layout = () => session.execute(`
      const s = document.querySelector(".overlay-summary");
      const chips = [...s.querySelectorAll(".overlay-summary__chips > *")].map((c) => {
        const r = c.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, border: parseFloat(getComputedStyle(c).borderTopWidth) };
      });
      const svg = s.querySelector("svg");
      const dots = [...svg.querySelectorAll("circle")].map((c) => Number(c.getAttribute("cx")));
      return { chips, figure: s.querySelector("figure").getBoundingClientRect().width, svg: svg.getBoundingClientRect().width,
        lastDot: Math.max(...dots), below: s.getBoundingClientRect().bottom - s.lastElementChild.getBoundingClientRect().bottom,
        fits: s.scrollHeight <= s.clientHeight };`);
    const drawn = await waitFor(async () => {
      const l = await layout();
      return l.fits && l.below <= 12 ? l : null;
    }, { what: 'the summary to fill its window' }).catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await layout())}`); });
    assert.equal(drawn.chips.length, 3);
    for (const [i, chip] of drawn.chips.entries()) {
      assert.ok(chip.border >= 1, `chip ${i} has no border: ${JSON.stringify(drawn.chips)}`);
      const next = drawn.chips[i + 1];
      if (next && next.top === chip.top) assert.ok(next.left - chip.right >= 2, `chips ${i} and ${i + 1} touch: ${JSON.stringify(drawn.chips)}`);
    }
    assert.ok(drawn.svg >= drawn.figure - 1, `the graph is ${drawn.svg} px of ${drawn.figure}`);
    assert.ok(drawn.lastDot >= drawn.svg - 7, `the line ends at ${drawn.lastDot} of ${drawn.svg}`);

    // In overlay mode the ended match leaves the overlay 12 s later.
    await switchToPage(session, '#/overlay');
    await waitFor(async () => !(await text(session, '.overlay-shell')), { what: 'the overlay to empty', timeoutMs: 60000 });

    // In companion mode the window keeps the finished match.
    await session.switchToWindow(main);
    await session.evaluate('await window.__MLG__.invoke("overlay_set_window_mode", { companion: true })');
    await session.execute('const p = JSON.parse(localStorage.getItem("kst.prefs") || "{}"); p.overlayWindowMode = "companion"; localStorage.setItem("kst.prefs", JSON.stringify(p));');
    grow(LOG.map((line) => line.split(MATCH_ID).join('b9e2f3a4-5c6d-4e8f-9a01-2b3c4d5e6f70')));
    await switchToPage(session, '#/overlay');
    await waitFor(async () => /Victory/.test(await session.execute('return document.body.textContent')), { what: 'the second result', timeoutMs: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 14000));
    assert.match(await text(session, '.overlay-shell'), /Victory/);

    await session.switchToWindow(main);
  } finally {
    await run.close();
    wm.kill();
  }
});
