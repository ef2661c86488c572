'use strict';
// One deck in two builds, from the game's log to its detail page in the real program: opponents who
// revealed the cards of a meta deck and of an off-board aggro deck are named on My Stats (the second by
// its colours and plan, marked as a guess), the deck page lists the latest build by name with the swaps between builds,
// cards answered once cost no request after a restart, and with the card service gone an id nobody
// named shows as "Card #{id}". Once the service names every card, the deck's import text reaches the X
// clipboard and the Downloads folder, and the clinic measures the deck against its closest ranked list.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const arena = require('../fixtures/arena_log');
const feedSite = require('../routes/feed_site');

const kMinute = 60_000;
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const logFile = path.join(logFolder, 'Player.log');
const cardApi = 'api.scryfall.com';
const downloads = road.file('home', 'Downloads');

// The second build: one main-deck copy and one sideboard copy swapped.
const red = arena.decks.red;
const swap = (list, out, inn) => {
  const i = list.indexOf(out);
  return [...list.slice(0, i), ...list.slice(i + 1), inn];
};
const kMainIn = 70012;
const kSideIn = 70013;      // named by the card service only
const kUnnamed = 70014;     // named by nobody until the last launch
const kLateName = 'Ash Veil';
const build2Main = swap(red.deckCards, 70009, kMainIn);
const build2Side = [...swap(red.sideboardCards, 70011, kSideIn), kUnnamed];
const counted = (list) => Object.entries(list.reduce((m, id) => ({ ...m, [id]: (m[id] || 0) + 1 }), {}))
  .map(([cardId, quantity]) => ({ cardId: Number(cardId), quantity }));
arena.decks.red2 = {
  ...red,
  course: { ...red.course, CourseDeck: { ...red.course.CourseDeck, MainDeck: counted(build2Main), Sideboard: counted(build2Side) } },
  deckCards: build2Main,
  sideboardCards: build2Side,
};

// Names, colours and kinds of the cards, as the site's card-name table gives them.
const card = (n, { c = 1, i = 'R', m = '{R}', t = 'Creature — Goblin', l = 0 } = {}) => ({ n, c, i, m, t, l });
const nameTable = {
  ...Object.fromEntries([70001, 70002, 70003, 70004, 70005, 70006, 70007, 70008, 70009, 70010, 70011]
    .map((id) => [id, card(`Ember Card ${id}`)])),
  80001: card('Mountain', { c: 0, i: 'R', m: '', t: 'Basic Land — Mountain', l: 1 }),
  [kMainIn]: card('Cinder Recruit'),
  // The meta deck's cards, green.
  91001: card('Thicket Warden', { i: 'G', m: '{G}', t: 'Creature — Elf' }),
  91002: card('Canopy Sage', { c: 2, i: 'G', m: '{1}{G}', t: 'Creature — Elf' }),
  91003: card('Rootcall Herald', { c: 3, i: 'G', m: '{2}{G}', t: 'Creature — Elf' }),
  91004: card('Moss Tender', { c: 2, i: 'G', m: '{G}{G}', t: 'Creature — Elf' }),
  80010: card('Forest', { c: 0, i: 'G', m: '', t: 'Basic Land — Forest', l: 1 }),
  80011: card('Forest', { c: 0, i: 'G', m: '', t: 'Basic Land — Forest', l: 1 }),
  // The off-board deck's cards: cheap red creatures and burn no meta list holds.
  92001: card('Ashfoot Raider'),
  92002: card('Kiln Imp'),
  92003: card('Lightning Strike', { c: 2, m: '{1}{R}', t: 'Instant' }),
  92004: card('Spark Runner'),
  92005: card('Shock', { t: 'Instant' }),
};

function metaDeck(id, name, colors, cards) {
  return {
    id, name, format: 'standard', mode: 'bo1', rank: 1, tier: 1, colors, archetype: name, description: name,
    mainboard: [...cards.map((n) => ({ count: 4, name: n, cmc: 2, type: 'creature' })), { count: 24, name: colors[0] === 'G' ? 'Forest' : 'Island', cmc: 0, land: true }],
    sideboard: [], matchups: [], sideboardGuide: [], arenaImport: '', sources: [], metaShare: 10, keyCards: [cards[0]], listQuality: 'authoritative',
  };
}
const today = new Date().toISOString().slice(0, 10);
// The ranked list closest to the tracked deck: its first build, card for card.
const byName = (ids) => Object.entries(ids.reduce((m, id) => ({ ...m, [id]: (m[id] || 0) + 1 }), {}))
  .map(([id, count]) => ({ count, name: nameTable[id].n, cmc: nameTable[id].c, ...(nameTable[id].l ? { land: true } : { type: 'creature' }) }));
