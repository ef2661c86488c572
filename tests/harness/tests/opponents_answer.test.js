'use strict';
// One answer about the opponents, in the real program: Matchups, the Decks page's "You vs opponents",
// My Stats' history and the checklist's "Matchups started" say the same of the same matches. First
// an opponent whose two cards name nothing (and one who showed none): nothing is identified anywhere
// and the step stays open. Then, while the program runs, matches against a list of today's board and
// against two decks of no list (named by their colours, as guesses) join the log: every page (the deck's
// detail among them) names the same three archetypes, marks the same two as guesses, and the step
// ticks; My Stats' link opens the guessed archetype's own row.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { sleep, waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const field = require('../fixtures/opponent_field');

const logFile = path.join(road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA'), 'Player.log');
const now = Date.now();
const first = [
  field.match('oa-unnamed', 'mono', 'unnamed', 90, true, now),
  field.match('oa-none', 'mono', null, 80, false, now),
];
const later = [
  field.match('oa-elves', 'mono', 'elves', 60, true, now),
  field.match('oa-izzet', 'mono', 'izzet', 40, false, now),
  field.match('oa-naya', 'mono', 'naya', 20, true, now),
];

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [field.routes(now)] });
  fs.mkdirSync(path.dirname(logFile), { recursive: true });
  fs.writeFileSync(logFile, `${[...field.sessionLines({ detailedLogs: true }), ...field.matchLines(first)].join('\n')}\n`);
  run = await road.launch();
  await recorded(run.session, first.length);
  // The smallest window the pages are made for, where a cell's clipping would hide a mark.
  await run.session.evaluate('await window.__MLG__.window.setSize(1280, 800)');
  await waitFor(() => run.session.execute('return innerWidth === 1280 && innerHeight === 800'), { what: 'a 1280 × 800 window' });
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

async function recorded(session, n) {
  await waitFor(async () => {
    const status = (await session.evaluate('return await window.__MLG__.invoke("tracker_status", {})')).value;
    return status && status.detailedLogs === true && status.matchesRecorded === n;
  }, { what: `the tracker to have recorded ${n} matches`, timeoutMs: 60000 });
}

const squash = (t) => (t || '').replace(/\s+/g, ' ').trim();

// What each page says, once it has settled on it: the same answer twice, a second apart, in which the
// card service was asked nothing (the page reads its matches again once a batch of card lookups has
// been answered, and the last of a batch can come seconds after the page is drawn).
const lookups = () => road.requests({ host: 'api.scryfall.com' }).length;
async function settled(read, what) {
  let answer = null;
  await waitFor(async () => {
    const asked = lookups();
    const before = JSON.stringify(await read());
    await sleep(1000);
    answer = JSON.stringify(await read());
    return answer === before && lookups() === asked;
  }, { what, timeoutMs: 60000 });
  return JSON.parse(answer);
}

async function matchupsSays(session) {
  await openPage(session, 'matchups');
  return settled(() => session.execute(() => ({
    counts: [...document.querySelectorAll('.matchups-counts > span')].map((s) => s.textContent.replace(/\s+/g, ' ').trim()),
    rows: [...document.querySelectorAll('.matchup-row')].map((r) => ({
      label: r.querySelector('.matchup-row__label').textContent.trim(),
      guess: r.querySelector('.guess-mark') ? r.querySelector('.guess-mark').textContent.trim() : null,
    })),
  })), 'Matchups');
}

async function panelSays(session) {
  await openPage(session, 'daily');
  return settled(() => session.execute(() => {
    const panel = document.querySelector('.you-vs-opponents');
    const step = document.querySelector('.onboarding-card li[data-step="tag"]');
    return {
      present: panel !== null,
      text: panel ? panel.querySelector('p.muted') && panel.querySelector('p.muted').textContent.trim() : null,
      rows: panel ? [...panel.querySelectorAll('tbody tr')].map((tr) => ({
        label: tr.querySelector('bdi').textContent.trim(),
        record: tr.children[1].textContent.trim(),
        guess: tr.querySelector('.guess-mark') ? tr.querySelector('.guess-mark').textContent.trim() : null,
      })) : [],
      step: step ? { done: step.classList.contains('done'), text: step.textContent.replace(/\s+/g, ' ').trim() } : null,
    };
  }), 'the Decks page');
}

async function historySays(session) {
  await openPage(session, 'stats');
  await waitFor(() => session.execute(() => {
    const chip = [...document.querySelectorAll('.filter-bars .chip')].find((c) => c.textContent === 'All time');
    if (chip) chip.click();
    return document.querySelectorAll('.match-history tr.match-row').length > 0;
  }), { what: 'the match history' });
  return settled(() => session.execute(() => Object.fromEntries([...document.querySelectorAll('.match-history tr.match-row')].map((tr) => {
    const cell = tr.children[1];
    const name = cell.textContent.replace(/\s+/g, ' ').trim();
    const mark = cell.querySelector('.guess-mark');
    // A mark the cell clips away marks nothing: it must lie wholly inside the cell.
    const box = cell.getBoundingClientRect();
    const at = mark ? mark.getBoundingClientRect() : null;
    const shown = at !== null && at.width > 0 && at.left >= box.left && at.right <= box.right + 0.5;
    return [tr.dataset.match, { name, guess: mark !== null, shown, link: cell.querySelector('button.link') !== null }];
  }))), 'My Stats\' history');
}

