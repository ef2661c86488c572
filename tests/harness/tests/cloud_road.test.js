'use strict';
// The cloud account in the real program, against the real backend: PostgreSQL outside the road (made
// by cloud_road.sh), the gateway inside on the backend host's address with the road's certificate, and
// a stand-in sign-in provider. Signing in with Google goes through the browser hand-off and comes back
// as an "mlg://auth" link; the session lives in "auth.json" alone and outlasts a restart; a forged token
// link changes nothing; sharing backs up the tracked matches without opponents, a second machine on the
// same account gets them back; a friend added by code shows on Climb's friends board; a claimed handle
// made public opens its page and a deck published from its page copies its public link; the field's
// shared games show on Matchups; sharing off empties the account but nobody else's; the health report
// stores one row a day and a second start that day sends nothing; signing out offline holds across a
// restart.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const { spawn } = require('node:child_process');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const arena = require('../fixtures/arena_log');

const backendDir = path.resolve(__dirname, '../../../backend');
const { startProvider } = require(path.join(backendDir, 'tests/support/oauthProvider'));
const { Client } = require(path.join(backendDir, 'node_modules/pg'));

const kMinute = 60_000;
const backendHost = road.host('MLG_BACKEND_HOST');
const backendUrl = `https://${backendHost}`;
const siteCallback = `https://${road.host('MLG_SITE_HOST')}/auth/callback.html`;
const dataDir = (home) => path.join(home, 'data', 'com.marrowlight.desktop');
const logFolder = (home) => path.join(home, 'home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const mailFile = road.file('mail.txt');
const account = { sub: 'road-google-1', email: 'ayla@example.test', name: 'Ayla Reyes' };

// The card names the site's table gives for the fixture's decks (the card service knows none of them).
const deckCardIds = [...new Set(Object.values(arena.decks).flatMap((d) => [...d.deckCards, ...d.sideboardCards]))];
const cardName = (id) => `Road Card ${id}`;
const nameTable = Object.fromEntries(deckCardIds.map((id) => [id, { n: cardName(id), c: 1, i: 'R', m: '{R}', t: 'Creature — Goblin' }]));
const site = () => ({ cors: true, routes: { '/meta/arena-names.json': { json: nameTable } } });
const routes = {
  $MLG_SITE_HOST: site(),
  $MLG_SITE_MIRROR_HOST: site(),
  $MLG_CARD_API_HOST: { cors: true, routes: { '/cards/arena/*': { status: 404, json: { object: 'error', status: 404 } } } },
};
const sitePage = (suffix) => `https://${road.host('MLG_SITE_HOST')}${suffix}`;

const now = Date.now();
const at = (minutesAgo) => now - minutesAgo * kMinute;
const evening = [
  { id: 'cloud-m1', event: 'Ladder', deck: 'red', opponent: 'Thornwick#10001', startedAt: at(60), endedAt: at(52),
    games: [{ start: 'play', won: true }], rankAfter: { class: 'Gold', level: 2 } },
  { id: 'cloud-m2', event: 'Ladder', deck: 'azorius', opponent: 'Mirelda#10002', startedAt: at(50), endedAt: at(45),
    games: [{ start: 'draw', won: false }], rankAfter: { class: 'Gold', level: 2 } },
  { id: 'cloud-m3', event: 'Traditional_Ladder', deck: 'red', opponent: 'Quillan#10003', startedAt: at(43), endedAt: at(30),
    games: [{ start: 'play', won: true }, { start: 'draw', won: true }], rankAfter: { class: 'Gold', level: 1 } },
];

let doubles;
let gateway;
let gatewayLog = '';
let provider;
let db;
let run;

function gatewayConfig() {
  const given = JSON.parse(fs.readFileSync(process.env.MLG_CLOUD_CONFIG, 'utf8'));
  return {
    ...given,
    // The backend host is "down" on the road: its own idle address, where the gateway listens.
    listen: { host: '127.0.0.9', port: 443, tlsCert: road.file('tls', 'server.pem'), tlsKey: road.file('tls', 'server.key') },
    publicUrl: backendUrl,
    redirectAllowList: [siteCallback],
    providers: { google: { clientId: 'road-client', clientSecret: 'road-provider-secret', ...provider.urls('google') } },
    mail: { command: ['sh', '-c', 'cat >>"$1"', 'sh', mailFile] },
    rollupEverySeconds: 0,
  };
}

async function startGateway() {
  const configFile = road.file('gateway.json');
  fs.writeFileSync(configFile, JSON.stringify(gatewayConfig()), { mode: 0o600 });
  gateway = spawn(process.execPath, [path.join(backendDir, 'gateway/main.js'), configFile], { stdio: ['ignore', 'pipe', 'pipe'] });
  gateway.stdout.on('data', (c) => (gatewayLog += c));
  gateway.stderr.on('data', (c) => (gatewayLog += c));
  await waitFor(async () => {
    try {
      return (await fetch(`${backendUrl}/health`)).ok;
    } catch {
      return false;
    }
  }, { what: 'the gateway to answer on the backend host', timeoutMs: 20000 });
}

// A database connection as the service role, which reads every table.
async function query(sql, params = []) {
  const r = await db.query(sql, params);
  return r.rows;
}

// Another account, made in the database as the sign-in would make it, with the name its profile shows.
async function makeUser(email, displayName) {
  const id = crypto.randomUUID();
  await db.query('reset role');
  await db.query('insert into auth.users (id, email) values ($1, $2)', [id, email]);
  await db.query('set role service_role');
  await query('update public.profiles set cloud_enabled = true, display_name = $2 where id = $1', [id, displayName]);
  return id;
}

// Shared Standard Bo1 rows of `userId`, one per result: `mine` against `theirs` (archetype slugs).
async function shareGames(userId, mine, theirs, results) {
  for (const [i, result] of results.entries()) {
    await query(`insert into public.shared_matches (user_id, client_hash, started_at, ended_at, format, best_of, ranked, my_archetype, opp_archetype, opp_confidence, result, games)
                 values ($1, encode(sha256(convert_to($2, 'UTF8')), 'hex'), now() - interval '2 hours', now() - interval '1 hour',
                         'standard', 1, true, $3, $4, 0.9, $5, '[{"onPlay": true}]'::jsonb)`, [userId, `${userId}:${theirs}-${i}`, mine, theirs, result]);
  }
}

// Health reports that reached the gateway, by its request log.
const healthPosts = () => gatewayLog.split('\n').filter((l) => l.includes('POST /functions/v1/health-ping')).length;

function onPage(session, script, ...args) {
  return session.execute(script, ...args);
}

const bodyText = (session) => onPage(session, () => document.body.innerText);

// Opens a page from the sidebar by its label.
async function openPage(session, label) {
  await waitFor(() => onPage(session, (text) => {
    const button = [...document.querySelectorAll('nav button, aside button')].find((b) => b.textContent.trim().endsWith(text));
    if (button) button.click();
    return !!button;
  }, label), { what: `the sidebar's ${label}`, timeoutMs: 20000 });
}

async function openSettings(session) {
  await openPage(session, 'Settings');
  await waitFor(async () => /Entirely optional and free/.test(await bodyText(session)), { what: 'the Account card', timeoutMs: 20000 });
}

// Opens a page by its sidebar button.
async function openNav(session, page) {
  await waitFor(() => onPage(session, (id) => {
    const button = document.querySelector(`.nav-btn[data-page="${id}"]`);
    if (button) button.click();
    return !!button && button.getAttribute('aria-current') === 'page';
  }, page), { what: `the ${page} page`, timeoutMs: 20000 });
}

// Waits until `css` matches an element whose text includes `text`, and answers that element's text.
async function textOf(session, css, text, what) {
  let seen = null;
  return waitFor(async () => {
    seen = await onPage(session, (selector) => [...document.querySelectorAll(selector)].map((el) => el.innerText.replace(/\s+/g, ' ').trim()), css);
    return seen.find((t) => t.includes(text));
  }, { what, timeoutMs: 30000 }).catch((e) => { e.message += ` ${JSON.stringify(seen)}`; throw e; });
}

async function clickButton(session, label) {
  const clicked = await onPage(session, (text) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text && !b.disabled);
    if (!button) return false;
    button.click();
    return true;
  }, label);
  assert.ok(clicked, `a button "${label}"`);
}