const embers = {
  ...metaDeck('std-embers', 'Road Embers', ['R'], []),
  mainboard: byName(red.deckCards),
  sideboard: byName(red.sideboardCards),
  keyCards: ['Ember Card 70001'],
};
const metaDecks = [
  embers,
  metaDeck('std-elves', 'Road Elves', ['G'], ['Thicket Warden', 'Canopy Sage', 'Rootcall Herald', 'Moss Tender', 'Grove Keeper']),
  metaDeck('std-tempo', 'Road Tempo', ['U'], ['Tide Skimmer', 'Mist Drake', 'Reef Watcher', 'Gale Seer', 'Wave Rider']),
  metaDeck('std-walls', 'Road Walls', ['W'], ['Stone Bulwark', 'Dawn Sentry', 'Gate Warden', 'Lumen Guard', 'Halo Knight']),
];
const bundle = {
  date: today, version: '0.9.0', decksPerFormat: 4,
  formats: [{ id: 'standard', name: 'Standard', shortLabel: 'STD', featured: true, bo1DeckIds: metaDecks.map((d) => d.id), bo3DeckIds: [], metaNotes: '' }],
  decks: Object.fromEntries(metaDecks.map((d) => [d.id, d])),
  tournaments: [], sources: ['mtggoldfish'],
};

const site = () => feedSite({ bundle, nameTable, today });
const routes = {
  $MLG_SITE_HOST: site(),
  $MLG_SITE_MIRROR_HOST: site(),
  [cardApi]: {
    cors: true,
    routes: {
      [`/cards/arena/${kSideIn}`]: { json: { object: 'card', id: '00000000-0000-4000-8000-000000070013', name: 'Slag Ward', type_line: 'Instant', mana_cost: '{R}', cmc: 1 } },
      [`/cards/arena/${kUnnamed}`]: { status: 503, body: 'busy', modes: { named: { json: { object: 'card', id: '00000000-0000-4000-8000-000000070014', name: kLateName, type_line: 'Instant', mana_cost: '{R}', cmc: 1 } } } },
      '/cards/arena/*': { status: 404, json: { object: 'error', status: 404 } },
    },
  },
  'cards.scryfall.io': { routes: { '/*': { status: 404, body: '' } } },
};

const now = Date.now();
const at = (minutesAgo) => now - minutesAgo * kMinute;
const matches = [
  { m: { id: 'dd-m1', event: 'Ladder', deck: 'red', opponent: 'Fenwick#20001', startedAt: at(60), endedAt: at(54),
    games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 } }, ids: [91001, 91002, 91003, 91004], basic: 'Forest' },
  { m: { id: 'dd-m2', event: 'Ladder', deck: 'red2', opponent: 'Harrow#20002', startedAt: at(50), endedAt: at(44),
    games: [{ start: 'play', won: false }], rankAfter: { class: 'Gold', level: 2 } }, ids: [92001, 92002, 92003, 92004, 92005], basic: 'Mountain' },
];

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [routes] });
  fs.mkdirSync(logFolder, { recursive: true });
  const lines = [...arena.sessionLines(), ...matches.flatMap(({ m, ids, basic }) => arena.withOpponentCards(arena.matchLines(m), ids, basic))];
  fs.writeFileSync(logFile, `${lines.join('\n')}\n`);
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});


async function click(session, script, what) {
  await waitFor(() => session.execute(script), { what, timeoutMs: 30000 });
}

function readRows(session) {
  return session.execute(() => [...document.querySelectorAll('.match-history tr.match-row')].map((tr) => ({
    id: tr.dataset.match, opponent: tr.children[1].textContent.replace(/\s+/g, ' ').trim() })));
}

function readDetail(session) {
  return session.execute(() => {
    const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
    return {
      decklist: text(document.querySelector('.deck-detail .decklist-view__head h3')),
      status: text(document.querySelector('.deck-detail .decklist-view > p[role="status"]')),
      names: [...document.querySelectorAll('.deck-detail .decklist-view .stack-card__name')].map(text),
      history: text(document.querySelector('.deck-detail .version-history h3')),
      builds: [...document.querySelectorAll('.deck-detail .version-history .build-row strong')].map(text),
      changes: [...document.querySelectorAll('.deck-detail .version-history .card-change')].map((el) => el.getAttribute('title')),
    };
  });
}

async function openStats(session) {
  await click(session, 'const b = document.querySelector(\'.nav-btn[data-page="stats"]\'); if (b) b.click(); return !!b;', 'the My Stats button');
  await click(session, 'const b = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time"); if (b) b.click(); return !!b;', 'All time');
}