// The detail of the deck a match was played with, opened from its My Stats row: its matchups table.
async function deckDetailSays(session, matchId) {
  await historySays(session);
  await session.execute((id) => document.querySelector(`.match-history tr.match-row[data-match="${id}"] td:nth-child(3) button.link`).click(), matchId);
  await waitFor(() => session.execute(() => document.querySelector('.deck-detail') !== null), { what: 'the deck\'s detail' });
  return settled(() => session.execute(() => [...document.querySelectorAll('.deck-detail .game-analytics tbody tr')].map((tr) => {
    const cell = tr.children[0];
    const mark = cell.querySelector('.guess-mark');
    // As in the history: a mark the cell clips away marks nothing.
    const box = cell.getBoundingClientRect();
    const at = mark ? mark.getBoundingClientRect() : null;
    return {
      label: cell.firstChild ? cell.firstChild.textContent.trim() : '',
      record: tr.children[1].textContent.trim(),
      guess: mark ? mark.textContent.trim() : null,
      shown: at !== null && at.width > 0 && at.left >= box.left && at.right <= box.right + 0.5 && at.bottom <= box.bottom + 0.5,
    };
  })), 'the deck\'s detail');
}

test('an opponent whose cards name nothing: nothing identified on any page, and Matchups not started', async () => {
  const { session } = run;
  const matchups = await matchupsSays(session);
  assert.equal(matchups.counts[0], '0 of 2 matches identified');
  assert.deepEqual(matchups.rows, []);
  const history = await historySays(session);
  for (const { m } of first) assert.equal(history[m.id].name, `vs ${m.opponent}`, `${m.id} is named nothing`);
  const decks = await panelSays(session);
  assert.ok(decks.present, 'the Decks page shows "You vs opponents"');
  assert.deepEqual(decks.rows, []);
  assert.ok(decks.step, 'the Decks page shows the checklist');
  assert.equal(decks.step.done, false, `"Matchups started" while Matchups identified nothing: ${decks.step.text}`);
});

test('matches named by a list and by guesses: every page names and marks the same ones, and the step ticks', async () => {
  const { session } = run;
  fs.appendFileSync(logFile, `${field.matchLines(later).join('\n')}\n`);
  await recorded(session, first.length + later.length);

  const want = [
    { id: 'oa-elves', label: 'Road Elves', guess: false, record: '1–0' },
    { id: 'oa-izzet', label: 'Izzet Aggro', guess: true, record: '0–1' },
    { id: 'oa-naya', label: 'Naya Aggro', guess: true, record: '1–0' },
  ];
  const labels = want.map((w) => w.label).sort();

  const matchups = await matchupsSays(session);
  assert.equal(matchups.counts[0], '3 of 5 matches identified');
  assert.ok(matchups.counts.includes('2 of them by guess'), JSON.stringify(matchups.counts));
  assert.deepEqual(matchups.rows.map((r) => r.label).sort(), labels);
  for (const w of want) assert.equal(matchups.rows.find((r) => r.label === w.label).guess, w.guess ? 'guess' : null, `Matchups' mark of ${w.label}`);

  const history = await historySays(session);
  for (const w of want) {
    const m = later.find((x) => x.m.id === w.id).m;
    assert.equal(history[w.id].name, `vs ${m.opponent} · ${w.label}${w.guess ? ' guess' : ''}`);
    assert.equal(history[w.id].link, true, `${w.id} opens its Matchups row`);
    if (w.guess) assert.equal(history[w.id].shown, true, `${w.id}'s guess mark is in sight`);
  }
  for (const { m } of first) assert.equal(history[m.id].name, `vs ${m.opponent}`);

  const decks = await panelSays(session);
  assert.deepEqual(decks.rows.map((r) => r.label).sort(), labels);
  for (const w of want) {
    const row = decks.rows.find((r) => r.label === w.label);
    assert.equal(row.record, w.record, `the panel's record vs ${w.label}`);
    assert.equal(row.guess, w.guess ? 'guess' : null, `the panel's mark of ${w.label}`);
  }
  assert.equal(decks.step.done, true, `"Matchups started" once Matchups identifies matches: ${decks.step.text}`);

  // Every match was played with one deck: its detail names and marks its opponents alike.
  const detail = await deckDetailSays(session, 'oa-elves');
  assert.deepEqual(detail.map((r) => r.label).sort(), labels, JSON.stringify(detail));
  for (const w of want) {
    const row = detail.find((r) => r.label === w.label);
    assert.equal(row.record, w.record, `the deck detail's record vs ${w.label}`);
    assert.equal(row.guess, w.guess ? 'guess' : null, `the deck detail's mark of ${w.label}`);
    if (w.guess) assert.equal(row.shown, true, `the deck detail's mark of ${w.label} is in sight`);
  }

  // My Stats' guessed name opens the row Matchups counts it under.
  await historySays(session);
  await session.execute(() => document.querySelector('.match-history tr.match-row[data-match="oa-izzet"] td:nth-child(2) button.link').click());
  await waitFor(() => session.execute(() => {
    const detail = document.querySelector('.matchup-detail');
    return detail !== null && detail.getAttribute('data-slug') === 'standard-izzet-aggro';
  }), { what: 'Matchups on the Izzet Aggro row' });
});
