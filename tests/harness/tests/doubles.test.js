'use strict';
// The road itself and its doubles, seen from libcurl (curl) as the program's HTTP client sees them:
// product hosts resolve to loopback, the system bundle trusts the run's CA, each mode answers as named,
// and every request lands in the log with what tests assert on.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const dns = require('node:dns/promises');
const fs = require('node:fs');

const road = require('../lib/road');
const { waitFor, withBound } = require('../lib/webdriver');

const site = road.host('MLG_SITE_HOST');
const backend = road.host('MLG_BACKEND_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');
const extra = road.hosts().extra[0];
let doubles;

// curl with the system's trust only (no -k): answers { code, status, headers, body, error }; the
// promise's `child` is the curl process.
function curl(url, args = []) {
  let child;
  const answer = new Promise((resolve) => {
    child = execFile('curl', ['-sS', '-D', '-', '--max-time', '10', '-A', 'road-check/1', ...args, url],
      { encoding: 'buffer' }, (error, stdout, stderr) => {
        const text = stdout.toString('latin1');
        const split = text.lastIndexOf('\r\n\r\n');
        const head = split >= 0 ? text.slice(0, split) : '';
        const status = /HTTP\/[\d.]+ (\d+)/.exec(head.split('\r\n\r\n').pop() || '');
        resolve({
          code: error ? error.code : 0,
          status: status ? Number(status[1]) : null,
          head,
          body: split >= 0 ? stdout.subarray(Buffer.byteLength(text.slice(0, split + 4), 'latin1')) : Buffer.alloc(0),
          error: stderr.toString(),
        });
      });
  });
  answer.child = child;
  return answer;
}

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/road_check.js')] });
});
after(async () => { if (doubles) await doubles.close(); });

test('product hosts resolve to loopback, a host that is down to an idle address', async () => {
  for (const name of [site, backend]) assert.deepEqual(await dns.lookup(name, { all: true }), [{ address: '127.0.0.1', family: 4 }]);
  const down = await dns.lookup(mirror);
  assert.notEqual(down.address, '127.0.0.1');
  const refused = await curl(`https://${mirror}/version.json`);
  assert.notEqual(refused.code, 0, 'nothing listens on the idle address');
  assert.equal(road.requests({ host: mirror }).length, 0);
});

test('libcurl trusts the run CA through the system bundle and checks the name', async () => {
  const ok = await curl(`https://${backend}/rest/v1/x?select=id,name`);
  assert.equal(ok.code, 0, ok.error);
  assert.equal(ok.status, 200);
  assert.deepEqual(JSON.parse(ok.body.toString()), [{ id: 1, name: 'road' }]);
  // The certificate names the road's hosts only: another name fails verification, not the connection.
  const unnamed = await curl('https://other.invalid/', ['--resolve', 'other.invalid:443:127.0.0.1']);
  assert.notEqual(unnamed.code, 0, 'a name the certificate does not hold is refused');
});

test('the log records host, method, path, query, User-Agent, headers and body', async () => {
  const answer = await curl(`https://${backend}/rest/v1/rpc/echo?x=1&y=two`,
    ['-X', 'POST', '-H', 'content-type: application/json', '-H', 'apikey: road-key', '--data', '{"a":1}']);
  assert.equal(answer.status, 200);
  assert.deepEqual(JSON.parse(answer.body.toString()), { received: '{"a":1}', query: { x: '1', y: 'two' } });
  const [entry] = road.requests({ host: backend, path: '/rest/v1/rpc/echo' });
  assert.equal(entry.method, 'POST');
  assert.equal(entry.search, '?x=1&y=two');
  assert.deepEqual(entry.query, { x: '1', y: 'two' });
  assert.equal(entry.userAgent, 'road-check/1');
  assert.equal(entry.headers.apikey, 'road-key');
  assert.equal(entry.sni, backend);
  assert.equal(entry.body, '{"a":1}');
  assert.equal(entry.route, 'POST /rest/v1/rpc/echo');
});

