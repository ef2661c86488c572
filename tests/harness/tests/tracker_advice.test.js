'use strict';
// What the tracker views advise, in the real program, for matches whose opponents could not be named:
// while Arena's log says Detailed Logs are off, Matchups' empty list asks for them; once it says they
// are on, the list says what is still missing (cards the opponents reveal). With the card-data service
// down and no other source of names, "Export decklists" says that the service could not be reached
// rather than asking for a minute's patience.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { openPage } = require('../lib/main_window');
const arena = require('../fixtures/arena_log');
const feedSite = require('../routes/feed_site');

const kMinute = 60_000;
const cardApi = road.host('MLG_CARD_API_HOST');
const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const logFile = path.join(logFolder, 'Player.log');

const NOTHING_IDENTIFIED = 'No archetypes identified yet for these matches. Play with Detailed Logs on — the more cards an opponent reveals, the better the read.';
const NOTHING_IDENTIFIED_LOGS_ON = "No archetypes identified yet for these matches. Detailed Logs are on — an archetype shows here once an opponent reveals enough cards to match one of today's ranked lists; the more they reveal, the better the read.";
const EXPORT_SERVICE_DOWN = 'Card names unavailable — the card service could not be reached, so no decklist could be written.';

const today = new Date().toISOString().slice(0, 10);
const metaDeck = (id, name, cards) => ({
  id, name, format: 'standard', mode: 'bo1', rank: 1, tier: 1, colors: ['G'], archetype: name, description: name,
  mainboard: [...cards.map((n) => ({ count: 4, name: n, cmc: 2, type: 'creature' })), { count: 24, name: 'Forest', cmc: 0, land: true }],
  sideboard: [], matchups: [], sideboardGuide: [], arenaImport: '', sources: [], metaShare: 10, keyCards: [cards[0]], listQuality: 'authoritative',
});
const decks = [metaDeck('std-elves', 'Road Elves', ['Thicket Warden', 'Canopy Sage', 'Rootcall Herald', 'Moss Tender'])];
const bundle = {
  date: today, version: '0.9.0', decksPerFormat: 4,
  formats: [{ id: 'standard', name: 'Standard', shortLabel: 'STD', featured: true, bo1DeckIds: decks.map((d) => d.id), bo3DeckIds: [], metaNotes: '' }],
  decks: Object.fromEntries(decks.map((d) => [d.id, d])), tournaments: [], sources: ['mtggoldfish'],
};
// No card-name table: with the service down nothing names the deck's cards.
const site = () => feedSite({ bundle, nameTable: {}, today });

const now = Date.now();
const at = (minutesAgo) => now - minutesAgo * kMinute;
const matches = [
  { id: 'adv-m1', event: 'Ladder', deck: 'red', opponent: 'Fenwick#20001', startedAt: at(60), endedAt: at(54), games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 } },
  { id: 'adv-m2', event: 'Ladder', deck: 'red', opponent: 'Harrow#20002', startedAt: at(40), endedAt: at(34), games: [{ start: 'play', won: false }], rankAfter: { class: 'Gold', level: 2 } },
];
const writeLog = (detailedLogs) => fs.writeFileSync(logFile, `${[...arena.sessionLines({ detailedLogs }), ...matches.flatMap(arena.matchLines)].join('\n')}\n`);

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [{ $MLG_SITE_HOST: site(), $MLG_SITE_MIRROR_HOST: site(), [cardApi]: { cors: true, routes: {} } }] });
  // The card-data service cannot be reached for the whole run.
  doubles.setMode(cardApi, '*', 'reset');
  fs.mkdirSync(logFolder, { recursive: true });
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

const text = (session, css) => session.execute((sel) => {
  const el = document.querySelector(sel);
  return el ? el.textContent.replace(/\s+/g, ' ').trim() : null;
}, css);

async function waitForText(session, css, want, what) {
  let seen = null;
  await waitFor(async () => { seen = await text(session, css); return seen === want; }, { what, timeoutMs: 30000 })
    .catch((e) => { e.message += ` ${JSON.stringify(seen)}`; throw e; });
}

async function launchWith(detailedLogs) {
  if (run) await run.quit();
  writeLog(detailedLogs);
  run = await road.launch();
  const status = () => run.session.evaluate('return await window.__MLG__.invoke("tracker_status", {})');
  await waitFor(async () => {
    const answer = await status();
    return answer.value && answer.value.detailedLogs === detailedLogs && answer.value.matchesRecorded === matches.length;
  }, { what: `the tracker to read the log with detailed logs ${detailedLogs}`, timeoutMs: 60000 });
  return run.session;
}

test('with Detailed Logs off, Matchups asks for them, and the export says the card service is down', async () => {
  const session = await launchWith(false);
  await openPage(session, 'matchups');
  await waitForText(session, '.matchups-rows p', NOTHING_IDENTIFIED, 'the empty list asking for Detailed Logs');

  await openPage(session, 'stats');
  await waitFor(() => session.execute(() => {
    const b = [...document.querySelectorAll('.stats-actions button')].find((x) => x.textContent.trim() === 'Export decklists');
    if (b) b.click();
    return !!b;
  }), { what: 'Export decklists' });
  let status = '';
  await waitFor(async () => {
    status = await session.execute(() => [...document.querySelectorAll('.stats-actions .status-text')].map((el) => el.textContent).find((t) => t.startsWith('Card names') || t.startsWith('Still') || t.startsWith('Saved')) || '');
    return status !== '';
  }, { what: 'the decklist export\'s answer', timeoutMs: 60000 });
  assert.equal(status, EXPORT_SERVICE_DOWN);
  assert.ok(road.requests({ host: cardApi }).length > 0, 'the card service was asked');
  assert.equal(fs.existsSync(road.file('home', 'Downloads', `marrowlight-decks-${today}`)), false, 'no folder was written');
});

test('with Detailed Logs on, Matchups waits for the opponents\' cards instead', async () => {
  const session = await launchWith(true);
  await openPage(session, 'matchups');
  await waitForText(session, '.matchups-rows p', NOTHING_IDENTIFIED_LOGS_ON, 'the empty list naming what is missing');
});
