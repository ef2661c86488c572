'use strict';
// A match played while the program runs: the game (a process named "MTGA") writes its log line by line,
// and the companion windows show it in their real views: the overlay's chooser, card chances before and
// after a draw, the result and summary, the badge's state; a page cannot forge the tracker's event.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');

const road = require('../lib/road');
const { waitFor } = road;

const LOG = fs.readFileSync(path.join(__dirname, '..', '..', 'data', 'bo3_match.log'), 'utf8').split('\n');
// The first game's opening hand is on the 16th line; its first turn follows on two lines.
const OPENING = LOG.slice(0, 16);
const TURN_ONE = LOG.slice(16, 18);
// Turn 2: the opponent plays a Forest and an elf.
const REVEAL = LOG.slice(18, 20);
const REST = LOG.slice(20);
const MATCH_ID = 'a8d1e2f3-4b5c-4d7e-8f90-1a2b3c4d5e6f';

// The player draws a card (70004) from the top of the library on turn 1.
const DRAW = '[UnityCrossThreadLogger]3/1/2026 8:00:22 PM: Match to FHY3TRQLXNBD7FMM: GreToClientEvent ' + JSON.stringify({
  transactionId: '7d1c0022-draw', requestId: 221, timestamp: '1772395222500',
  greToClientEvent: { greToClientMessages: [{
    type: 'GREMessageType_GameStateMessage', systemSeatIds: [1], msgId: 1031, gameStateId: 31,
    gameStateMessage: {
      type: 'GameStateType_Diff', gameStateId: 31,
      turnInfo: { phase: 'Phase_Main1', turnNumber: 1, activePlayer: 1, priorityPlayer: 1, decisionPlayer: 1 },
      zones: [
        { zoneId: 31, type: 'ZoneType_Hand', visibility: 'Visibility_Private', ownerSeatId: 1, objectInstanceIds: [161, 162, 163, 164, 165, 166, 107] },
        { zoneId: 32, type: 'ZoneType_Library', visibility: 'Visibility_Hidden', ownerSeatId: 1,
          objectInstanceIds: Array.from({ length: 52 }, (_, i) => 108 + i) },
      ],
      gameObjects: [{ instanceId: 107, grpId: 70004, type: 'GameObjectType_Card', zoneId: 31, visibility: 'Visibility_Private',
        ownerSeatId: 1, controllerSeatId: 1, cardTypes: ['CardType_Creature'], name: 170004, overlayGrpId: 70004 }],
      annotations: [], prevGameStateId: 3, update: 'GameStateUpdate_SendAndRecord',
    },
  }] },
});

// Card meta as the card cache keeps it: the deck's nine spells, its basic land and the sideboard.
const CARDS = {};
for (let i = 1; i <= 11; i++) {
  const id = 70000 + i;
  CARDS[id] = { name: `Spell ${String.fromCharCode(64 + i)}`, typeLine: i % 2 ? 'Creature — Mouse' : 'Instant', isLand: false, cmc: i % 4, manaCost: '{R}', colorIdentity: ['R'] };
}
CARDS[80001] = { name: 'Mountain', typeLine: 'Basic Land — Mountain', isLand: true, cmc: 0, colorIdentity: ['R'] };
// The opponent's cards.
CARDS[80010] = { name: 'Forest', typeLine: 'Basic Land — Forest', isLand: true, cmc: 0, colorIdentity: ['G'] };
CARDS[80011] = { name: 'Island', typeLine: 'Basic Land — Island', isLand: true, cmc: 0, colorIdentity: ['U'] };
CARDS[90001] = { name: 'Llanowar Elves', typeLine: 'Creature — Elf Druid', isLand: false, cmc: 1, manaCost: '{G}', colorIdentity: ['G'] };
CARDS[90002] = { name: 'Growth Spiral', typeLine: 'Instant', isLand: false, cmc: 2, manaCost: '{G}{U}', colorIdentity: ['G', 'U'] };
const META = {
  date: '2026-03-01',
  formats: [{ id: 'standard', name: 'Standard', featured: true, bo3DeckIds: ['azorius', 'simic'] }],
  decks: {
    azorius: { name: 'Azorius Control', archetype: 'Azorius Control', format: 'standard', mode: 'bo3', colors: ['W', 'U'],
      mainboard: [{ name: 'Plains', count: 4 }, { name: 'Island', count: 4 }] },
    simic: { name: 'Simic Ramp', archetype: 'Simic Ramp', format: 'standard', mode: 'bo3', colors: ['G', 'U'],
      mainboard: [{ name: 'Llanowar Elves', count: 4 }, { name: 'Growth Spiral', count: 4 }, { name: 'Forest', count: 8 }, { name: 'Island', count: 8 }] },
  },
};

const pct = (copies, library) => `${Math.round((copies / library) * 1000) / 10}%`;

function logFile() {
  const dir = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, 'Player.log');
}
const grow = (lines) => fs.appendFileSync(logFile(), lines.join('\n') + '\n');