async function setSwitch(session, label, on) {
  await waitFor(() => onPage(session, (text) => {
    const input = [...document.querySelectorAll('label')].find((l) => l.textContent.includes(text))?.querySelector('input');
    return !!input && !input.disabled;
  }, label), { what: `the switch "${label}"`, timeoutMs: 20000 });
  await onPage(session, (text, wanted) => {
    const input = [...document.querySelectorAll('label')].find((l) => l.textContent.includes(text)).querySelector('input');
    if (input.checked !== wanted) input.click();
  }, label, on);
}

// The program's own second launch with a link: it hands the link to the running instance and ends.
function openLink(link) {
  return new Promise((resolve) => {
    const child = spawn(road.program(), [link], { stdio: 'ignore' });
    child.on('exit', resolve);
  });
}

// Follows the address handed to the browser through the gateway and the provider to the site's callback.
async function browserSignIn(startUrl) {
  let next = startUrl;
  for (let i = 0; i < 6; i += 1) {
    if (next.startsWith(siteCallback)) return new URL(next).searchParams;
    const r = await fetch(next, { redirect: 'manual' });
    assert.equal(r.status, 302, `the sign-in goes on from ${new URL(next).pathname}`);
    next = r.headers.get('location');
  }
  throw new Error('the sign-in never reached the callback');
}