test('each mode answers as named, per host and path, and switches back to ok', async () => {
  const url = `https://${backend}/rest/v1/x`;
  const cases = [
    { mode: '404', status: 404 },
    { mode: '429', status: 429, header: /retry-after: 1/i },
    { mode: '503', status: 503 },
    { mode: 'html', status: 200, header: /content-type: text\/html/i, body: /<html/ },
    { mode: 'empty', status: 200, body: /^$/ },
    { mode: { mode: 'redirect', location: `https://${site}/road-check.html` }, status: 302,
      header: new RegExp(`location: https://${site.replace(/\./g, '\\.')}/road-check\\.html`, 'i') },
  ];
  for (const c of cases) {
    doubles.setMode(backend, '/rest/v1/x', c.mode);
    const answer = await curl(url);
    const name = typeof c.mode === 'string' ? c.mode : c.mode.mode;
    assert.equal(answer.status, c.status, `mode ${name}`);
    if (c.header) assert.match(answer.head, c.header, `mode ${name}`);
    if (c.body) assert.match(answer.body.toString(), c.body, `mode ${name}`);
    assert.equal(road.requests({ path: '/rest/v1/x' }).pop().mode, name);
  }
  // A mode set for one host leaves the others alone; "*" covers every path of a host.
  doubles.setMode(backend, '*', '503');
  assert.equal((await curl(`https://${backend}/storage/a.bin`)).status, 503);
  assert.equal((await curl(`https://${site}/road-check.html`)).status, 200);
  doubles.setMode(backend, '*', 'ok');
  doubles.setMode(backend, '/rest/v1/x', 'ok');
  const back = await curl(url);
  assert.equal(back.status, 200);
  assert.equal(JSON.parse(back.body.toString())[0].name, 'road');
  // Binary bodies arrive byte for byte; unknown paths are 404 and still logged.
  assert.deepEqual([...(await curl(`https://${backend}/storage/b.bin`)).body], [0, 1, 2, 255]);
  assert.equal((await curl(`https://${backend}/nowhere`)).status, 404);
  assert.equal(road.requests({ path: '/nowhere' })[0].route, null);
});

test('truncated bodies, hanging and reset connections fail the client', async () => {
  doubles.setMode(backend, '/rest/v1/x', 'truncated');
  const truncated = await curl(`https://${backend}/rest/v1/x`);
  assert.equal(truncated.status, 200);
  assert.notEqual(truncated.code, 0, 'curl reports the short body');
  doubles.setMode(backend, '/rest/v1/x', 'reset');
  assert.notEqual((await curl(`https://${backend}/rest/v1/x`)).code, 0);
  doubles.setMode(backend, '/rest/v1/slow', 'hang');
  // Once the request has reached the doubles (a loaded machine takes its time over the handshake), it
  // gets no answer: not within two seconds, nor by the time curl is stopped.
  const hanging = curl(`https://${backend}/rest/v1/slow`, ['--max-time', '120']);
  await waitFor(() => road.requests({ path: '/rest/v1/slow' }).length === 1, { what: 'the hanging request logged', timeoutMs: 60000 });
  assert.equal((await withBound(hanging, 2000)).settled, false, 'no answer to the hanging request');
  hanging.child.kill();
  const hung = await hanging;
  assert.equal(hung.status, null, 'no answer at all');
  assert.equal(road.requests({ path: '/rest/v1/slow' }).length, 1, 'the hanging request was logged once');
  doubles.clearModes();
});

test('a route table added while running serves at once; extra hosts are on the road', async () => {
  const file = road.file('extra-routes.json');
  fs.writeFileSync(file, JSON.stringify({ [`$MLG_SITE_HOST`]: { '/added.json': { json: { added: true } } } }));
  doubles.addRoutes(file);
  assert.deepEqual(JSON.parse((await curl(`https://${site}/added.json`)).body.toString()), { added: true });
  if (extra) {
    const pong = await curl(`https://${extra}/ping`);
    assert.equal(pong.status, 200);
    assert.equal(pong.body.toString(), 'pong');
    assert.match(pong.head, /access-control-allow-origin: \*/i);
  }
});

