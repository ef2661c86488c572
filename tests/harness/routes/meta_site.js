'use strict';
// A small meta feed on the product site and its mirror, built for the run's day: a Standard and a
// Pioneer board of eight decks per mode, yesterday's bundle (one deck's list a copy different), the
// share history, and tournaments on allowed, unlisted and stale links. Card images answer on the
// card-data image host. `site` is exported for the tests' expectations.

const DAY_MS = 86_400_000;
const isoDay = (ms) => new Date(ms).toISOString().slice(0, 10);

function uuid(n) {
  return `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`;
}

function deck(format, mode, rank, cardBase) {
  const name = `${format === 'standard' ? 'Road' : 'Trail'} ${mode.toUpperCase()} Deck ${rank}`;
  const spells = Array.from({ length: 9 }, (_, i) => ({
    count: 4, name: `Road Card ${cardBase + i}`, scryfallId: uuid(cardBase + i), cmc: (i % 5) + 1, type: 'creature',
  }));
  return {
    id: `${format}-${mode}-deck-${rank}`,
    name,
    format,
    mode,
    rank,
    tier: rank <= 3 ? 1 : rank <= 6 ? 2 : 3,
    colors: ['R'],
    archetype: name,
    description: `${name} on MTGGoldfish`,
    mainboard: [...spells, { count: 24, name: 'Mountain', scryfallId: uuid(9_999), cmc: 0, land: true }],
    sideboard: [{ count: 3, name: `Road Card ${cardBase + 50}`, scryfallId: uuid(cardBase + 50), cmc: 2, type: 'instant' }],
    matchups: [],
    sideboardGuide: [],
    arenaImport: '',
    sources: [],
    metaShare: 20 - rank,
    keyCards: [`Road Card ${cardBase}`],
    listQuality: 'authoritative',
  };
}

// Decks kept beyond the boards (ladder archetypes), to make the bundle as large as a busy day's.
function offMetaDecks(count) {
  const out = {};
  for (let i = 0; i < count; i++) {
    const d = deck(i % 2 ? 'pioneer' : 'standard', i % 3 ? 'bo1' : 'bo3', 1, 20_000 + i * 20);
    d.id = `off-meta-${i}`;
    d.name = `Ladder Deck ${i}`;
    d.archetype = d.name;
    delete d.rank;
    d.offMeta = true;
    d.mainboard = [...d.mainboard, ...Array.from({ length: 6 }, (_, k) => ({ count: 1, name: `Ladder Card ${i}-${k}`, scryfallId: uuid(500_000 + i * 10 + k), cmc: k, type: 'sorcery' }))];
    out[d.id] = d;
  }
  return out;
}

function bundle(date, tournaments, edit) {
  const formats = [];
  const decks = {};
  let base = 100;
  for (const [id, name, shortLabel, featured] of [['standard', 'Standard', 'STD', true], ['pioneer', 'Pioneer', 'PIO', false]]) {
    const ids = { bo1: [], bo3: [] };
    for (const mode of ['bo1', 'bo3']) {
      for (let rank = 1; rank <= 8; rank++) {
        const d = deck(id, mode, rank, base);
        base += 100;
        decks[d.id] = d;
        ids[mode].push(d.id);
      }
    }
    formats.push({ id, name, shortLabel, featured, bo1DeckIds: ids.bo1, bo3DeckIds: ids.bo3, metaNotes: `${name} boards.` });
  }
  Object.assign(decks, offMetaDecks(Number(process.env.MLG_META_OFF_DECKS || 0)));
  if (edit) edit(decks);
  return { date, version: '0.9.0', decksPerFormat: 8, formats, decks, tournaments, sources: ['mtggoldfish', 'scryfall', 'placeholder'] };
}

function build(now = Date.now()) {
  const today = isoDay(now);
  const yesterday = isoDay(now - DAY_MS);
  const tournaments = [
    { id: 'evt-arena', name: 'Road Arena Open', format: 'Standard', platform: 'mtga', date: isoDay(now - 2 * DAY_MS), url: 'https://melee.gg/Tournament/View/101', topDecks: [], notes: '', source: 'melee' },
    { id: 'evt-explorer', name: 'Road Explorer Cup', format: 'Explorer', platform: 'mtgo', date: isoDay(now - 5 * DAY_MS), url: 'https://www.mtgo.com/decklist/road-cup', topDecks: [], notes: '', source: 'mtgo' },
    { id: 'evt-unlisted', name: 'Unlisted Host Event', format: 'Standard', platform: 'paper', date: today, url: 'https://results.example-unlisted.net/e/1', topDecks: [], notes: '', source: 'melee' },
    { id: 'evt-old', name: 'Old Event', format: 'Standard', platform: 'paper', date: isoDay(now - 200 * DAY_MS), url: 'https://melee.gg/Tournament/View/5', topDecks: [], notes: '', source: 'melee' },
    { id: 'untapped-std-meta', name: 'Ladder summary', format: 'Standard', platform: 'mtga', date: today, url: 'https://mtga.untapped.gg/meta', topDecks: [], notes: '', source: 'untapped' },
  ];
  const latest = bundle(today, tournaments);
  // Yesterday the featured Bo1 board's top deck ran one copy fewer of its first card and one more land.
  const earlier = bundle(yesterday, tournaments, (decks) => {
    const d = decks['standard-bo1-deck-1'];
    d.mainboard[0].count = 3;
    d.mainboard[d.mainboard.length - 1].count = 25;
  });
  const points = [];
  for (const b of [earlier, latest]) {
    for (const d of Object.values(b.decks)) points.push({ date: b.date, format: d.format, mode: d.mode, archetype: d.name, pct: d.metaShare });
  }
  return { today, yesterday, latest, earlier, history: { updated: `${today}T00:00:00.000Z`, points } };
}

const site = build();

const TINY_JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA0MDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==',
  'base64',
);

function siteRoutes() {
  return {
    cors: true,
    routes: {
      '/meta/latest.json': { json: site.latest },
      [`/meta/${site.yesterday}.json`]: { json: site.earlier },
      '/meta/history.json': { json: site.history },
      '/meta/sets.json': { json: { date: site.today, sets: [] } },
      '/version.json': { json: { version: '0.0.1', notes: '' } },
      '/status.json': { json: { state: 'operational', headline: '', detail: '' } },
    },
  };
}

const routes = () => ({
  $MLG_SITE_HOST: siteRoutes(),
  $MLG_SITE_MIRROR_HOST: siteRoutes(),
  'cards.scryfall.io': { routes: { '/*': { body: TINY_JPEG, type: 'image/jpeg' } } },
  'api.scryfall.com': {
    cors: true,
    routes: { '/cards/named': { json: { object: 'card', name: 'Road Card', id: uuid(1) } } },
  },
});

module.exports = routes;
module.exports.site = site;