async function signInWithGoogle(session) {
  const before = road.opened('browser').length;
  await clickButton(session, 'Sign in with Google');
  await waitFor(() => road.opened('browser').length > before, { what: 'the browser hand-off', timeoutMs: 20000 });
  const handed = road.opened('browser').slice(-1)[0];
  assert.ok(handed.startsWith(`${backendUrl}/auth/v1/authorize?`), handed);
  const params = await browserSignIn(handed);
  await openLink(`mlg://auth?code=${encodeURIComponent(params.get('code'))}`);
  await waitFor(async () => (await bodyText(session)).includes(`Signed in as ${account.name}`), { what: '"Signed in as …"', timeoutMs: 20000 });
}

// The files under `dir` (regular files, however deep) whose bytes hold any of `texts`.
function filesHolding(dir, texts) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    let bytes;
    try {
      bytes = fs.readFileSync(file);
    } catch {
      continue;
    }
    if (texts.some((t) => bytes.includes(t))) found.push(path.relative(dir, file));
  }
  return found;
}

function storedSession(home = road.dir()) {
  const file = path.join(dataDir(home), 'auth.json');
  if (!fs.existsSync(file)) return { file, session: null };
  const entries = JSON.parse(fs.readFileSync(file, 'utf8'));
  const text = Object.entries(entries).find(([k]) => /^sb-.*-auth-token$/.test(k))?.[1];
  return { file, session: typeof text === 'string' ? JSON.parse(text) : null };
}

before(async () => {
  doubles = await road.doubles({ routes: [routes] });
  provider = await startProvider({ clientId: 'road-client', clientSecret: 'road-provider-secret' });
  provider.signInAs(account);
  await startGateway();
  const config = gatewayConfig();
  db = new Client(config.authDatabase);
  await db.connect();
  await db.query('set role service_role');
  fs.mkdirSync(logFolder(road.dir()), { recursive: true });
  fs.writeFileSync(path.join(logFolder(road.dir()), 'Player.log'), arena.logText(evening));
  run = await road.launch();
});

after(async () => {
  if (run) await run.close();
  if (db) await db.end();
  if (gateway) gateway.kill('SIGTERM');
  if (provider) await provider.close();
  if (doubles) await doubles.close();
});