async function openDeck(session) {
  await click(session, 'const b = document.querySelector(\'.match-history tr.match-row[data-match="dd-m2"] td:nth-child(3) button.link\'); if (b) b.click(); return !!b;', 'the deck link');
}

test('archetypes on My Stats, the deck page with both builds, cached cards after a restart, ids nobody named, the clinic, copy and export', async () => {
  run = await road.launch();
  let session = run.session;
  await openStats(session);

  let rows = null;
  await waitFor(async () => {
    rows = await readRows(session);
    return rows.length === 2 && rows.every((r) => r.opponent.includes(' · '));
  }, { what: `both rows named: ${JSON.stringify(rows)}`, timeoutMs: 30000 }).catch((e) => { e.message += ` ${JSON.stringify(rows)}`; throw e; });
  const byId = Object.fromEntries(rows.map((r) => [r.id, r.opponent]));
  assert.equal(byId['dd-m1'], 'vs Fenwick#20001 · Road Elves');
  assert.equal(byId['dd-m2'], 'vs Harrow#20002 · Mono-Red Aggro guess');

  await openDeck(session);
  const expected = (d) => d.history === 'Version history · 2 builds' && d.names.length > 0 && !d.names.some((n) => n.startsWith('Card #') && n !== `Card #${kUnnamed}`)
    && d.names.includes('Slag Ward') && d.changes.length === 5 && d.changes.every((c) => !c.includes('Card #') || c.endsWith(`Card #${kUnnamed}`));
  let detail = null;
  await waitFor(async () => { detail = await readDetail(session); return expected(detail); }, { what: 'the deck page', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(detail)}`; throw e; });
  assert.equal(detail.decklist, `Decklist · 60 main · ${build2Side.length} SB · latest build from Arena`);
  for (const name of ['Cinder Recruit', 'Ember Card 70001', 'Mountain', 'Slag Ward']) assert.ok(detail.names.includes(name), name);
  assert.deepEqual(detail.builds, ['Build 2 · current', 'Build 1']);
  assert.deepEqual([...detail.changes].sort(), ['+1 Cinder Recruit', '+1 SB Slag Ward', `+1 SB Card #${kUnnamed}`, '−1 Ember Card 70009', '−1 SB Ember Card 70011'].sort());

  const askedFor = (id) => road.requests({ host: cardApi, path: `/cards/arena/${id}` }).length;
  assert.ok(askedFor(kSideIn) >= 1);

  // A restart as a user quits: the answered card comes from the stored caches. Every request of the
  // first run has been made once the program is gone.
  await run.quit();
  run = null;
  const before = askedFor(kSideIn);
  run = await road.launch();
  session = run.session;
  await openStats(session);
  await openDeck(session);
  await waitFor(async () => { detail = await readDetail(session); return expected(detail); }, { what: 'the deck page after the restart', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(detail)}`; throw e; });
  assert.equal(askedFor(kSideIn), before, 'the answered card costs no request after a restart');

  // The card service gone: the cached names stay, the id nobody named shows its number.
  doubles.setMode(cardApi, '*', 'reset');
  await run.close();
  run = null;
  run = await road.launch();
  session = run.session;
  await openStats(session);
  await openDeck(session);
  // The lookups end on the first failure and the page says the name is unavailable, not unknown.
  await waitFor(async () => {
    detail = await readDetail(session);
    return expected(detail) && detail.names.includes(`Card #${kUnnamed}`) &&
      detail.status === 'Card names unavailable — the card service could not be reached, so 1 card shows by number for now';
  }, { what: 'the deck page with the service down', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(detail)}`; throw e; });
  doubles.clearModes();

  // The service names the last card: the deck copies and exports as import text, and the clinic
  // measures it against the closest ranked list.
  doubles.setMode(cardApi, `/cards/arena/${kUnnamed}`, 'named');
  await run.close();
  run = null;
  run = await road.launch();
  session = run.session;
  await openStats(session);
  await click(session, 'const b = [...document.querySelectorAll(".stats-actions button")].find((x) => x.textContent.trim() === "Export decklists"); if (b) b.click(); return !!b;', 'Export decklists');
  let status = '';
  await waitFor(async () => {
    status = await session.execute(() => [...document.querySelectorAll('.stats-actions .status-text')].map((el) => el.textContent).find((t) => t.startsWith('Saved ')) || '');
    return status !== '';
  }, { what: 'the decklist export', timeoutMs: 30000 });
  const folder = path.join(downloads, `marrowlight-decks-${today}`);
  assert.equal(status, `Saved 1 deck to ${folder}`);
  const sortedNames = (ids) => byName(ids).sort((a, b) => a.name.localeCompare(b.name)).map((c) => `${c.count} ${c.name}`);
  const creatures = sortedNames(build2Main.filter((id) => !nameTable[id].l));
  const lands = sortedNames(build2Main.filter((id) => nameTable[id].l));
  assert.deepEqual(fs.readdirSync(folder), ['Mono Red Aggro (Standard).txt']);
  assert.equal(fs.readFileSync(path.join(folder, 'Mono Red Aggro (Standard).txt'), 'utf8'), [
    'Deck', ...creatures, ...lands, '',
    'Sideboard', `1 ${kLateName}`, '2 Ember Card 70010', '2 Ember Card 70011', '1 Slag Ward',
  ].join('\n'));

  await openDeck(session);
  await waitFor(async () => { detail = await readDetail(session); return detail.names.includes(kLateName); }, { what: 'the last card named', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(detail)}`; throw e; });
  // Clicked through the driver: the page writes the clipboard only on a real click.
  await waitFor(() => session.execute(() => { const b = document.querySelector('.deck-detail .decklist-view__head button.btn'); return !!b && !b.disabled && b.textContent.trim() === 'Copy decklist'; }), { what: 'Copy decklist', timeoutMs: 30000 });
  await (await session.find('.deck-detail .decklist-view__head button.btn')).click();
  const importText = [
    'Deck', ...creatures, ...lands, '',
    // Creatures first, then instants, each by mana value and name.
    'Sideboard', '2 Ember Card 70010', '2 Ember Card 70011', `1 ${kLateName}`, '1 Slag Ward',
  ].join('\n');
  await waitFor(() => road.clipboard('clipboard') === importText, { what: 'the import text on the clipboard', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(road.clipboard('clipboard'))}`; throw e; });

  let title = null;
  await waitFor(async () => {
    title = await session.execute(() => document.querySelector('.deck-detail .clinic .clinic__title')?.textContent ?? null);
    return title === '1 card off Road Embers';
  }, { what: 'the clinic title', timeoutMs: 30000 }).catch((e) => { e.message += ` ${JSON.stringify(title)}`; throw e; });
  const copyDiff = await session.find('.deck-detail .clinic .clinic__actions button:last-child');
  assert.equal(await session.execute(() => document.querySelector('.deck-detail .clinic .clinic__actions button:last-child').textContent), 'Copy diff');
  await copyDiff.click();
  const diffText = [
    'Mono Red Aggro vs Road Embers (standard BO1)',
    'Main: 1 card off the ranked 60',
    '  + you 1 Cinder Recruit (ranked 0)',
    '  − Ember Card 70009 — you 3, ranked 4',
    'Side: 1.5 cards off the ranked 5',
    `  + you 1 ${kLateName} (ranked 0)`,
    '  + you 1 Slag Ward (ranked 0)',
    '  − Ember Card 70011 — you 2, ranked 3',
    '— Marrowlight · real ranked lists only, no invented cards',
  ].join('\n');
  await waitFor(() => road.clipboard('clipboard') === diffText, { what: 'the clinic diff on the clipboard', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(road.clipboard('clipboard'))}`; throw e; });
  doubles.clearModes();
});

