'use strict';
// The card galaxy in the real program with the generated catalogue embedded: the launcher boots it in
// the main window's frame to "118,276 cards charted" with the player's own cards lit, the stars are on
// screen, a lost graphics context shows its notice and Retry boots again, Escape leaves the immersive
// mode from inside the frame too, and the deck page's and the Set Radar's links land with their filter,
// layout and count. Nothing breaks the policy, logs an error or registers a service worker.
//
// Steps share one run; each is a function of `galaxy` below, so more steps (search, the card panel, a
// star's click, the layouts) join the same road.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { watchPage, pageTrouble } = require('../lib/page_watch');
const { openPage } = require('../lib/main_window');
const { litShare } = require('../lib/galaxy_frame');
const arena = require('../fixtures/arena_log');
const feedSite = require('../routes/feed_site');
const sample = require('../lib/galaxy_sample');

const catalogue = sample.read(process.env.MLG_GALAXY_SAMPLE);
const kMinute = 60_000;
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');

// The red deck's cards carry names of the sample's cards, so the history lights stars.
const red = arena.decks.red;
const deckIds = [...new Set([...red.deckCards, ...red.sideboardCards])];
const litNames = catalogue.cardNames(deckIds.length, 1000);
const nameTable = Object.fromEntries(deckIds.map((id, k) => [id, { n: litNames[k], c: 1, i: 'R', m: '{R}', t: 'Creature', l: 0 }]));

// A ranked deck of other sample cards, one with a comma and one split card among them.
const deckNames = catalogue.cardNames(6, 5000, { comma: true, split: true });
const today = new Date().toISOString().slice(0, 10);
const deck = {
  id: 'std-stars', name: 'Road Stars', format: 'standard', mode: 'bo1', rank: 1, tier: 1, colors: ['R'], archetype: 'Road Stars',
  description: 'Road Stars', mainboard: deckNames.map((name) => ({ count: 4, name, cmc: 2, type: 'creature' })),
  sideboard: [], matchups: [], sideboardGuide: [], arenaImport: '', sources: [], metaShare: 10, keyCards: [deckNames[0]],
  listQuality: 'authoritative',
};
const bundle = {
  date: today, version: '0.9.0', decksPerFormat: 1,
  formats: [{ id: 'standard', name: 'Standard', shortLabel: 'STD', featured: true, bo1DeckIds: [deck.id], bo3DeckIds: [], metaNotes: '' }],
  decks: { [deck.id]: deck }, tournaments: [], sources: ['mtggoldfish'],
};
const site = () => feedSite({ bundle, nameTable, today });
const routes = {
  $MLG_SITE_HOST: site(),
  $MLG_SITE_MIRROR_HOST: site(),
  'api.scryfall.com': { cors: true, routes: { '/*': { status: 404, json: { object: 'error', status: 404 } } } },
  'cards.scryfall.io': { routes: { '/*': { status: 404, body: '' } } },
};

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [routes] });
  fs.mkdirSync(logFolder, { recursive: true });
  const now = Date.now();
  const match = { id: 'gx-m1', event: 'Ladder', deck: 'red', opponent: 'Vesper#30001', startedAt: now - 30 * kMinute,
    endedAt: now - 24 * kMinute, games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 } };
  fs.writeFileSync(path.join(logFolder, 'Player.log'), `${[...arena.sessionLines(), ...arena.matchLines(match)].join('\n')}\n`);
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