test('signing in with Google keeps the session in auth.json alone, across a restart', async () => {
  await openSettings(run.session);
  await signInWithGoogle(run.session);
  const { file, session } = storedSession();
  assert.equal(fs.statSync(file).mode & 0o777, 0o600, 'auth.json is readable by its owner alone');
  assert.ok(session && session.access_token && session.refresh_token, 'the session is in auth.json');
  const storage = await onPage(run.session, () => JSON.stringify(Object.entries(window.localStorage)));
  assert.ok(!storage.includes(session.access_token) && !storage.includes(session.refresh_token) && !/auth-token/.test(storage),
    'no token in local storage');
  assert.ok(!gatewayLog.includes(session.access_token) && !gatewayLog.includes(session.refresh_token), 'no token in the gateway log');
  const tokens = [session.access_token, session.refresh_token];
  assert.ok(!tokens.some((t) => run.driver.output.includes(t)), 'no token in the program\'s output');
  assert.deepEqual(filesHolding(road.dir(), tokens), [path.relative(road.dir(), file)],
    'of every file of the profile and the run, auth.json alone holds the tokens');

  await run.quit();
  run = await road.launch();
  await openSettings(run.session);
  await waitFor(async () => (await bodyText(run.session)).includes(`Signed in as ${account.name}`), { what: 'still signed in after a restart', timeoutMs: 20000 });
});

test('a link with another account\'s tokens changes nothing', async () => {
  // Another account's real tokens, by its e-mail code.
  const email = 'mallory@example.test';
  await fetch(`${backendUrl}/auth/v1/otp`, { method: 'POST', headers: { apikey: gatewayConfig().publishableKeys[0], 'content-type': 'application/json' }, body: JSON.stringify({ email, create_user: true }) });
  const code = /sign-in code is (\d{6})/.exec(fs.readFileSync(mailFile, 'utf8'))[1];
  const verified = await fetch(`${backendUrl}/auth/v1/verify`, { method: 'POST', headers: { apikey: gatewayConfig().publishableKeys[0], 'content-type': 'application/json' }, body: JSON.stringify({ email, token: code, type: 'email' }) });
  const stolen = await verified.json();
  const mine = storedSession().session.user.id;
  await openLink(`mlg://auth#access_token=${stolen.access_token}&refresh_token=${stolen.refresh_token}&expires_in=3600&token_type=bearer`);
  // The page took the link and refused it: a sign-in link counts only with a code.
  await textOf(run.session, '.cloud-account [role="alert"]', 'no credentials in callback', 'the link refused');
  assert.equal(storedSession().session.user.id, mine, 'auth.json still holds the same account');
  assert.ok((await bodyText(run.session)).includes(`Signed in as ${account.name}`));
});

