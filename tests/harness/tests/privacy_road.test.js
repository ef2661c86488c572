'use strict';
// The Data & privacy card of Settings against what the real program sends from a fresh profile. The
// game log holds matches whose opponents revealed cards; every page is opened and read to its end, a
// trailer is played, and then the status check is switched on. Each request the doubles see must be
// one the card names, carrying no more than the card says it carries: a request of a kind the card
// does not name fails the test, and so does one that carries the player's name, deck or matches.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const arena = require('../fixtures/arena_log');
const setRadar = require('../fixtures/set_radar');
const { site: meta } = require('../routes/meta_site');

const kMinute = 60_000;
const site = road.host('MLG_SITE_HOST');
const siteWww = road.host('MLG_SITE_WWW_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
const backend = road.host('MLG_BACKEND_HOST');
const cardApi = road.host('MLG_CARD_API_HOST');
const spoiler = road.host('MLG_SPOILER_HOST');
const videoEmbed = road.host('MLG_VIDEO_EMBED_HOST');
// Older image addresses that stored records may still carry.
const kLegacyCardImages = ['img.scryfall.com', 'c1.scryfall.com'];
const kPages = ['daily', 'stats', 'climb', 'matchups', 'sets', 'formats', 'meta', 'settings'];
// How long the doubles must see nothing new before the pages count as settled.
const kQuietMs = 4000;

const kTinyJpeg = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA0MDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==',
  'base64',
);
const kIcon = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/></svg>';

// The opponents' cards: named by the card-data service, so My Stats and Matchups read them.
const kOpponentIds = [93001, 93002, 93003, 93004];
const cardRecord = (id) => ({
  object: 'card', id: `00000000-0000-4000-8000-${String(id).padStart(12, '0')}`, name: `Road Card ${id}`,
  type_line: 'Creature — Elf', mana_cost: '{G}', cmc: 1, color_identity: ['G'],
  image_uris: { small: `https://cards.scryfall.io/small/front/0/0/${id}.jpg`, normal: `https://cards.scryfall.io/normal/front/0/0/${id}.jpg`, art_crop: `https://cards.scryfall.io/art_crop/front/0/0/${id}.jpg` },
});

const siteRoutes = () => ({
  cors: true,
  routes: {
    '/meta/latest.json': { json: meta.latest },
    [`/meta/${meta.yesterday}.json`]: { json: meta.earlier },
    '/meta/history.json': { json: meta.history },
    '/meta/sets.json': { json: setRadar.setsBundle(Date.now()) },
    '/meta/arena-names.json': { json: {} },
    // The site's trailer page, which shows the video host's privacy-enhanced player.
    '/yt-embed.html': {
      body: `<!doctype html><title>Trailer</title><script>const f = document.createElement('iframe');
f.src = 'https://${videoEmbed}/embed/' + encodeURIComponent(new URLSearchParams(location.search).get('v') || '') + '?rel=0&autoplay=1';
document.addEventListener('DOMContentLoaded', () => document.body.appendChild(f));</script>`,
      type: 'text/html; charset=utf-8',
    },
    '/version.json': { json: { version: '0.0.1', notes: '' } },
    '/status.json': { json: { state: 'operational', headline: '', detail: '' } },
  },
});

const routes = {
  $MLG_SITE_HOST: siteRoutes(),
  $MLG_SITE_MIRROR_HOST: siteRoutes(),
  $MLG_CARD_API_HOST: {
    cors: true,
    routes: {
      '/cards/arena/*': (req) => ({ json: cardRecord(Number(req.path.split('/').pop()) || 1) }),
      '/cards/named': (req) => ({ json: { ...cardRecord(1), name: req.query.exact || 'Road Card' } }),
      'POST /cards/collection': { json: { object: 'list', data: [], not_found: [] } },
      '/cards/*': { json: cardRecord(2) },
    },
  },
  $MLG_CARD_IMAGE_HOST: { routes: { '/*': { body: kTinyJpeg, type: 'image/jpeg' } } },
  'svgs.scryfall.io': { routes: { '/*': { body: kIcon, type: 'image/svg+xml' } } },
  $MLG_SPOILER_HOST: { routes: { '/*': { body: kTinyJpeg, type: 'image/jpeg' } } },
  $MLG_VIDEO_EMBED_HOST: { routes: { '/embed/*': { body: '<!doctype html><title>Player</title><p>player</p>', type: 'text/html' } } },
  $MLG_BACKEND_HOST: {
    cors: true,
    routes: {
      '/rest/v1/matchup_rollup': { json: [] },
      'POST /functions/v1/health-ping': { json: { ok: true } },
    },
  },
};

const now = Date.now();
const at = (minutesAgo) => now - minutesAgo * kMinute;
const kOpponents = ['Fenwick#20001', 'Harrow#20002'];
const matches = kOpponents.map((opponent, i) => ({
  id: `privacy-m${i + 1}`, event: 'Ladder', deck: 'red', opponent, startedAt: at(60 - i * 20), endedAt: at(54 - i * 20),
  games: [{ start: 'play', won: i === 0 }], rankAfter: { class: 'Gold', level: 2 },
}));

