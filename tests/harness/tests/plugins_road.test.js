'use strict';
// The desktop plugins as the main window's page uses them, against the real program on the road: launch
// at login, the session store kept across launches, the program's HTTP client with its allow-list, and
// update feeds that must change nothing.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const csp = require('../lib/csp');

const site = road.host('MLG_SITE_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
const backend = road.host('MLG_BACKEND_HOST');
const cardApi = road.host('MLG_CARD_API_HOST');
let doubles;
let run;
// Request ids far above the ones the page's own fetches take from 1 up: an id still in flight for the
// page (a feed request on a busy machine) would refuse the test's request as "already running".
const kTestRequestId = 900_001;

// Runs one plugin operation from the page: { value } or { error } (the program's error text).
function plugin(session, name, op, args = {}) {
  return session.evaluate('return await window.__MLG__.plugin(arguments[0], arguments[1], arguments[2]);',
    name, op, args);
}

// Like `plugin`, for operations that must succeed.
async function pluginValue(session, name, op, args) {
  const answer = await plugin(session, name, op, args);
  assert.equal(answer.error, undefined, `${name}.${op}: ${answer.error}`);
  return answer.value;
}

// The argument vector of a desktop entry's Exec value, read as the desktop reads it: the key file's
// escapes, then quoting, then field codes ("%%" is "%", other codes dropped).
function execArguments(value) {
  const unescaped = value.replace(/\\([sntr\\])/g, (_, c) => ({ s: ' ', n: '\n', t: '\t', r: '\r', '\\': '\\' })[c]);
  const args = [];
  let current = null;
  for (let i = 0; i < unescaped.length; i++) {
    const c = unescaped[i];
    if (c === ' ') {
      if (current !== null) args.push(current);
      current = null;
    } else if (c === '"') {
      current = current || '';
      for (i++; i < unescaped.length && unescaped[i] !== '"'; i++) {
        if (unescaped[i] === '\\' && '"`$\\'.includes(unescaped[i + 1])) i++;
        current += unescaped[i];
      }
    } else {
      current = current || '';
      current += c;
    }
  }
  if (current !== null) args.push(current);
  return args.flatMap((a) => (/^%[a-zA-Z]$/.test(a) ? [] : [a.replace(/%%/g, '%')]));
}

// The keys of a desktop entry's main group.
function entryKeys(text) {
  const keys = {};
  let inMain = false;
  for (const line of text.split('\n')) {
    if (/^\[.*\]$/.test(line)) inMain = line === '[Desktop Entry]';
    const m = /^([A-Za-z0-9-]+)\s*=\s*(.*)$/.exec(line);
    if (inMain && m) keys[m[1]] = m[2];
  }
  return keys;
}

function sha256(file) { return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex'); }

// The user's usual umask, which the program is started with, and a mode of their own for their list of
// default applications, which registering the program's link handler must keep.
process.umask(0o022);
const mimeapps = road.file('config', 'mimeapps.list');
const kUsersListMode = 0o640;

const modeOf = (file) => (fs.statSync(file).mode & 0o777).toString(8);

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/plugins_road.js')] });
  fs.chmodSync(mimeapps, kUsersListMode);
  run = await road.launch();
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

test('launch at login goes on with an entry starting this program hidden, reads true, and goes off', async () => {
  const { session } = run;
  const identifier = await pluginValue(session, 'app', 'identifier');
  const entry = path.join(process.env.XDG_CONFIG_HOME, 'autostart', `${identifier}.desktop`);
  assert.equal(await pluginValue(session, 'autostart', 'is_enabled'), false);
  assert.equal(fs.existsSync(entry), false);

  assert.equal(await pluginValue(session, 'autostart', 'enable'), null);
  assert.equal(await pluginValue(session, 'autostart', 'is_enabled'), true);
  const text = fs.readFileSync(entry, 'utf8');
  const keys = entryKeys(text);
  assert.deepEqual(execArguments(keys.Exec), [fs.realpathSync(road.program()), '--hidden']);
  assert.equal(keys.Type, 'Application');
  execFileSync('desktop-file-validate', [entry]);
  // The entry is the desktop's: the mode of the user's umask, not the program's private one.
  assert.equal(modeOf(entry), '644');

  // An entry the desktop has been told to skip is not "enabled", though the file is there.
  for (const [key, value] of [['Hidden', 'true'], ['X-GNOME-Autostart-enabled', 'false']]) {
    const others = text.split('\n').filter((line) => !line.startsWith(`${key}=`)).join('\n');
    fs.writeFileSync(entry, others.replace('[Desktop Entry]\n', `[Desktop Entry]\n${key}=${value}\n`));
    assert.equal(await pluginValue(session, 'autostart', 'is_enabled'), false, `${key}=${value}`);
  }
  fs.writeFileSync(entry, text);
  assert.equal(await pluginValue(session, 'autostart', 'is_enabled'), true);

  assert.equal(await pluginValue(session, 'autostart', 'disable'), null);
  assert.equal(await pluginValue(session, 'autostart', 'is_enabled'), false);
  assert.equal(fs.existsSync(entry), false);
});

test('the link handler is registered with the user\'s modes: the user\'s mimeapps.list keeps its own, the entry is 0644', async () => {
  const identifier = await pluginValue(run.session, 'app', 'identifier');
  const handler = road.file('data', 'applications', `${identifier}.url-handler.desktop`);
  assert.match(fs.readFileSync(mimeapps, 'utf8'), new RegExp(`^x-scheme-handler/mlg=${identifier.replace(/\./g, '\\.')}\\.url-handler\\.desktop;`, 'm'));
  assert.match(fs.readFileSync(mimeapps, 'utf8'), /^x-scheme-handler\/https=road-browser\.desktop$/m, 'the user\'s other defaults stay');
  assert.equal(modeOf(mimeapps), kUsersListMode.toString(8));
  assert.equal(modeOf(handler), '644');
});

test('a fetch through the program\'s client reaches the card-data host with the caller\'s User-Agent exactly', async () => {
  const { session } = run;
  const userAgent = 'Marrowlight-Road/3.9 (+https://example.org/road; a "quoted" part)';
  const url = `https://${cardApi}/cards/named?exact=Llanowar%20Elves`;
  const answer = await pluginValue(session, 'http', 'fetch', {
    rid: kTestRequestId, method: 'GET', url, headers: [['User-Agent', userAgent], ['Accept', 'application/json']],
    body: null, cache: 'no-store',
  });
  assert.equal(answer.status, 200);
  assert.equal(answer.url, url);
  assert.deepEqual(JSON.parse(Buffer.from(answer.body, 'base64').toString('utf8')),
    { object: 'card', name: 'Llanowar Elves', userAgent });
  const logged = road.requests({ host: cardApi, path: '/cards/named' });
  assert.equal(logged.length, 1);
  assert.equal(logged[0].userAgent, userAgent);
  assert.equal(logged[0].headers.accept, 'application/json');
});

test('a redirect to the hosted backend is refused unsent, while the page\'s own fetch reaches the backend', async () => {
  const { session } = run;
  const refused = await plugin(session, 'http', 'fetch', {
    rid: kTestRequestId + 1, method: 'GET', url: `https://${cardApi}/cards/moved`, headers: [], body: null, cache: 'default',
  });
  assert.ok(refused.error, `the hop to ${backend} was followed: ${JSON.stringify(refused.value)}`);
  assert.ok(refused.error.includes(`https://${backend}/rest/v1/hop`), refused.error);
  assert.equal(road.requests({ host: cardApi, path: '/cards/moved' }).length, 1, 'the first hop was sent');
  assert.deepEqual(road.requests({ host: backend, path: '/rest/v1/hop' }), [], 'the refused host got nothing');

  const own = `https://${backend}/rest/v1/own?select=id`;
  const page = await session.execute('return location.origin');
  const policy = (await session.evaluate('return (await fetch(location.href)).headers.get("content-security-policy");')).value;
  assert.ok(csp.allows(policy, 'connect-src', own, page), `connect-src lists ${backend}: ${policy}`);
  const fetched = await session.evaluate('const r = await fetch(arguments[0]); return { status: r.status, body: await r.json() };', own);
  assert.equal(fetched.error, undefined, fetched.error);
  assert.deepEqual(fetched.value, { status: 200, body: [{ id: 7, name: 'own fetch' }] });
  const reached = road.requests({ host: backend, path: '/rest/v1/own' });
  assert.equal(reached.length, 1);
  assert.equal(reached[0].origin, page);
});

test('every reading window operation the bridge offers answers in the main window', async () => {
  const answer = await run.session.evaluate(`
    const refused = [];
    const reads = Object.keys(window.__MLG__.window).filter((name) =>
      /^(scaleFactor|outer|is|current|primary|composited)/.test(name));
    for (const name of reads) {
      try { await window.__MLG__.window[name](); } catch (e) { refused.push(name + ': ' + e); }
    }
    return { reads, refused };`);
  assert.equal(answer.error, undefined, answer.error);
  assert.ok(answer.value.reads.includes('composited'), answer.value.reads.join(', '));
  assert.deepEqual(answer.value.refused, []);
});

// A feed offering `version`, its artifact signed by a key of this test (not the program's).
function signedFeed(keys, version) {
  const artifactPath = `/updater/marrowlight-${version}`;
  const artifact = path.join(keys, `artifact-${version}`);
  fs.writeFileSync(artifact, `#!/bin/sh\necho road build ${version}\n`);
  execFileSync('minisign', ['-S', '-s', path.join(keys, 'road.key'), '-m', artifact, '-x', `${artifact}.minisig`,
    '-t', `version:${version} target:linux-x86_64`], { stdio: 'ignore' });
  const feed = {
    version,
    notes: `Road build ${version}`,
    published: '2026-12-01T00:00:00Z',
    targets: { 'linux-x86_64': { url: `https://${site}${artifactPath}`,
      minisig: fs.readFileSync(`${artifact}.minisig`).toString('base64') } },
  };
  return { feed, artifactPath, artifact: fs.readFileSync(artifact) };
}

// Serves `feed` at the update path of the site and of its mirror, and the artifact beside it.
function serveFeed({ feed, artifactPath, artifact }) {
  const routes = { '/updater/latest.json': { json: feed }, [artifactPath]: { body: artifact, type: 'application/octet-stream' } };
  doubles.addRoutes({ $MLG_SITE_HOST: routes, $MLG_SITE_MIRROR_HOST: routes });
}

test('an update signed by another key and an older update change nothing', async () => {
  const { session } = run;
  const executable = fs.realpathSync(road.program());
  const folder = path.dirname(executable);
  const hashBefore = sha256(executable);
  const modeBefore = fs.statSync(executable).mode;
  const filesBefore = fs.readdirSync(folder).sort();
  const keys = fs.mkdtempSync(path.join(road.dir(), 'update-keys-'));
  execFileSync('minisign', ['-G', '-W', '-p', path.join(keys, 'road.pub'), '-s', path.join(keys, 'road.key')],
    { stdio: 'ignore' });

  const foreign = signedFeed(keys, '99.0.0');
  serveFeed(foreign);
  const refused = await plugin(session, 'updater', 'check');
  assert.ok(refused.error, `a feed signed by another key was offered: ${JSON.stringify(refused.value)}`);
  assert.match(refused.error, /signature/);
  assert.ok(road.requests({ host: site, path: '/updater/latest.json' }).length >= 1, 'the site feed was read');
  assert.ok(road.requests({ host: mirror, path: '/updater/latest.json' }).length >= 1, 'so was the mirror\'s, after');
  const install = await plugin(session, 'updater', 'download_and_install');
  assert.ok(install.error, 'nothing to install after a refused check');
  assert.deepEqual(road.requests({ path: foreign.artifactPath }), [], 'the refused artifact was never fetched');

  const older = signedFeed(keys, '0.1.0');
  serveFeed(older);
  const feedsBefore = road.requests({ path: '/updater/latest.json' }).length;
  assert.equal(await pluginValue(session, 'updater', 'check'), null, 'an older version is no update');
  assert.ok(road.requests({ path: '/updater/latest.json' }).length > feedsBefore, 'the older feed was read');
  assert.ok((await plugin(session, 'updater', 'download_and_install')).error, 'nothing to install after "no update"');
  assert.deepEqual(road.requests({ path: older.artifactPath }), []);

  assert.equal(sha256(executable), hashBefore, 'the executable is byte-identical');
  assert.equal(fs.statSync(executable).mode, modeBefore);
  assert.deepEqual(fs.readdirSync(folder).sort(), filesBefore, 'no file was left beside the executable');
});

// Last: it ends the first launch.
test('the session file is written 0600 in a private folder and read back by the next launch, as is a pending change', async () => {
  const { session } = run;
  const identifier = await pluginValue(session, 'app', 'identifier');
  const stored = { access_token: 'road-access', refresh_token: 'road-refresh', expires_at: 1798761600 };
  await pluginValue(session, 'store', 'load', { name: 'auth.json' });
  assert.deepEqual(await pluginValue(session, 'store', 'get', { name: 'auth.json', key: 'session' }), { exists: false, value: null });
  await pluginValue(session, 'store', 'set', { name: 'auth.json', key: 'session', value: stored });
  await pluginValue(session, 'store', 'save', { name: 'auth.json' });

  const folder = path.join(process.env.XDG_DATA_HOME, identifier);
  const file = path.join(folder, 'auth.json');
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  assert.equal(fs.statSync(folder).mode & 0o777, 0o700);
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')).session, stored);

  // A change waiting for its debounced save is written when the program ends.
  await pluginValue(session, 'store', 'load', { name: 'road-prefs.json', autoSave: 600000 });
  await pluginValue(session, 'store', 'set', { name: 'road-prefs.json', key: 'deck', value: 'Mono Green' });

  await run.quit();
  run = await road.launch();
  await pluginValue(run.session, 'store', 'load', { name: 'auth.json' });
  assert.deepEqual(await pluginValue(run.session, 'store', 'get', { name: 'auth.json', key: 'session' }),
    { exists: true, value: stored });
  await pluginValue(run.session, 'store', 'load', { name: 'road-prefs.json' });
  assert.deepEqual(await pluginValue(run.session, 'store', 'entries', { name: 'road-prefs.json' }), [['deck', 'Mono Green']]);
  assert.equal(fs.statSync(file).mode & 0o777, 0o600, 'still 0600 after the program saved at exit');
});
