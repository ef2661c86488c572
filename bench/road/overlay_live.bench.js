'use strict';
// The overlay under load in its real view: a 75-card library, a 15-card sideboard, 40 opponent cards seen,
// a 5,000-match history and a 200-deck meta copy. The game log grows by one line per update (a new
// turn); the overlay page notes when each "tracker:live" reaches it and when the update is in its DOM.
// Reported: event-to-DOM p50, p95 and the slowest over the updates, and log-line-to-DOM p50, p95 and
// the slowest (the tracker reads the log every 1.5 s).
//
//   tests/harness/road.sh --display --bus -- node bench/road/overlay_live.bench.js [updates]
// with MLG_PROGRAM naming the built program.

const fs = require('node:fs');
const path = require('node:path');
const { startGame } = require('../../tests/harness/fixtures/companion_match');

const road = require('../../tests/harness/lib/road');
const { waitFor } = road;

const UPDATES = Number(process.argv[2] || 200);
const FIXTURE = fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'data', 'bo3_match.log'), 'utf8').split('\n');
const HISTORY_LINE = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'data', 'bo3_match.expected.jsonl'), 'utf8').split('\n')[0]);

const MAIN_IDS = Array.from({ length: 41 }, (_, i) => 71001 + i);     // two copies each: 82 cards
const SIDE_IDS = Array.from({ length: 15 }, (_, i) => 72001 + i);
const SEEN_IDS = Array.from({ length: 40 }, (_, i) => 90001 + i);
const DECK = MAIN_IDS.flatMap((id) => [id, id]);
const HAND = DECK.slice(0, 7);

const header = (second) => `[UnityCrossThreadLogger]3/1/2026 8:00:${String(second % 60).padStart(2, '0')} PM: Match to FHY3TRQLXNBD7FMM: GreToClientEvent `;
const jsonOf = (line) => JSON.parse(line.slice(line.indexOf('{')));

// The fixture's opening, with the benchmark's deck in the course, the deck message and the zones.
function openingLines() {
  const lines = FIXTURE.slice(0, 16);
  const courses = jsonOf(lines[6]);
  const course = courses.Courses.find((c) => c.InternalEventName === 'Traditional_Ladder');
  course.CourseDeck.MainDeck = MAIN_IDS.map((cardId) => ({ cardId, quantity: 2 }));
  course.CourseDeck.Sideboard = SIDE_IDS.map((cardId) => ({ cardId, quantity: 1 }));
  lines[6] = JSON.stringify(courses);
  const connect = jsonOf(lines[14]);
  const messages = connect.greToClientEvent.greToClientMessages;
  messages[0].connectResp.deckMessage = { deckCards: DECK, sideboardCards: SIDE_IDS };
  const library = messages[1].gameStateMessage.zones.find((z) => z.zoneId === 32);
  library.objectInstanceIds = DECK.map((_, i) => 100 + i);
  lines[14] = JSON.stringify(connect);
  const hand = jsonOf(lines[15]);
  const state = hand.greToClientEvent.greToClientMessages[0].gameStateMessage;
  for (const zone of state.zones) {
    if (zone.zoneId === 31) zone.objectInstanceIds = HAND.map((_, i) => 300 + i);
    if (zone.zoneId === 32) zone.objectInstanceIds = DECK.slice(7).map((_, i) => 107 + i);
  }
  state.gameObjects = HAND.map((grpId, i) => ({ instanceId: 300 + i, grpId, type: 'GameObjectType_Card', zoneId: 31,
    visibility: 'Visibility_Private', ownerSeatId: 1, controllerSeatId: 1, cardTypes: ['CardType_Creature'], overlayGrpId: grpId }));
  state.annotations = [];
  lines[15] = lines[15].slice(0, lines[15].indexOf('{')) + JSON.stringify(hand);
  return lines;
}

let stateId = 100;
// One game state message on one line: the turn, and optionally objects the opponent put onto the battlefield.
function stateLine(turn, opponentObjects = []) {
  stateId += 1;
  const state = {
    type: 'GameStateType_Diff', gameStateId: stateId,
    turnInfo: { phase: 'Phase_Main1', turnNumber: turn, activePlayer: 1, priorityPlayer: 1, decisionPlayer: 1 },
    zones: [], gameObjects: opponentObjects, annotations: [], prevGameStateId: stateId - 1, update: 'GameStateUpdate_SendAndRecord',
  };
  if (opponentObjects.length > 0) {
    state.zones.push({ zoneId: 28, type: 'ZoneType_Battlefield', visibility: 'Visibility_Public', objectInstanceIds: opponentObjects.map((o) => o.instanceId) });
  }
  return header(stateId) + JSON.stringify({ transactionId: `bench-${stateId}`, requestId: stateId, timestamp: String(1772395230000 + stateId),
    greToClientEvent: { greToClientMessages: [{ type: 'GREMessageType_GameStateMessage', systemSeatIds: [1], msgId: stateId, gameStateId: stateId, gameStateMessage: state }] } });
}

function writeHistory() {
  const dir = road.file('data', 'com.marrowlight.desktop');
  fs.mkdirSync(dir, { recursive: true });
  const now = Date.now();
  const out = [];
  for (let i = 0; i < 5000; i++) {
    const ended = now - (5000 - i) * 1_800_000;
    out.push(JSON.stringify({ ...HISTORY_LINE, matchId: `bench-${i}`, startedAt: ended - 900_000, endedAt: ended,
      result: i % 3 === 1 ? 'loss' : 'win', myRank: `Gold ${1 + (i % 4)}`, opponentSeen: SEEN_IDS.slice(i % 20, (i % 20) + 8) }));
  }
  fs.writeFileSync(path.join(dir, 'tracker-matches.jsonl'), out.join('\n') + '\n');
}