// The galaxy page of the main window and the frame in it.
const galaxy = {
  // The main window's page state ("booting", "ready", "failed") and its failure text.
  state: (session) => session.execute(`const page = document.querySelector('.glimmerfen-page');
    return page ? { state: page.dataset.state, failed: document.querySelector('.glimmerfen-failed')?.textContent ?? null,
      src: document.querySelector('.glimmerfen-frame')?.getAttribute('src') } : null;`),

  // What the frame's galaxy holds, read from the main window (the frame is of the same origin).
  view: (session) => session.execute(`const w = document.querySelector('.glimmerfen-frame')?.contentWindow;
    const z = w && w.__zqv;
    if (!z) return null;
    const s = z.store.state;
    return { ready: s.ready, label: s.loadLabel, layout: s.layout, matchCount: s.matchCount, path: w.location.pathname,
      search: w.location.search, sets: [...s.filter.sets], oracles: [...s.filter.oracles], lit: [...s.highlightOracles].map((o) => z.universe.nameOfOracle(o)),
      notice: w.document.querySelector('.zqv-notice')?.textContent ?? null, count: z.universe ? z.universe.count : 0 };`),

  async ready(session, what) {
    let seen = null;
    await waitFor(async () => {
      const [page, view] = [await galaxy.state(session), await galaxy.view(session)];
      seen = { page, view };
      return page?.state === 'ready' && view?.ready;
    }, { what: `${what}: ${JSON.stringify(seen)}`, timeoutMs: 90000 }).catch((e) => {
      e.message += ` ${JSON.stringify(seen)}`;
      throw e;
    });
    return galaxy.view(session);
  },

  // Whether a click at the centre of the page's Expand button reaches it, and one at the centre of the
  // galaxy's SETTINGS toggle reaches the frame in the main window and the toggle in the frame. The
  // galaxy's layer is zoomed; its boxes may read in the layer's own units, so the toggle's centre is
  // brought to the frame's window units by the zoom the box does not already carry.
  cornerHits: (session) => session.execute(`const expand = document.querySelector('.glimmerfen-expand');
    const frame = document.querySelector('.glimmerfen-frame');
    const inner = frame.contentDocument;
    const toggle = inner.querySelector('.zqv-settings__toggle');
    if (!expand || !toggle) return { expand: !!expand, settings: !!toggle };
    let zoom = 1;
    for (let el = toggle; el; el = el.parentElement) if (el.style.zoom) zoom *= Number(el.style.zoom);
    const t = toggle.getBoundingClientRect();
    const k = zoom / (t.width / toggle.offsetWidth);
    const [tx, ty] = [(t.x + t.width / 2) * k, (t.y + t.height / 2) * k];
    const f = frame.getBoundingClientRect();
    const e = expand.getBoundingClientRect();
    const onExpand = document.elementFromPoint(e.x + e.width / 2, e.y + e.height / 2);
    const onFrame = document.elementFromPoint(f.x + tx, f.y + ty);
    const onToggle = inner.elementFromPoint(tx, ty);
    return { expand: !!onExpand && expand.contains(onExpand), settings: onFrame === frame && !!onToggle && toggle.contains(onToggle) };`),

  // Steps into the frame's page (for keys, its own collector and its own checks); `leave` steps out.
  async enter(session) {
    await session.switchToFrame(await session.find('.glimmerfen-frame'));
  },
  leave: (session) => session.switchToFrame(null),

  // How the frame's start went, read from the document it left: its style sheet applied, no failing
  // resource, the one inline script (the page's own, admitted by its hash), no service worker.
  startup: (session) => session.evaluate(`
    const trouble = [];
    for (const link of document.querySelectorAll('link[rel="stylesheet"]')) if (!link.sheet) trouble.push('style sheet not applied: ' + link.href);
    for (const entry of performance.getEntriesByType('resource')) if (entry.responseStatus >= 400) trouble.push(entry.name + ' answered ' + entry.responseStatus);
    const inline = [...document.scripts].filter((s) => !s.src).length;
    if (inline !== 1) trouble.push(inline + ' inline scripts');
    const workers = navigator.serviceWorker ? (await navigator.serviceWorker.getRegistrations()).length : 0;
    if (workers) trouble.push(workers + ' service workers');
    return trouble;`),
};

