'use strict';
// Two months of ranked play from the game's log to the analysis pages of the real program: Climb tells
// this month's flat 5–5 at one rank as a 50-match pace and last month's rise as a recap with one alert
// (none after Dismiss, none after a restart); Matchups counts identified, unknown and uncovered
// matches apart with no community data for the deck played; the Decks page shows the session wrap of
// the block that ended 25 minutes ago and the coach's notes. The real tracker writes the history.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { pageTexts, textOf: text, textsOf: texts, openPage } = require('../lib/windows');
const { pastFirstStart } = require('../lib/main_window');
const fixture = require('../fixtures/analysis_season');

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const dataFolder = road.file('data', 'com.marrowlight.desktop');
const { matches, lastMonth } = fixture.season();

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [fixture.siteRoutes()] });
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), fixture.logOf(matches));
  // The match-end alerts of the tracker stay out of the way of the recap's.
  fs.mkdirSync(dataFolder, { recursive: true });
  fs.writeFileSync(path.join(dataFolder, 'notify-match-end'), '0');
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

// Each element of `css` as the texts of its parts `parts`, joined with " | ".
const parted = (session, css, parts) => session.execute((sel, inner) => [...document.querySelectorAll(sel)].map((el) => inner
  .map((p) => { const x = el.querySelector(p); return x ? x.textContent.replace(/\s+/g, ' ').trim() : ''; }).join(' | ')), css, parts);

// Every recap alert the alert window shows while `ms` pass (each lingers 7 s, so polling sees each).
async function recapAlertsDuring(session, ms) {
  const seen = [];
  const end = performance.now() + ms;
  let current = null;
  while (performance.now() < end) {
    current = await recapAlertSeen(session, seen, current);
    await new Promise((r) => setTimeout(r, 250));
  }
  return seen;
}

// Adds the recap alert the alert window shows now to `seen` when it differs from `current`, the one
// shown at the last look; answers the one shown now (null for none).
async function recapAlertSeen(session, seen, current) {
  const toast = (await pageTexts(session))['#/toast'] || '';
  const shown = /climb/.test(toast) ? toast : null;
  if (shown && shown !== current) seen.push(shown);
  return shown;
}

// The recap alerts the alert window shows until the first has come and gone (however long the page
// takes to send it), and for 7 s after: a second one would come while the first lingers, or then.
async function recapAlertsUntilGone(session) {
  const seen = [];
  let current = null;
  await waitFor(async () => {
    current = await recapAlertSeen(session, seen, current);
    return seen.length > 0 && current === null;
  }, { what: 'the recap alert to come and go', timeoutMs: 120000 });
  return [...seen, ...(await recapAlertsDuring(session, 7000))];
}

