'use strict';
// My Stats' texts and names in the real view, at 1280 × 800 with Detailed Logs on: a match's opened row
// neither asks for Detailed Logs nor says its cards never leave the PC, and wraps inside the table;
// "Your decks" shows enough of every deck's name beside its card art; the Format Hub shows enough of
// every set's name, and the whole of it in the tooltip of a name it cuts.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const field = require('../fixtures/opponent_field');

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const now = Date.now();
const matches = [
  field.match('st-none', 'mono', null, 80, true, now),
  field.match('st-elves', 'convoke', 'elves', 60, false, now),
  field.match('st-izzet', 'golgari', 'izzet', 40, true, now),
  field.match('st-naya', 'dimir', 'naya', 20, true, now),
];

// What a text may not say: advice to turn on what the log says is on, and that opponents' cards never
// leave this PC (their numbers are looked up at the card service, as the Data & privacy card says).
const kUntrue = [/needs Detailed Logs on/i, /Play with Detailed Logs on/i, /turn on .*Detailed Logs/i, /never leave this PC/i, /Stays on this PC/i];

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [field.routes(now)] });
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${[...field.sessionLines({ detailedLogs: true }), ...field.matchLines(matches)].join('\n')}\n`);
  run = await road.launch();
  const { session } = run;
  await waitFor(async () => {
    const status = (await session.evaluate('return await window.__MLG__.invoke("tracker_status", {})')).value;
    return status && status.detailedLogs === true && status.matchesRecorded === matches.length;
  }, { what: 'the tracker to read the log', timeoutMs: 60000 });
  await session.evaluate('await window.__MLG__.window.setSize(1280, 800)');
  await waitFor(() => session.execute('return innerWidth === 1280 && innerHeight === 800'), { what: 'a 1280 × 800 window' });
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

async function openStats(session) {
  await openPage(session, 'stats');
  await waitFor(() => session.execute(() => {
    const chip = [...document.querySelectorAll('.filter-bars .chip')].find((c) => c.textContent === 'All time');
    if (chip) chip.click();
    return document.querySelectorAll('.match-history tr.match-row').length === 4;
  }), { what: 'the four matches in My Stats' });
}

// The opened row of a match: its text and whether it stays inside the table.
function openedRead(session, id) {
  return session.execute((matchId) => {
    const row = document.querySelector(`.match-history tr.match-row[data-match="${matchId}"]`);
    const detail = row && row.nextElementSibling;
    if (!detail || !detail.classList.contains('match-row__detail')) {
      row.querySelector('button.expander').click();
      return null;
    }
    const table = row.closest('table').getBoundingClientRect();
    const parts = [...detail.querySelectorAll('p')].map((p) => {
      const r = p.getBoundingClientRect();
      return { text: p.textContent.replace(/\s+/g, ' ').trim(), right: r.right, overflow: p.scrollWidth - p.clientWidth };
    });
    return { tableRight: table.right, parts };
  }, id);
}

test('a match\'s opened row, with Detailed Logs on: true texts that wrap inside the table', async () => {
  const { session } = run;
  await openStats(session);
  for (const id of ['st-none', 'st-elves']) {
    let read = null;
    await waitFor(async () => {
      read = await openedRead(session, id);
      return read && read.parts.length > 0 && !read.parts.some((p) => / resolving/.test(p.text));
    }, { what: `the opened row of ${id}` });
    const text = read.parts.map((p) => p.text).join(' | ');
    for (const untrue of kUntrue) assert.doesNotMatch(text, untrue, `${id}: ${text}`);
    for (const p of read.parts) {
      assert.ok(p.right <= read.tableRight + 0.5, `${id}: "${p.text}" ends at ${p.right}, past the table's right edge at ${read.tableRight}`);
      assert.ok(p.overflow <= 0, `${id}: "${p.text}" runs ${p.overflow} px past its own box`);
    }
    if (id === 'st-none') assert.match(text, /Detailed Logs are on/);
    else assert.match(text, /Scryfall/);
  }
});