// The game: a copy of `sleep` named "MTGA".
function startGame() {
  const bin = road.file('game', 'MTGA');
  fs.mkdirSync(path.dirname(bin), { recursive: true });
  fs.copyFileSync(execFileSync('which', ['sleep']).toString().trim(), bin);
  fs.chmodSync(bin, 0o755);
  return spawn(bin, ['600'], { stdio: 'ignore' });
}

// Switches the session to the view whose page has the hash, waiting until it exists.
async function switchToPage(session, hash) {
  return waitFor(async () => {
    for (const handle of await session.windowHandles()) {
      await session.switchToWindow(handle);
      const at = await session.execute('return location.hash');
      if (String(at).startsWith(hash)) return handle;
    }
    return null;
  }, { what: `the view of ${hash}`, timeoutMs: 30000 });
}

const text = (session, css) => session.execute(
  'const e = document.querySelector(arguments[0]); return e ? e.textContent : null', css);

test('a match reaches the overlay, the badge and the alert in their real views', async () => {
  const wm = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
  fs.writeFileSync(logFile(), '');
  const run = await road.launch();
  const game = startGame();
  const { session } = run;
  try {
    const main = await session.windowHandle();
    await session.execute(
      'localStorage.setItem("kst.arenaMeta.v3", arguments[0]); localStorage.setItem("kst.meta.lastGood", arguments[1]);' +
      // A player who has recorded matches before: the first-match greeting does not take the alert's place.
      'localStorage.setItem("kst.firstMatch.celebrated", "1");',
      JSON.stringify(CARDS), JSON.stringify(META));

    grow(OPENING);
    await switchToPage(session, '#/overlay');
    await waitFor(() => text(session, '.overlay-chooser, [class*="chooser"]'), { what: 'the mode chooser' });
    assert.match(await session.execute('return document.body.textContent'), /How should this window work\?/);
    assert.match(await text(session, '.overlay-bar'), /Rival/);
    const hud = await session.execute(
      'const b = [...document.querySelectorAll("button")].find((x) => x.textContent.includes("HUD over Arena")); if (b) b.click(); return !!b');
    assert.ok(hud, 'the chooser offers the HUD');
    const expand = await session.waitForElement('button[title="Expand deck tracker"]');
    await expand.click();
    await session.waitForElement('[data-grp="70001"]');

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

    // The badge dragged by its grip to 10 px from the right edge of the screen snaps flush to it.
    const badge = await session.evaluate(`
      const at = await window.__MLG__.window.outerPosition();
      const size = await window.__MLG__.window.outerSize();
      const scale = await window.__MLG__.window.scaleFactor();
      const grip = document.querySelector(".presence-grip").getBoundingClientRect();
      return { x: at.x, y: at.y, width: size.width, scale, gx: grip.left + grip.width / 2, gy: grip.top + grip.height / 2 };`);
    const b = badge.value;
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
    const geometryFile = road.file('data', 'com.marrowlight.desktop', 'presence-geometry.json');
    const saved = await waitFor(() => {
      try {
        const g = JSON.parse(fs.readFileSync(geometryFile, 'utf8'));
        return g.x > 1000 ? g : null;
      } catch {
        return null;
      }
    }, { what: 'the badge position to be saved' }).catch(async (error) => {
      const now = await session.evaluate('return { at: await window.__MLG__.window.outerPosition(), mon: await window.__MLG__.window.currentMonitor(), ev: window.__ev }');
      throw new Error(`${error.message}: badge ${JSON.stringify(b)}, from ${JSON.stringify(from)} to ${JSON.stringify(to)}, now at ${JSON.stringify(now.value)}`);
    });
    assert.equal(saved.x, 1920 - b.width / b.scale, 'flush with the right edge');

    grow(REST);
    await switchToPage(session, '#/overlay');
    await waitFor(async () => /Victory/.test(await session.execute('return document.body.textContent')), { what: 'the result', timeoutMs: 30000 });

    // The summary, with the archetype the revealed cards read like.
    await waitFor(() => text(session, '.overlay-summary'), { what: 'the post-match summary' });
    const summary = await text(session, '.overlay-summary');
    assert.match(summary, /Ranked/);
    assert.match(summary, /vs Simic Ramp/);
    assert.match(summary, /1W 0L/);
    // The recorded rank and the one this match just earned.
    assert.match(summary, /Gold 2season rankGold 1/);

    await switchToPage(session, '#/toast');
    await waitFor(() => text(session, '.mlg-toast'), { what: 'the alert' });
    const toast = await session.execute('const t = document.querySelector(".mlg-toast"); return t.className + "|" + t.textContent');
    assert.match(toast, /is-win/);
    assert.match(toast, /Win vs Rival/);
    assert.equal(await text(session, '.mlg-toast__title'), 'Marrowlight');
    assert.match(await text(session, '.mlg-toast__lead'), /^Win vs Rival/);

    // In overlay mode the ended match leaves the overlay 12 s later.
    await switchToPage(session, '#/overlay');
    await waitFor(async () => !(await text(session, '.overlay-shell')), { what: 'the overlay to empty', timeoutMs: 20000 });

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
    game.kill();
    await run.close();
    wm.kill();
  }
});