test('sharing backs up the tracked matches without opponents; a second machine gets them back', async () => {
  const userId = storedSession().session.user.id;
  const history = fs.readFileSync(path.join(dataDir(road.dir()), 'tracker-matches.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  assert.equal(history.length, evening.length, 'the tracker recorded the evening');
  await setSwitch(run.session, 'Share my matches, get community matchup data', true);
  await waitFor(async () => (await query('select count(*)::int as n from public.match_backup where user_id = $1', [userId]))[0].n === evening.length,
    { what: 'the backup of every match', timeoutMs: 30000 });
  const rows = JSON.stringify([
    ...(await query('select * from public.match_backup where user_id = $1', [userId])),
    ...(await query('select * from public.shared_matches where user_id = $1', [userId])),
    ...(await query('select * from public.decks where user_id = $1', [userId])),
  ]);
  for (const m of evening) assert.ok(!rows.includes(m.opponent.split('#')[0]), `no opponent name (${m.opponent}) in any row`);
  for (const m of history) {
    for (const card of m.opponentSeen ?? []) assert.ok(!new RegExp(`\\b${card}\\b`).test(rows.replace(/"deck_(main|side)":\[[^\]]*\]/g, '')), `no opponent card (${card})`);
    assert.ok(!rows.includes(m.matchId), 'no match is stored under its own id');
  }
  // My Stats says where the matches are now: backed up, no longer "only on this PC".
  await openPage(run.session, 'My Stats');
  await textOf(run.session, '.stats-footer', 'backed up to your account', "My Stats' footer with sharing on");
  assert.doesNotMatch(await bodyText(run.session), /only on this PC/);

  // Another HOME (another machine) on the same account.
  await run.quit();
  const second = road.file('second');
  for (const d of ['home', 'data', 'config', 'cache', 'state']) fs.mkdirSync(path.join(second, d), { recursive: true });
  // The same recorders as the browser, mail program and folder viewer.
  fs.cpSync(road.file('data', 'applications'), path.join(second, 'data', 'applications'), { recursive: true });
  fs.copyFileSync(road.file('config', 'mimeapps.list'), path.join(second, 'config', 'mimeapps.list'));
  const saved = { HOME: process.env.HOME, XDG_DATA_HOME: process.env.XDG_DATA_HOME, XDG_CONFIG_HOME: process.env.XDG_CONFIG_HOME, XDG_CACHE_HOME: process.env.XDG_CACHE_HOME, XDG_STATE_HOME: process.env.XDG_STATE_HOME };
  Object.assign(process.env, { HOME: path.join(second, 'home'), XDG_DATA_HOME: path.join(second, 'data'), XDG_CONFIG_HOME: path.join(second, 'config'), XDG_CACHE_HOME: path.join(second, 'cache'), XDG_STATE_HOME: path.join(second, 'state') });
  try {
    run = await road.launch();
    await openSettings(run.session);
    await signInWithGoogle(run.session);
    await openPage(run.session, 'My Stats');
    const footer = await textOf(run.session, '.stats-footer', 'more were restored from it', 'the restored matches on My Stats');
    assert.match(footer, new RegExp(`backed up to your account.* ${evening.length} more were restored from it`));
    await run.quit();
  } finally {
    Object.assign(process.env, saved);
  }
  run = await road.launch();
});

test('a friend added by code shows on Climb\'s friends board', async () => {
  const friend = await makeUser('bram@example.test', 'Bram Oduya');
  await query("insert into public.friend_codes (user_id, code) values ($1, 'BRAMK234')", [friend]);
  await shareGames(friend, 'standard-mono-green-stompy', 'standard-dimir-tempo', ['win', 'win', 'loss', 'win', 'loss']);

  await openSettings(run.session);
  const input = await run.session.waitForElement('.cloud-friends input[type="text"]');
  await input.sendKeys('bramk234');
  await waitFor(() => onPage(run.session, () => {
    const add = [...document.querySelectorAll('.cloud-friends button')].find((b) => b.textContent.trim() === 'Add' && !b.disabled);
    if (add) add.click();
    return !!add;
  }), { what: 'the Add button', timeoutMs: 20000 });
  assert.equal(await textOf(run.session, '.cloud-friend-list li', 'Bram Oduya', 'the friend in the list'), 'Bram Oduya 3–2 Remove');
  const userId = storedSession().session.user.id;
  assert.deepEqual(await query('select friend_id from public.friendships where user_id = $1', [userId]), [{ friend_id: friend }]);

  await openNav(run.session, 'climb');
  await textOf(run.session, '.climb-friends tbody tr', '· you', 'the friends board');
  await onPage(run.session, () => [...document.querySelectorAll('.climb-friends [aria-label="Friends scope"] button')].find((b) => b.textContent.trim() === 'All time').click());
  // The season's board counts none of the friend's games (they carry no season); all time counts all five.
  const row = await textOf(run.session, '.climb-friends tbody tr', 'Bram Oduya 5 ', 'the friend\'s games on the board');
  assert.match(row, /^\d Bram Oduya 5 3–2 60% —$/);
});

test('a public handle opens its page, and a deck published from its page copies its link', async () => {
  const userId = storedSession().session.user.id;
  await openSettings(run.session);
  const handle = await run.session.waitForElement('.cloud-profile input[placeholder="your-name"]');
  await handle.sendKeys('ayla-road');
  await clickButton(run.session, 'Claim');
  await waitFor(() => onPage(run.session, () => [...document.querySelectorAll('.cloud-profile button')].some((b) => b.textContent.trim() === 'Change')),
    { what: 'the handle held', timeoutMs: 20000 });
  await setSwitch(run.session, 'Make my profile page public', true);
  const live = await textOf(run.session, '.cloud-profile p', 'Live at', 'the public page link');
  assert.equal(live, `Live at ${road.host('MLG_SITE_HOST')}/u/ayla-road. Stats only appear while match sharing is on.`);
  await waitFor(async () => (await query('select profile_public from public.profiles where id = $1', [userId]))[0].profile_public,
    { what: 'the profile made public', timeoutMs: 20000 });
  assert.deepEqual(await query('select handle from public.profiles where id = $1', [userId]), [{ handle: 'ayla-road' }]);
  const before = road.opened('browser').length;
  await (await run.session.find('.cloud-profile p a')).click();
  await waitFor(() => road.opened('browser').length > before, { what: 'the profile page handed to the browser', timeoutMs: 20000 });
  assert.equal(road.opened('browser').slice(-1)[0], sitePage('/u/ayla-road'));

  // The deck page of the evening's red deck, which sharing backed up.
  await waitFor(async () => (await query('select count(*)::int as n from public.decks where user_id = $1', [userId]))[0].n > 0,
    { what: 'the decks backed up', timeoutMs: 30000 });
  await openNav(run.session, 'stats');
  await waitFor(() => onPage(run.session, () => {
    const chip = [...document.querySelectorAll('.filter-bars .chip')].find((c) => c.textContent === 'All time');
    if (chip && chip.getAttribute('aria-pressed') !== 'true') chip.click();
    const link = document.querySelector('.match-history tr.match-row[data-match="cloud-m1"] td:nth-child(3) button.link');
    if (link) link.click();
    return !!link;
  }), { what: 'the deck link of the first match', timeoutMs: 30000 });
  await waitFor(() => onPage(run.session, () => {
    const publish = [...document.querySelectorAll('.cloud-publish button')].find((b) => b.textContent.trim() === 'Publish decklist' && !b.disabled);
    if (publish) publish.click();
    return !!publish;
  }), { what: '"Publish decklist" on the deck page', timeoutMs: 60000 });
  await waitFor(() => onPage(run.session, () => [...document.querySelectorAll('.cloud-publish button')].some((b) => b.textContent.trim() === 'Copy link')),
    { what: 'the deck published', timeoutMs: 30000 });
  const [deck] = await query('select name, public_slug, public_id, public_list from public.decks where user_id = $1 and is_public', [userId]);
  assert.equal(deck.name, 'Mono Red Aggro');
  assert.equal(deck.public_slug, 'mono-red-aggro');
  assert.match(deck.public_id, /^[a-z0-9]{10}$/);
  const red = arena.decks.red;
  const counts = (ids) => Object.entries(ids.reduce((m, id) => ({ ...m, [id]: (m[id] || 0) + 1 }), {}));
  assert.ok(deck.public_list.startsWith('Deck\n'), deck.public_list);
  for (const [id, n] of [...counts(red.deckCards), ...counts(red.sideboardCards)]) {
    assert.ok(deck.public_list.includes(`${n} ${cardName(id)}`), `${n} ${cardName(id)} in the public list`);
  }
  // Clicked through the driver: the page writes the clipboard only on a real click.
  const copy = await waitFor(async () => {
    const buttons = await run.session.findAll('.cloud-publish button');
    for (const b of buttons) if ((await b.text()).trim() === 'Copy link') return b;
    return null;
  }, { what: 'Copy link', timeoutMs: 20000 });
  await copy.click();
  await waitFor(() => road.clipboard('clipboard') === sitePage('/u/ayla-road/mono-red-aggro'), { what: 'the deck link on the clipboard', timeoutMs: 20000 })
    .catch((e) => { e.message += ` ${JSON.stringify(road.clipboard('clipboard'))}`; throw e; });
});

test('30 shared games of the field, 18 won, show on Matchups with their interval', async () => {
  // Other players' Mono Red Aggro against Golgari Midrange; the evening's main deck is Mono Red Aggro.
  const field = await makeUser('field@example.test', 'Field Player');
  await shareGames(field, 'standard-mono-red-aggro', 'standard-golgari-midrange', [...Array(18).fill('win'), ...Array(12).fill('loss')]);
  await query('select public.rebuild_matchup_rollup()');
  await openNav(run.session, 'matchups');
  const row = await textOf(run.session, '.matchup-row[data-slug="standard-golgari-midrange"]', 'field', 'the field\'s row on Matchups');
  assert.match(row, /not played · field 60% \(±17\)/);
  await onPage(run.session, () => document.querySelector('.matchup-row[data-slug="standard-golgari-midrange"]').click());
  await textOf(run.session, '.matchups-page', '60% (±17) · 30 games', 'the field\'s numbers in the row\'s detail');
});

test('sharing off leaves the account no rows and another user\'s rows as they were', async () => {
  const userId = storedSession().session.user.id;
  const other = crypto.randomUUID();
  await db.query('reset role');
  await db.query("insert into auth.users (id, email) values ($1, 'other@example.test')", [other]);
  await db.query('set role service_role');
  await query("update public.profiles set cloud_enabled = true where id = $1", [other]);
  await query(`insert into public.match_backup (user_id, match_id, started_at, ended_at, best_of, result)
               values ($1, encode(sha256(convert_to($2 || ':x', 'UTF8')), 'hex'), now(), now(), 1, 'win')`, [other, other]);
  await openSettings(run.session);
  await setSwitch(run.session, 'Share my matches, get community matchup data', false);
  await waitFor(async () => (await query('select count(*)::int as n from public.match_backup where user_id = $1', [userId]))[0].n === 0,
    { what: 'the backup gone', timeoutMs: 20000 });
  for (const table of ['shared_matches', 'decks', 'match_backup']) {
    assert.equal((await query(`select count(*)::int as n from public.${table} where user_id = $1`, [userId]))[0].n, 0, `no ${table} left`);
  }
  assert.equal((await query('select count(*)::int as n from public.match_backup where user_id = $1', [other]))[0].n, 1, 'the other user\'s backup stays');
  // With sharing off the matches are this PC's alone again, and My Stats says so.
  await openPage(run.session, 'My Stats');
  await textOf(run.session, '.stats-footer', 'stored only on this PC', "My Stats' footer with sharing off");
  assert.doesNotMatch(await bodyText(run.session), /backed up to your account/);
  await openSettings(run.session);
});

// The outcome of this start's health step, as Settings' health row carries it (null before the step).
const healthStep = (session) => onPage(session, () => document.querySelector('.cloud-health')?.getAttribute('data-report') ?? null);

test('the health report stores one row a day, from Linux', async () => {
  await setSwitch(run.session, 'Help spot broken tracking', true);
  // The start's own step may run just after the switch and mark itself skipped, so the stored row is
  // what tells the report arrived.
  await waitFor(async () => (await query('select count(*)::int as n from public.health_pings'))[0].n > 0, { what: 'the health report stored', timeoutMs: 20000 });
  assert.deepEqual(await query('select os, log_found from public.health_pings'), [{ os: 'linux', log_found: true }]);
  assert.equal(healthPosts(), 1);
  const [{ received_at: first }] = await query('select received_at from public.health_pings');
  await run.quit();
  run = await road.launch();
  await openSettings(run.session);
  // The start's own step runs a few seconds after the page is ready; it finds today's report sent.
  await waitFor(async () => (await healthStep(run.session)) !== null, { what: 'the health step of the second start', timeoutMs: 60000 });
  assert.equal(await healthStep(run.session), 'skipped', 'a second start the same day sends nothing');
  assert.equal(healthPosts(), 1);
  assert.deepEqual(await query('select received_at from public.health_pings'), [{ received_at: first }]);
});

test('signing out offline holds across a restart', async () => {
  await openSettings(run.session);
  road.setOnline(false);
  await clickButton(run.session, 'Sign out');
  await waitFor(async () => (await bodyText(run.session)).includes('Sign in with Google'), { what: 'signed out', timeoutMs: 20000 });
  assert.equal(storedSession().session, null, 'auth.json lost the session');
  await run.quit();
  road.setOnline(true);
  run = await road.launch();
  await openSettings(run.session);
  // Nothing holds a session for the start to find: not auth.json, not the page's local storage.
  assert.equal(storedSession().session, null);
  assert.ok(!/auth-token/.test(await onPage(run.session, () => JSON.stringify(Object.keys(window.localStorage)))), 'no session in local storage');
  assert.ok((await bodyText(run.session)).includes('Sign in with Google'), 'still signed out after the restart');
});