// How much of an element's text shows (its box, less what any clipping ancestor cuts off), what the
// first `chars` characters of the text need in its own font, and whether the text is cut.
const kShowsStart = `
  const [el, chars] = arguments;
  const box = el.getBoundingClientRect();
  let left = box.left;
  let right = box.left + el.clientWidth;
  for (let a = el.parentElement; a; a = a.parentElement) {
    if (getComputedStyle(a).overflowX === 'visible') continue;
    const r = a.getBoundingClientRect();
    left = Math.max(left, r.left);
    right = Math.min(right, r.right);
  }
  const ctx = document.createElement('canvas').getContext('2d');
  ctx.font = getComputedStyle(el).font;
  const text = el.textContent.trim();
  const start = text.slice(0, Math.min(chars, text.length));
  const shown = Math.max(0, Math.floor(right - left));
  return { text, shown, needed: Math.ceil(ctx.measureText(start + (start.length < text.length ? '…' : '')).width),
    cut: shown + 1 < el.scrollWidth || el.scrollHeight > el.clientHeight + 1 };`;

test('"Your decks" with the card art loaded: every name partly shown beside its art, whole in the row\'s tooltip', async () => {
  const { session } = run;
  await openStats(session);
  let rows = [];
  await waitFor(async () => {
    rows = await session.execute(() => [...document.querySelectorAll('.deck-list tr.deck-row')].map((tr) => ({
      images: [...tr.querySelectorAll('.art-strip img')].map((img) => img.complete && img.naturalWidth > 0),
    })));
    return rows.length === 4 && rows.every((r) => r.images.length === 4 && r.images.every(Boolean));
  }, { what: `four decks with their art loaded: ${JSON.stringify(rows)}`, timeoutMs: 30000 });
  const names = await session.findAll('.deck-list tr.deck-row td:first-child bdi');
  assert.equal(names.length, 4);
  for (const name of names) {
    const seen = await session.execute(kShowsStart, name, 14);
    assert.ok(Object.values(field.kOwnDecks).includes(seen.text), seen.text);
    assert.ok(seen.shown >= seen.needed, `"${seen.text}" shows ${seen.shown} px of the ${seen.needed} px its first words need`);
    const title = await session.execute((el) => el.closest('tr').getAttribute('title'), name);
    if (seen.cut) assert.ok(title.startsWith(`${seen.text} · `), `the row's tooltip of a cut name holds it: ${title}`);
  }
});

test('the Format Hub: every set name partly shown on its row, whole in its tooltip when cut', async () => {
  const { session } = run;
  await openPage(session, 'formats');
  await waitFor(() => session.execute('return document.querySelectorAll(".hub-set .hub-set__name").length === arguments[0]', field.kSets.length), {
    what: 'the Standard set pool', timeoutMs: 30000,
  });
  const names = await session.findAll('.hub-set .hub-set__name');
  const seen = [];
  for (const name of names) {
    const shown = await session.execute(kShowsStart, name, 14);
    shown.title = await session.execute((el) => el.getAttribute('title'), name);
    seen.push(shown);
  }
  for (const set of field.kSets) {
    const s = seen.find((x) => x.text === set.name);
    assert.ok(s, `a row for ${set.name}: ${JSON.stringify(seen.map((x) => x.text))}`);
    assert.ok(s.shown >= s.needed, `"${set.name}" shows ${s.shown} px of the ${s.needed} px its first words need`);
    if (s.cut) assert.equal(s.title, set.name, `the tooltip of the cut "${set.name}"`);
    else assert.equal(s.title, null, `"${set.name}" is whole and needs no tooltip`);
  }
  // The longest name is longer than any row can hold: its tooltip is the one way to read it all.
  assert.ok(seen.find((x) => x.text === field.kSets[2].name).cut, 'the longest name is cut');
  assert.ok(!seen.find((x) => x.text === 'Murders at Karlov Manor').cut, '"Murders at Karlov Manor" shows whole');
});