test('Climb, Matchups and the Decks page tell the season the log holds', async () => {
  // The recap alert is watched for from the moment the page answers: it may come while the splash and
  // the first-start tour still show, or while the history is checked.
  run = await road.launch({ firstStart: true });
  let { session } = run;
  const recapAlerts = recapAlertsUntilGone(session);
  recapAlerts.catch(() => {});

  // The real tracker wrote every match of the log, stamped as the log says.
  await waitFor(() => road.history().length === matches.length, { what: 'the tracker to write the history', timeoutMs: 60000 });
  const stored = road.history();
  assert.deepEqual(stored.map((m) => m.matchId), matches.map(({ m }) => m.id));
  assert.deepEqual(stored.map((m) => m.myRank), matches.map(({ stamp }) => `${stamp.class} ${stamp.level}`));
  assert.deepEqual(stored.filter((m) => m.bestOf === 3).map((m) => m.result), ['win', 'loss']);

  // One recap alert for last month, from the main window once the history loaded.
  const alerts = await recapAlerts;
  await pastFirstStart(session);
  const label = await session.execute((ms) => new Intl.DateTimeFormat(undefined, { month: 'short', year: 'numeric' }).format(new Date(ms)), lastMonth);
  assert.equal(alerts.length, 1, `one recap alert: ${JSON.stringify(alerts)}`);
  // The alert window puts each part of the body on a line of its own.
  assert.deepEqual(alerts[0].split('\n').map((l) => l.trim()).filter(Boolean),
    [`Marrowlight · ${label} climb`, '6–2 across 8 games', 'peak Platinum 4. Open Climb to share your story.']);

  await openPage(session, 'climb', waitFor);
  await waitFor(async () => (await text(session, '.climb-tiles')) !== null, { what: 'the Climb tiles' });
  const tiles = await waitFor(async () => {
    const t = await parted(session, '.climb-tiles .tile', ['.tile__value', '.tile__label']);
    return t.length === 4 && t[2].startsWith('46%') ? t : null;
  }, { what: 'the tiles at their values', timeoutMs: 20000 });
  assert.match(tiles[0], /^Platinum 2 \| Current · \d+m ago$/);
  assert.equal(tiles[1], 'Platinum 2 | Peak in range');
  assert.equal(tiles[2], '46% | Season WR · 6W 7L');
  // Thirteen ranked matches at one rank and 46 %: the pace of a coin flip, 50 a step.
  assert.equal(tiles[3], '~50 | Matches to Platinum 1');
  assert.equal(await text(session, '.climb-rank__summary'), 'Started at Platinum 2 · 13 rank samples · up 0 steps · 5 deck stretches');
  assert.deepEqual(await texts(session, '.climb-leg__index'), ['5', '4', '3', '2', '1']);
  assert.deepEqual(await texts(session, '.climb-leg__name'), ['Azorius Control', 'Mono Red Aggro', 'Azorius Control', 'Mono Red Aggro', 'Azorius Control']);
  assert.deepEqual(await texts(session, '.climb-deck__name'), ['Mono Red Aggro', 'Azorius Control']);
  assert.deepEqual(await parted(session, '.climb-previous__cell', ['.tile__label', '.tile__value', '.climb-change']), [
    'Win rate | 46% | -29 pts', 'Peak rank | Platinum 2 | +2 steps', 'Games | 13 | +5']);
  assert.equal(await text(session, '.climb-previous h3'), `This season vs ${label}`);
  assert.equal(await text(session, '.climb-recap h3'), `${label} recap ready · 75%`);
  // On Climb the banner gives the season's figures; the way here is the alert's to tell.
  assert.equal(await text(session, '.climb-recap .muted'), '6–2 across 8 games · peak Platinum 4.');
  // The chart's time axis as the view draws its text: each label whole inside the drawing, in order,
  // none running into the next, and no date named twice.
  const axis = await session.execute(() => {
    const svg = document.querySelector('.climb-chart svg');
    if (!svg) return null;
    const labels = [...svg.querySelectorAll('.climb-chart__date')].map((t) => {
      const b = t.getBBox();
      return { text: t.textContent, x1: b.x, x2: b.x + b.width };
    });
    return { width: svg.viewBox.baseVal.width, labels };
  });
  assert.ok(axis && axis.labels.length >= 1, JSON.stringify(axis));
  axis.labels.forEach((l, i) => {
    assert.ok(l.x1 >= 0 && l.x2 <= axis.width, `"${l.text}" inside the ${axis.width} px drawing (${JSON.stringify(l)})`);
    if (i > 0) assert.ok(axis.labels[i - 1].x2 < l.x1, `"${axis.labels[i - 1].text}" clear of "${l.text}" (${JSON.stringify(axis.labels)})`);
  });
  const dates = axis.labels.map((l) => l.text.split(', ')[0]).filter((d) => !/^\d/.test(d));
  assert.equal(new Set(dates).size, dates.length, axis.labels.map((l) => l.text).join(' | '));

  // Matchups: eight matches named by their opponents' cards, one Historic, four still unknown.
  await openPage(session, 'matchups', waitFor);
  await waitFor(() => session.execute(() => document.querySelectorAll('.matchup-row').length === 3), { what: 'three archetype rows', timeoutMs: 30000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${await text(session, '.matchups-page')}`); });
  assert.equal(await text(session, '.matchups-counts span'), '8 of 13 matches identified');
  assert.equal(await text(session, '.matchups-counts .muted'), '4 still unknown');
  assert.match(await text(session, '.matchups-uncovered'), /^1 match in this filter is from a format Marrowlight doesn't cover/);
  assert.deepEqual(await texts(session, '.matchup-row__label'), ['Road Elves', 'Road Tempo', 'Road Walls']);
  assert.deepEqual(await texts(session, '.matchup-row .matchup-score'), ['0W 4L 0%', '2W 0L 100%', '1W 1L 50%']);
  await waitFor(async () => /^No community data for Azorius Control yet/.test(await text(session, '.matchups-note') || ''), { what: 'the community note' });

  // The Decks page: the wrap of the block and the coach's notes.
  await openPage(session, 'daily', waitFor);
  const wrap = await waitFor(async () => (await parted(session, '.session-wrap', ['.eyebrow', 'h3', '.muted']))[0], { what: 'the session wrap', timeoutMs: 30000 });
  assert.equal(wrap, 'Session complete | Session wrap · 6–7 (46%) | 13 matches this block · best: Mono Red Aggro · rank held');
  const notes = await waitFor(async () => {
    const n = await texts(session, '.coach-note strong');
    return n.length === 2 ? n : null;
  }, { what: 'the coach notes', timeoutMs: 30000 });
  assert.deepEqual(notes, ['Cold vs Road Elves', 'Main list: Azorius Control']);
  assert.deepEqual(await texts(session, '.coach-note .muted'), ["0–4 (0%) · field #1 on today's board", '9–6 (60%) over 15 games']);

  // Dismissing the recap keeps it away, and a restart alerts nothing again.
  await openPage(session, 'climb', waitFor);
  await waitFor(() => session.execute(() => {
    const b = [...document.querySelectorAll('.climb-recap button')].find((x) => x.textContent === 'Dismiss');
    if (b) b.click();
    return !!b;
  }), { what: 'the recap banner' });
  await waitFor(async () => (await text(session, '.climb-recap')) === null, { what: 'the banner to go' });
  await run.quit();

  run = await road.launch();
  session = run.session;
  assert.deepEqual(await recapAlertsDuring(session, 12000), [], 'no recap alert after a restart');
  await openPage(session, 'climb', waitFor);
  await waitFor(async () => (await texts(session, '.climb-tiles .tile')).length === 4, { what: 'the Climb page again' });
  assert.equal(await text(session, '.climb-recap'), null);
});