function cardMeta() {
  const cards = {};
  MAIN_IDS.forEach((id, i) => { cards[id] = { name: `Main ${i}`, typeLine: i % 5 === 0 ? 'Basic Land — Mountain' : 'Creature — Mouse', isLand: i % 5 === 0, cmc: i % 6, manaCost: '{1}{R}', colorIdentity: ['R'] }; });
  SIDE_IDS.forEach((id, i) => { cards[id] = { name: `Side ${i}`, typeLine: 'Instant', isLand: false, cmc: 2, manaCost: '{R}', colorIdentity: ['R'] }; });
  SEEN_IDS.forEach((id, i) => { cards[id] = { name: `Seen ${i}`, typeLine: 'Creature — Elf', isLand: false, cmc: 1 + (i % 5), manaCost: '{G}', colorIdentity: ['G'] }; });
  return cards;
}

function metaCopy() {
  const decks = {};
  const ids = [];
  for (let d = 0; d < 200; d++) {
    const id = `deck-${d}`;
    ids.push(id);
    decks[id] = { name: `Deck ${d}`, archetype: `Archetype ${d}`, format: d % 2 ? 'pioneer' : 'standard', mode: d % 4 < 2 ? 'bo1' : 'bo3', colors: ['G'],
      mainboard: Array.from({ length: 15 }, (_, c) => ({ name: `Seen ${(d + c) % 60}`, count: 4 })) };
  }
  return { date: '2026-03-01', formats: [
    { id: 'standard', name: 'Standard', featured: true, bo1DeckIds: ids.filter((_, i) => i % 4 === 0), bo3DeckIds: ids.filter((_, i) => i % 4 === 2) },
    { id: 'pioneer', name: 'Pioneer', featured: false, bo1DeckIds: ids.filter((_, i) => i % 4 === 1), bo3DeckIds: ids.filter((_, i) => i % 4 === 3) },
  ], decks };
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
const report = (name, values) => {
  const s = [...values].sort((a, b) => a - b);
  console.log(`${name}: n=${s.length} p50=${quantile(s, 0.5).toFixed(1)} ms p95=${quantile(s, 0.95).toFixed(1)} ms max=${s[s.length - 1].toFixed(1)} ms`);
};

async function main() {
  writeHistory();
  const log = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA', 'Player.log');
  fs.mkdirSync(path.dirname(log), { recursive: true });
  fs.writeFileSync(log, '');

  const run = await road.launch();
  const game = startGame(3600);
  const { session } = run;
  try {
    await session.execute('localStorage.setItem("kst.arenaMeta.v3", arguments[0]); localStorage.setItem("kst.meta.lastGood", arguments[1]);' +
      'const p = JSON.parse(localStorage.getItem("kst.prefs") || "{}"); p.overlayWindowModeChosen = true; p.overlayStartExpanded = true;' +
      'localStorage.setItem("kst.prefs", JSON.stringify(p));', JSON.stringify(cardMeta()), JSON.stringify(metaCopy()));
    const opponent = SEEN_IDS.map((grpId, i) => ({ instanceId: 5000 + i, grpId, type: 'GameObjectType_Card', zoneId: 28, visibility: 'Visibility_Public',
      ownerSeatId: 2, controllerSeatId: 2, cardTypes: ['CardType_Creature'], overlayGrpId: grpId }));
    fs.appendFileSync(log, [...openingLines(), stateLine(1, opponent)].join('\n') + '\n');

    await waitFor(async () => {
      for (const handle of await session.windowHandles()) {
        await session.switchToWindow(handle);
        if (String(await session.execute('return location.hash')).startsWith('#/overlay')) return true;
      }
      return false;
    }, { what: 'the overlay view', timeoutMs: 40000 });
    await waitFor(() => session.execute('return document.querySelectorAll("[data-grp]").length > 30'), { what: 'the library rows', timeoutMs: 40000 });
    // The page's own clock marks each event and the DOM change that follows it.
    await session.execute(`
      const b = (window.__bench = { pending: null, done: {} });
      window.__MLG__.listen("tracker:live", (live) => {
        if (live && typeof live.turn === "number" && !b.done[live.turn]) b.pending = { turn: live.turn, at: performance.now() };
      });
      new MutationObserver(() => {
        const p = b.pending;
        const shown = document.querySelector('span[title="Current turn"], .overlay-bar__turn');
        if (p && shown && shown.textContent === "T" + p.turn) {
          b.done[p.turn] = { a: p.at, c: performance.now(), wall: Date.now() };
          b.pending = null;
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });`);

    const eventToDom = [];
    const lineToDom = [];
    for (let k = 0; k < UPDATES; k++) {
      const turn = k + 2;
      const written = Date.now();
      fs.appendFileSync(log, stateLine(turn) + '\n');
      const shown = await waitFor(() => session.execute(`return window.__bench.done[${turn}] || null`), { what: `turn ${turn}`, timeoutMs: 10000 });
      eventToDom.push(shown.c - shown.a);
      lineToDom.push(shown.wall - written);
    }
    report('"tracker:live" to overlay DOM', eventToDom);
    report('log line to overlay DOM', lineToDom);
  } finally {
    game.kill();
    await run.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