test('the page of a ranked deck the player met shows the record against it, one never met says so', async () => {
  const { session } = run;
  const openMetaDeck = async (id) => {
    await click(session, 'const b = document.querySelector(\'.nav-btn[data-page="daily"]\'); if (b) b.click(); return !!b;', 'the Decks button');
    await (await session.waitForElement(`.board .deck-card[data-deck-id="${id}"]`, { timeoutMs: 30000 })).click();
  };
  const record = () => session.execute(() => {
    const s = document.querySelector('.your-record');
    return s ? s.innerText.replace(/\s+/g, ' ').trim() : null;
  });
  let seen = null;
  // The first match's opponent showed the Elves' cards, and lost.
  await openMetaDeck('std-elves');
  await waitFor(async () => { seen = await record(); return seen !== null && seen.includes('vs Road Elves'); }, { what: 'the record against Road Elves', timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(seen)}`; throw e; });
  assert.equal(seen, 'Your record vs Road Elves: 1–0 (100%) Matchups →');
  await openMetaDeck('std-walls');
  await waitFor(async () => { seen = await record(); return seen !== null && !seen.includes('Road Elves'); }, { what: 'the Walls page', timeoutMs: 30000 });
  assert.equal(seen, 'Your record No identified games against this archetype yet. Play with tracking on - cards seen build your record automatically.');
});