test('CORS: preflights on page-fetch hosts are answered, other hosts send no CORS headers', async () => {
  const preflight = await curl(`https://${backend}/rest/v1/x`, ['-X', 'OPTIONS', '-H', 'Origin: mlg-app://localhost',
    '-H', 'Access-Control-Request-Method: GET', '-H', 'Access-Control-Request-Headers: apikey, authorization']);
  assert.equal(preflight.status, 204);
  assert.match(preflight.head, /access-control-allow-origin: \*/i);
  assert.match(preflight.head, /access-control-allow-headers: apikey, authorization/i);
  const plain = await curl(`https://${site}/road-check.html`, ['-H', 'Origin: mlg-app://localhost']);
  assert.doesNotMatch(plain.head, /access-control-allow-origin/i);
});

test('run as a program, the doubles take mode switches and route tables over their control port', async () => {
  const { spawn } = require('node:child_process');
  const http = require('node:http');
  const log = road.file('program-requests.jsonl');
  const child = spawn(process.execPath, [require.resolve('../doubles/doubles.js'), '--port', '8443',
    '--control-port', '0', '--log', log, '--routes', require.resolve('../routes/road_check.js')],
  { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const ports = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (c) => { out += c; if (out.includes('\n')) resolve(JSON.parse(out)); });
      child.on('exit', (code) => reject(new Error(`doubles ended with ${code}`)));
    });
    assert.equal(ports.port, 8443);
    const control = (method, pathname, body) => new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port: ports.control, method, path: pathname }, (res) => {
        let text = '';
        res.on('data', (c) => { text += c; });
        res.on('end', () => resolve({ status: res.statusCode, text }));
      });
      req.on('error', reject);
      req.end(body === undefined || typeof body === 'string' ? body : JSON.stringify(body));
    });
    const url = `https://${backend}:8443/rest/v1/x`;
    assert.equal((await curl(url)).status, 200);
    assert.equal((await control('POST', '/mode', { host: '$MLG_BACKEND_HOST', path: '/rest/v1/x', mode: '429' })).status, 204);
    assert.equal((await curl(url)).status, 429);
    await control('POST', '/reset');
    assert.equal((await curl(url)).status, 200);
    const logged = JSON.parse((await control('GET', '/requests')).text);
    assert.deepEqual(logged.map((e) => [e.host, e.mode]), [[backend, 'ok'], [backend, '429'], [backend, 'ok']]);
    assert.equal((await control('POST', '/mode', '{broken')).status, 400, 'not JSON');
    assert.equal((await control('POST', '/mode', { mode: '503' })).status, 400, 'no host or path');
    assert.equal((await curl(url)).status, 200, 'a refused switch changes nothing');
  } finally {
    child.kill('SIGTERM');
  }
});

test('off the road the doubles serve plain HTTP on an ephemeral port, hosts from the caller', async () => {
  const http = require('node:http');
  const plain = await require('../doubles/doubles').startDoubles({
    plain: true, port: 0, log: road.file('plain-requests.jsonl'),
    road: { hosts: { MLG_SITE_HOST: 'site.test' }, extra: [], down: [] },
    routes: [{ $MLG_SITE_HOST: { '/version.json': { json: { version: '1.2.3' } } } }],
  });
  try {
    assert.notEqual(plain.port, 443);
    const get = (host) => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port: plain.port, path: '/version.json', headers: { host: `${host}:${plain.port}` } }, (res) => {
        let text = '';
        res.on('data', (c) => { text += c; });
        res.on('end', () => resolve({ status: res.statusCode, text }));
      }).on('error', reject);
    });
    assert.deepEqual(await get('site.test'), { status: 200, text: '{"version":"1.2.3"}' });
    assert.equal((await get('other.test')).status, 404);
    assert.deepEqual(plain.requests().map((e) => e.host), ['site.test', 'other.test']);
  } finally {
    await plain.close();
  }
});
