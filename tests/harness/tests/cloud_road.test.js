'use strict';
// The cloud account in the real program, against the real backend: PostgreSQL outside the road (made
// by cloud_road.sh), the gateway inside on the backend host's address with the road's certificate, and
// a stand-in sign-in provider. Signing in with Google goes through the browser hand-off and comes back
// as an "mlg://auth" link; the session lives in "auth.json" alone and outlasts a restart; a forged token
// link changes nothing; sharing backs up the tracked matches without opponents, a second machine on the
// same account gets them back, and sharing off empties the account but nobody else's; the health report
// stores one row a day; signing out offline holds across a restart.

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

function storedSession(home = road.dir()) {
  const file = path.join(dataDir(home), 'auth.json');
  if (!fs.existsSync(file)) return { file, session: null };
  const entries = JSON.parse(fs.readFileSync(file, 'utf8'));
  const text = Object.entries(entries).find(([k]) => /^sb-.*-auth-token$/.test(k))?.[1];
  return { file, session: typeof text === 'string' ? JSON.parse(text) : null };
}

before(async () => {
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
  await new Promise((r) => setTimeout(r, 3000));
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
    await waitFor(async () => /more were restored from your account/.test(await bodyText(run.session)), { what: 'the restored matches on My Stats', timeoutMs: 30000 });
    assert.match(await bodyText(run.session), new RegExp(`${evening.length} more were restored`));
    await run.quit();
  } finally {
    Object.assign(process.env, saved);
  }
  run = await road.launch();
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
});

test('the health report stores one row a day, from Linux', async () => {
  await setSwitch(run.session, 'Help spot broken tracking', true);
  await waitFor(async () => (await query('select count(*)::int as n from public.health_pings'))[0].n === 1, { what: 'the health report', timeoutMs: 20000 });
  assert.deepEqual(await query('select os, log_found from public.health_pings'), [{ os: 'linux', log_found: true }]);
  await run.quit();
  run = await road.launch();
  await new Promise((r) => setTimeout(r, 10_000));
  assert.equal((await query('select count(*)::int as n from public.health_pings'))[0].n, 1, 'a second start the same day sends nothing');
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
  await new Promise((r) => setTimeout(r, 2000));
  assert.ok((await bodyText(run.session)).includes('Sign in with Google'), 'still signed out after the restart');
});