test('the galaxy boots in the main window, lights the history, survives a lost context, and its links land', async () => {
  run = await road.launch();
  const { session } = run;
  await watchPage(session);

  // The launcher, the count, the history's cards.
  await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
  await (await session.find('.galaxy-launch')).click();
  let view = await galaxy.ready(session, 'the galaxy from its launcher');
  assert.equal(view.label, '118,276 cards charted');
  assert.equal(view.count, 118276);
  assert.equal(view.path, '/glimmerfen/index.html');
  await waitFor(async () => (await galaxy.view(session)).lit.length === litNames.length, { what: 'the history lit', timeoutMs: 30000 });
  view = await galaxy.view(session);
  assert.deepEqual([...new Set(view.lit)].sort(), [...litNames].sort());

  await galaxy.enter(session);
  assert.deepEqual(await galaxy.startup(session), { value: [] });
  await watchPage(session);
  await galaxy.leave(session);

  // Stars on screen: a picture of many small lights on black.
  await waitFor(async () => (await litShare(session)) > 0.002, { what: 'stars in a screenshot', timeoutMs: 30000 });
  assert.ok((await litShare(session)) < 0.6, 'a starfield, not a lit screen');

  // The page's Expand and the galaxy's SETTINGS are both there to be clicked, before and in the
  // immersive mode: neither lies over the other.
  assert.deepEqual(await galaxy.cornerHits(session), { expand: true, settings: true });

  // Immersive mode, left by Escape typed into the frame and into the main window.
  await (await session.find('.glimmerfen-expand')).click();
  assert.equal(await session.execute('return document.querySelector(".app-shell").classList.contains("app-shell--immersive")'), true);
  assert.deepEqual(await galaxy.cornerHits(session), { expand: true, settings: true });
  // A click on the frame's title screen, in a corner where nothing is, gives the frame the keys.
  const corner = await session.execute('const r = document.querySelector(".glimmerfen-frame").getBoundingClientRect(); return [Math.round(r.x + 30), Math.round(r.y + r.height - 30)]');
  await session.call('POST', session.path('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
    actions: [{ type: 'pointerMove', x: corner[0], y: corner[1], duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }] }] });
  await session.call('DELETE', session.path('/actions'));
  await galaxy.enter(session);
  await session.keys('\uE00C');
  await galaxy.leave(session);
  await waitFor(() => session.execute('return !document.querySelector(".app-shell").classList.contains("app-shell--immersive")'),
    { what: 'Escape inside the frame to leave the immersive mode' });
  await (await session.find('.glimmerfen-expand')).click();
  await session.keys('\uE00C');
  await waitFor(() => session.execute('return !document.querySelector(".app-shell").classList.contains("app-shell--immersive")'),
    { what: 'Escape on the main window to leave the immersive mode' });

  // A lost graphics context: the notice in the frame, the failed view with Retry, and a new boot.
  await galaxy.enter(session);
  assert.deepEqual(await pageTrouble(session), []);
  await session.execute('document.getElementById("stage").getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();');
  await galaxy.leave(session);
  await waitFor(async () => (await galaxy.view(session))?.notice === 'Graphics context lost — reload to continue', { what: 'the notice' });
  await waitFor(async () => (await galaxy.state(session)).state === 'failed', { what: 'the failed view' });
  assert.match((await galaxy.state(session)).failed, /Glimmerfen could not start.*Graphics context lost — reload to continue.*Retry/);
  const retry = (await session.findAll('.glimmerfen-failed button'))[0];
  await retry.click();
  view = await galaxy.ready(session, 'the galaxy after Retry');
  assert.equal(view.notice, null);

  // The deck page's link: the deck's cards filtered and lit, in the galaxy layout.
  await openPage(session, 'daily');
  await (await session.waitForElement(`.board .deck-card[data-deck-id="${deck.id}"]`, { timeoutMs: 30000 })).click();
  await waitFor(() => session.execute(`const b = [...document.querySelectorAll('.btn')].find((x) => x.textContent === 'Show this deck in the galaxy');
    if (b) b.click(); return !!b;`), { what: 'the deck page\'s galaxy link', timeoutMs: 30000 });
  view = await galaxy.ready(session, 'the galaxy from the deck page');
  const deckOracles = catalogue.oraclesNamed(deckNames);
  assert.deepEqual([...view.oracles].sort((a, b) => a - b), deckOracles);
  assert.equal(view.layout, 'galaxy');
  await waitFor(async () => (await galaxy.view(session)).matchCount === catalogue.visibleOf({ oracles: deckOracles }),
    { what: `the deck's ${catalogue.visibleOf({ oracles: deckOracles })} printings counted` });
  assert.match((await galaxy.state(session)).src, /^\/glimmerfen\/index\.html\?shell=play&cards=/);

  // The Set Radar's link shape, asked for without the folder's slash: the page puts it in.
  const set = catalogue.largestSet();
  await session.execute(`document.querySelector('.glimmerfen-frame').src = '/glimmerfen?shell=play&set=' + arguments[0] + '&layout=sets';`, set.code.toUpperCase());
  await waitFor(async () => (await galaxy.view(session))?.path === '/glimmerfen/', { what: 'the slash added' });
  await waitFor(async () => {
    const v = await galaxy.view(session);
    return v?.ready && v.layout === 'sets' && v.matchCount === set.count;
  }, { what: `set ${set.code} with its ${set.count} printings`, timeoutMs: 60000 });
  view = await galaxy.view(session);
  assert.deepEqual(view.sets, [set.index]);

  // Nothing went wrong on the way, in the main window or in the frame.
  await galaxy.enter(session);
  assert.deepEqual(await galaxy.startup(session), { value: [] });
  await watchPage(session);
  assert.deepEqual(await pageTrouble(session), []);
  await galaxy.leave(session);
  assert.deepEqual(await pageTrouble(session), []);
});