// What is the player's and must never leave in a request the card calls free of it: the Arena name
// and id of the recorded session, the opponents, the match ids and the deck's name.
const kPrivate = ['Wanderer', 'FHY3TRQLXNBD7FMM', ...kOpponents, ...kOpponents.map((o) => o.split('#')[0]), ...matches.map((m) => m.id), 'Mono Red Aggro', 'Mono%20Red'];

const onSite = (r) => [site, siteWww, mirror].includes(r.host);
const isGet = (r) => r.method === 'GET' || r.method === 'HEAD' || r.method === 'OPTIONS';
const noBody = (r) => (r.bodyLength === 0 ? null : `a body of ${r.bodyLength} bytes`);
const onlyQuery = (r, keys) => {
  const extra = Object.keys(r.query || {}).filter((k) => !keys.includes(k));
  return extra.length === 0 ? null : `query fields ${extra.join(', ')}`;
};

// Every kind of request the program may make, with the card entry that names it (and the words that
// name the service there) and what the card says it may carry (a text saying what it carries beyond
// that, or null).
const kKinds = [
  {
    entry: '[data-request="site"]',
    what: 'the product site',
    names: 'The Marrowlight site, or its mirror',
    match: (r) => onSite(r) && isGet(r) && (/^\/meta\//.test(r.path) || ['/status.json', '/version.json', '/updater/latest.json'].includes(r.path)),
    carries: (r) => noBody(r) || onlyQuery(r, ['t']),
  },
  {
    entry: '[data-request="cards"]',
    what: 'the card-data service',
    names: 'Scryfall, the card-data service',
    match: (r) => r.host === cardApi || r.host.endsWith('.scryfall.io') || kLegacyCardImages.includes(r.host),
    carries: (r) => {
      if (r.host !== cardApi) return isGet(r) ? noBody(r) : `a ${r.method}`;
      if (r.method === 'POST' && r.path === '/cards/collection') {
        const body = JSON.parse(r.body || '{}');
        const extra = (body.identifiers || []).filter((i) => Object.keys(i).some((k) => k !== 'name'));
        return extra.length === 0 ? null : 'identifiers other than names';
      }
      if (!isGet(r)) return `a ${r.method}`;
      if (/^\/cards\/arena\/\d+$/.test(r.path) || /^\/cards\/[0-9a-f-]{36}$/.test(r.path)) return noBody(r) || onlyQuery(r, []);
      if (r.path === '/cards/named') return noBody(r) || onlyQuery(r, ['exact']);
      return `the path ${r.path}`;
    },
  },
  {
    entry: '[data-request="community"]',
    what: 'the community numbers',
    names: 'Marrowlight’s backend, when Matchups shows community win rates',
    match: (r) => r.host === backend && r.path === '/rest/v1/matchup_rollup',
    carries: (r) => (isGet(r) ? noBody(r) || onlyQuery(r, ['select', 'format', 'best_of', 'order', 'offset', 'limit']) : `a ${r.method}`),
  },
  {
    entry: '[data-request="previews"]',
    what: 'previews and trailers',
    names: 'YouTube’s privacy-enhanced player',
    match: (r) => r.host === spoiler || r.host === videoEmbed || (onSite(r) && r.path === '/yt-embed.html'),
    carries: (r) => noBody(r) || (r.path === '/yt-embed.html' ? onlyQuery(r, ['v']) : null),
  },
  {
    entry: '.cloud-health',
    what: 'the status check',
    names: 'Help spot broken tracking',
    match: (r) => r.host === backend && r.path === '/functions/v1/health-ping',
    carries: () => null,
  },
];

function kindOf(request) {
  return kKinds.find((k) => k.match(request));
}

// What a request shows of the player: one of the private texts in its address or its body.
function leaked(request) {
  const text = `${request.path}${request.search || ''}\n${request.body || ''}`;
  return kPrivate.find((p) => text.includes(p) || text.includes(encodeURIComponent(p))) || null;
}

// Waits until the doubles have logged nothing new for `kQuietMs`.
async function settled() {
  let count = -1;
  let since = Date.now();
  await waitFor(() => {
    const n = road.requests().length;
    if (n !== count) {
      count = n;
      since = Date.now();
    }
    return Date.now() - since >= kQuietMs;
  }, { what: 'the requests to settle', timeoutMs: 60000 });
}

// Scrolls the page's content to its end in steps, so every lazily loaded image is asked for.
async function readToEnd(session) {
  await session.evaluate(`
    const content = document.querySelector(".content") || document.scrollingElement;
    for (let i = 0; i < 40; i++) {
      const before = content.scrollTop;
      content.scrollBy(0, content.clientHeight * 0.8);
      window.scrollBy(0, window.innerHeight * 0.8);
      await new Promise((r) => setTimeout(r, 120));
      if (content.scrollTop === before && i > 2) break;
    }
  `);
}

const clickText = (session, css, label) => waitFor(() => session.execute((sel, want) => {
  const el = [...document.querySelectorAll(sel)].find((e) => e.textContent.replace(/\s+/g, ' ').trim().match(new RegExp(want)));
  if (el) el.click();
  return !!el;
}, css, label.source), { what: `${css} ${label}`, timeoutMs: 30000 });

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [routes] });
  const folder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
  fs.mkdirSync(folder, { recursive: true });
  const lines = [...arena.sessionLines(), ...matches.flatMap((m) => arena.withOpponentCards(arena.matchLines(m), kOpponentIds, 'Forest'))];
  fs.writeFileSync(path.join(folder, 'Player.log'), `${lines.join('\n')}\n`);
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

