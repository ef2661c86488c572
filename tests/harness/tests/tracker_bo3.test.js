'use strict';
// A best of three as the game client writes it, from the log to My Stats in the real program on a fresh
// profile: game 2 starts from the deck the rules engine asks for after sideboarding, with no second
// deck message, and its states carry the game's number. The history line holds both games with their
// own facts, the deck with its fingerprint, and the deck's row on My Stats counts the match.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');

const data = path.join(__dirname, '..', '..', 'data');
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');

// The deck fingerprint worked out here on its own: 64-bit FNV-1a over the ascending card ids, four
// little-endian bytes each, as 16 hexadecimal digits.
function fingerprint(ids) {
  let h = 0xcbf29ce484222325n;
  for (const id of [...ids].sort((a, b) => a - b)) {
    for (let i = 0; i < 4; ++i) {
      h ^= BigInt((id >>> (8 * i)) & 0xff);
      h = (h * 0x100000001b3n) & 0xffffffffffffffffn;
    }
  }
  return h.toString(16).padStart(16, '0');
}

let run;

before(async () => {
  fs.rmSync(logFolder, { recursive: true, force: true });
  run = await road.launch();
});

after(async () => {
  if (run) await run.close();
});

function readStats(session) {
  return session.execute(() => {
    const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
    return {
      rows: [...document.querySelectorAll('.match-history tr.match-row')].map((tr) => tr.dataset.match),
      decks: [...document.querySelectorAll('.deck-list tr.deck-row')].map((tr) => ({
        name: text(tr.querySelector('.deck-row__name bdi')), record: text(tr.querySelector('.record-bar__text')),
        matches: text(tr.children[2]) })),
    };
  });
}

async function click(script) {
  await waitFor(() => run.session.execute(script), { what: `something to click: ${script}` });
}

test('a best of three with a submitted deck for game 2 is recorded whole and counted for its deck', async () => {
  const { session } = run;
  await click('const b = document.querySelector(\'.nav-btn[data-page="stats"]\'); if (b) b.click(); return !!b;');

  // The game writes its log while the program runs.
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), fs.readFileSync(path.join(data, 'bo3_submit_deck.log')));

  const expected = JSON.parse(fs.readFileSync(path.join(data, 'bo3_submit_deck.expected.jsonl'), 'utf8'));
  const stored = await waitFor(() => (road.history().length > 0 ? road.history() : null), { what: 'the history line' });
  assert.equal(stored.length, 1);
  const [match] = stored;
  assert.deepEqual(match, expected);
  // Both games, each with the facts of its own lines: game 1 on the play keeping seven, game 2 on the
  // draw after a mulligan with its first land on turn 2.
  assert.deepEqual(match.games.map((g) => [g.winningTeamId, g.onPlay, g.mulligans, g.firstLandTurn]),
    [[1, true, 0, 1], [1, false, 1, 2]]);
  // The match's deck is the one game 1 was played with, under its own fingerprint.
  assert.equal(match.deckMain.length, 10);
  assert.equal(match.deckHash, fingerprint(match.deckMain));
  assert.equal(match.deckName, 'Small Red');

  // The match was played months ago by the log's clock: it shows over all time.
  await click('const b = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time"); if (b) b.click(); return !!b;');
  const page = await waitFor(async () => {
    const read = await readStats(session);
    return read.rows.length === 1 && read.decks.length === 1 ? read : null;
  }, { what: 'the match and its deck on My Stats', timeoutMs: 30000 });
  assert.deepEqual(page.rows, [expected.matchId]);
  assert.deepEqual(page.decks, [{ name: 'Small Red', record: '1W 0L 100%', matches: '1' }]);
});