test('every request of a fresh profile is one the privacy card names, and carries no more than it says', async () => {
  run = await road.launch();
  const { session } = run;
  await waitFor(() => road.history().length === matches.length, { what: 'the matches recorded', timeoutMs: 60000 });
  assert.ok(road.history().every((m) => Array.isArray(m.opponentSeen) && m.opponentSeen.length > 0), 'the opponents revealed cards');

  for (const page of kPages) {
    await openPage(session, page);
    await settled();
    await readToEnd(session);
    await settled();
  }
  // A trailer, as a player opens one on the Set Radar.
  await openPage(session, 'sets');
  await clickText(session, '.set-card button', /View trailer/);
  await waitFor(() => road.requests({ host: videoEmbed }).length > 0, { what: 'the trailer player', timeoutMs: 30000 });
  await session.execute('document.querySelector(".trailer-dialog__close")?.click()');
  await settled();

  // Both switches are off on a fresh profile: nothing went to the status check yet.
  const beforeSwitch = road.requests();
  assert.deepEqual(beforeSwitch.filter((r) => r.path === '/functions/v1/health-ping'), [], 'no status check before it is switched on');
  assert.deepEqual(beforeSwitch.filter((r) => r.host === backend && !isGet(r)).map((r) => `${r.method} ${r.path}`), [], 'nothing sent to the backend');

  // The status check, switched on in the card: it sends its list's fields and no more.
  await openPage(session, 'settings');
  await clickText(session, '.cloud-health label', /Help spot broken tracking/);
  await waitFor(() => road.requests({ host: backend, path: '/functions/v1/health-ping', method: 'POST' }).length === 1, { what: 'the status check', timeoutMs: 30000 });
  const [ping] = road.requests({ host: backend, path: '/functions/v1/health-ping', method: 'POST' });
  const report = JSON.parse(ping.body);
  assert.deepEqual(Object.keys(report), ['installId', 'appVersion', 'parserVersion', 'os', 'logFound', 'detailedLogs', 'parseErrors', 'matchesLast24h']);
  assert.equal(report.os, 'linux');
  assert.equal(report.matchesLast24h, matches.length);
  await settled();

  // The card as it stands in the view.
  const card = await session.execute((entries) => {
    const el = document.querySelector('.settings-card[data-card="privacy"]');
    const text = (e) => (e ? e.textContent.replace(/\s+/g, ' ').trim() : null);
    return { whole: text(el), entries: Object.fromEntries(entries.map((css) => [css, text(el && el.querySelector(css))])) };
  }, kKinds.map((k) => k.entry));
  assert.ok(card.whole, 'the privacy card is on the page');

  // One line per distinct problem: a kind the card lacks would otherwise be named once per request.
  const problems = new Set();
  const seen = new Set();
  for (const r of road.requests()) {
    const kind = kindOf(r);
    const where = `${r.method} ${r.host}${r.path}${r.search || ''}`;
    if (!kind) {
      problems.add(`a request the privacy card does not name: ${where}`);
      continue;
    }
    seen.add(kind);
    const entry = card.entries[kind.entry];
    if (!entry || !entry.includes(kind.names)) problems.add(`the card does not name ${kind.what} ("${kind.names}" in ${kind.entry}), yet the program asks it`);
    const beyond = kind.carries(r);
    if (beyond) problems.add(`${where} carries ${beyond}, more than the card says for ${kind.what}`);
    const secret = kind.what === 'the status check' ? null : leaked(r);
    if (secret) problems.add(`${where} carries the player's "${secret}"`);
  }
  assert.deepEqual([...problems], []);
  // Every kind was met, so each entry of the card was held against real requests.
  assert.deepEqual(kKinds.filter((k) => !seen.has(k)).map((k) => k.what), []);
  // Cards the opponents revealed were asked by number, as the card says.
  assert.ok(kOpponentIds.some((id) => road.requests({ host: cardApi, path: `/cards/arena/${id}` }).length > 0), 'an opponent card asked by number');
  assert.ok(card.entries['[data-request="cards"]'].includes('the cards your opponents revealed'));
  assert.ok(card.entries['[data-request="community"]'].includes('also while you are signed out'));
  // The two ways the player's own records leave, and the status check's list as the report fills it.
  assert.match(card.whole, /Exactly two things can send any of that out — the sharing toggle under Account above, and the status check below\./);
  assert.match(card.whole, /whether Detailed Logs are on/);
  assert.match(card.whole, /Windows, macOS or Linux/);
});
