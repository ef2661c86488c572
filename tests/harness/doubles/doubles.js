'use strict';
// The outside services, played on loopback: one TLS server on 127.0.0.1:443 answering every host name
// of the road with one certificate, a route table per host, a mode per path, and a request log as JSON
// lines. Only Node's own modules.
//
// As a module:   const { startDoubles } = require('./doubles');
//                const doubles = await startDoubles({ routes: [table, 'path/to/routes.js'] });
//                Off the road (unit tests of services): { plain: true, port: 0, road: { hosts: {...} } }
//                serves plain HTTP on an ephemeral port; requests name the host in their Host header.
// As a program:  node doubles.js [--routes FILE]... [--log FILE] [--port N] [--control-port N]
//                (prints one line of JSON with the ports once it listens)
//
// Route tables: see ../README.md ("Routes and modes").

const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const os = require('node:os');
const path = require('node:path');

const kDefaultHost = '*';
const kBodyLogLimit = 64 * 1024;
const kHtmlPage = '<!doctype html><html><head><title>Service unavailable</title></head>' +
  '<body><h1>We will be back soon</h1></body></html>\n';


function roadFile(name) {
  const dir = process.env.MLG_ROAD_DIR;
  return dir ? path.join(dir, name) : null;
}

// Loads one route table: an object, a module path (JS or JSON), or a function of the road description
// answering a table.
function loadTable(source, road) {
  let table = source;
  if (typeof source === 'string') {
    const file = path.resolve(source);
    table = file.endsWith('.json') ? JSON.parse(fs.readFileSync(file, 'utf8')) : require(file);
  }
  if (typeof table === 'function') table = table(road);
  if (table === null || typeof table !== 'object') throw new Error('a route table must be an object');
  return table;
}

function roadDescription() {
  const file = roadFile('road.json');
  if (!file || !fs.existsSync(file)) return { hosts: {}, extra: [], down: [] };
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

// Host keys may name a build setting ("$MLG_BACKEND_HOST") instead of the host itself.
function hostKey(key, road) {
  if (key.startsWith('$')) {
    const host = road.hosts[key.slice(1)];
    if (!host) throw new Error(`no host for setting ${key.slice(1)} on this road`);
    return host.toLowerCase();
  }
  return key.toLowerCase();
}

// A host entry is either { path: route } or { cors, routes: { path: route } }.
function mergeTables(tables, road) {
  const hosts = new Map();
  for (const table of tables) {
    for (const [key, entry] of Object.entries(table)) {
      const host = hostKey(key, road);
      const routes = entry && typeof entry.routes === 'object' ? entry.routes : entry;
      const current = hosts.get(host) || { cors: false, routes: new Map() };
      if (entry && entry.cors !== undefined && entry.routes) current.cors = entry.cors;
      for (const [route, response] of Object.entries(routes)) current.routes.set(route, response);
      hosts.set(host, current);
    }
  }
  return hosts;
}

// "GET /path", "/path", "/prefix/*": the most specific match wins (method and exact path first).
function findRoute(hostEntry, method, pathname) {
  if (!hostEntry) return null;
  const candidates = [`${method} ${pathname}`, pathname];
  for (const key of candidates) {
    if (hostEntry.routes.has(key)) return { key, response: hostEntry.routes.get(key) };
  }
  let best = null;
  for (const [key, response] of hostEntry.routes) {
    const space = key.indexOf(' ');
    const keyMethod = space > 0 && !key.startsWith('/') ? key.slice(0, space) : null;
    const keyPath = keyMethod ? key.slice(space + 1) : key;
    if (keyMethod && keyMethod !== method) continue;
    if (!keyPath.endsWith('*')) continue;
    const prefix = keyPath.slice(0, -1);
    if (!pathname.startsWith(prefix)) continue;
    const score = prefix.length * 2 + (keyMethod ? 1 : 0);
    if (!best || score > best.score) best = { key, response, score };
  }
  return best ? { key: best.key, response: best.response } : null;
}

function corsHeaders(cors, req) {
  if (!cors) return {};
  const origin = typeof cors === 'string' && cors !== '*' ? cors : '*';
  const headers = {
    'access-control-allow-origin': origin,
    'access-control-expose-headers': '*',
  };
  if (req.method === 'OPTIONS') {
    headers['access-control-allow-methods'] = 'GET, POST, PUT, PATCH, DELETE, OPTIONS';
    headers['access-control-allow-headers'] = req.headers['access-control-request-headers'] || '*';
    headers['access-control-max-age'] = '600';
  }
  return headers;
}

function bodyOf(response) {
  if (response.json !== undefined) {
    return { body: Buffer.from(JSON.stringify(response.json)), type: 'application/json' };
  }
  if (response.file !== undefined) return { body: fs.readFileSync(response.file), type: response.type };
  if (response.body === undefined) return { body: Buffer.alloc(0), type: response.type };
  return { body: Buffer.isBuffer(response.body) ? response.body : Buffer.from(String(response.body)), type: response.type };
}

class Doubles {
  constructor(options = {}) {
    this.road = options.road || roadDescription();
    this.tables = [];
    for (const source of options.routes || []) this.tables.push(loadTable(source, this.road));
    this.hosts = mergeTables(this.tables, this.road);
    this.modes = new Map();  // "host path" -> mode
    this.logFile = options.log || roadFile('requests.jsonl') ||
      path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'road-doubles-')), 'requests.jsonl');
    this.port = options.port === undefined ? 443 : options.port;
    this.address = options.address || '127.0.0.1';
    this.hanging = new Set();
    this.sockets = new Set();
    this.sequence = 0;
    if (options.plain) {
      this.server = http.createServer();
    } else {
      const key = options.key || roadFile('tls/server.key');
      const cert = options.cert || roadFile('tls/server.pem');
      if (!options.tls && (!key || !cert)) throw new Error('TLS doubles need the road (or key and cert, or plain: true)');
      this.server = https.createServer(options.tls || { key: fs.readFileSync(key), cert: fs.readFileSync(cert) });
    }
    this.server.on('request', (req, res) => this.handle(req, res));
    this.server.on('connection', (socket) => this.track(socket));
    this.server.on('secureConnection', (socket) => this.track(socket));
    this.server.on('tlsClientError', () => {});
  }

  track(socket) {
    this.sockets.add(socket);
    socket.on('close', () => this.sockets.delete(socket));
  }

  // Starts listening; answers the port (useful with port 0).
  listen() {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.port, this.address, () => {
        this.server.off('error', reject);
        this.port = this.server.address().port;
        resolve(this.port);
      });
    });
  }

  // Adds routes while running (same forms as the constructor's `routes`).
  addRoutes(source) {
    this.tables.push(loadTable(source, this.road));
    this.hosts = mergeTables(this.tables, this.road);
  }

  // Sets the mode of `host` (a name, "$SETTING" or "*") for `pathname` ("*" for every path). `mode` is a
  // name, or { mode, location, status, ... } for the modes that take arguments.
  setMode(host, pathname, mode) {
    if (typeof host !== 'string' || typeof pathname !== 'string') throw new Error('a mode needs a host and a path');
    const key = `${host === '*' ? '*' : hostKey(host, this.road)} ${pathname}`;
    if (mode === 'ok' || mode === null) {
      this.modes.delete(key);
    } else {
      this.modes.set(key, typeof mode === 'string' ? { mode } : mode);
    }
  }

  clearModes() { this.modes.clear(); }

  modeFor(host, pathname, route) {
    for (const key of [`${host} ${pathname}`, `${host} *`, `* ${pathname}`, '* *']) {
      if (this.modes.has(key)) return this.modes.get(key);
    }
    if (route && route.response && route.response.mode) {
      return typeof route.response.mode === 'string' ? { mode: route.response.mode } : route.response.mode;
    }
    return { mode: 'ok' };
  }

  handle(req, res) {
    const chunks = [];
    let received = 0;
    req.on('data', (chunk) => {
      received += chunk.length;
      if (received <= kBodyLogLimit) chunks.push(chunk);
    });
    req.on('end', () => {
      try {
        this.answer(req, res, Buffer.concat(chunks), received);
      } catch (error) {
        if (!res.headersSent) res.writeHead(500, { 'content-type': 'text/plain' });
        res.end(`double failed: ${error && error.message}\n`);
      }
    });
  }

  answer(req, res, body, bodyLength) {
    const hostHeader = String(req.headers.host || '');
    const host = hostHeader.replace(/:\d+$/, '').toLowerCase();
    const url = new URL(req.url, `https://${host || 'unknown'}`);
    const hostEntry = this.hosts.get(host) || this.hosts.get(kDefaultHost);
    const route = findRoute(hostEntry, req.method, url.pathname);
    const mode = this.modeFor(host, url.pathname, route);
    const entry = {
      seq: ++this.sequence,
      time: new Date().toISOString(),
      host,
      sni: req.socket.servername || null,
      method: req.method,
      path: url.pathname,
      search: url.search,
      query: Object.fromEntries(url.searchParams),
      headers: req.headers,
      userAgent: req.headers['user-agent'] || null,
      origin: req.headers.origin || null,
      route: route ? route.key : null,
      mode: mode.mode,
      bodyLength,
      body: bodyLength > 0 ? body.toString('utf8') : undefined,
    };
    fs.appendFileSync(this.logFile, JSON.stringify(entry) + '\n');

    const response = route ? route.response : null;
    const cors = (response && response.cors !== undefined) ? response.cors : (hostEntry ? hostEntry.cors : false);
    const common = corsHeaders(cors, req);
    if (req.method === 'OPTIONS' && cors) {
      res.writeHead(204, common);
      res.end();
      return;
    }
    if (response && response.modes && response.modes[mode.mode]) {
      this.send(req, res, response.modes[mode.mode], common, { req, url, body, entry });
      return;
    }
    switch (mode.mode) {
      case 'ok':
        if (!response) {
          this.send(req, res, { status: 404, body: 'Not Found\n', type: 'text/plain' }, common);
        } else {
          this.send(req, res, response, common, { req, url, body, entry });
        }
        return;
      case '404':
        this.send(req, res, { status: 404, body: 'Not Found\n', type: 'text/plain' }, common);
        return;
      case '429':
        this.send(req, res, { status: 429, body: 'Too Many Requests\n', type: 'text/plain',
          headers: { 'retry-after': String(mode.retryAfter || 1) } }, common);
        return;
      case '503':
        this.send(req, res, { status: 503, body: 'Service Unavailable\n', type: 'text/plain' }, common);
        return;
      case 'html':
        this.send(req, res, { status: 200, body: kHtmlPage, type: 'text/html; charset=utf-8' }, common);
        return;
      case 'empty':
        this.send(req, res, { status: 200, body: '', type: (response && response.type) || 'application/json' }, common);
        return;
      case 'redirect':
        this.send(req, res, { status: mode.status || 302, headers: { location: mode.location }, body: '' }, common);
        return;
      case 'truncated': {
        // The whole length is announced, half the body arrives, then the connection ends.
        const full = response ? this.resolve(response, { req, url, body, entry }) : { body: Buffer.from(kHtmlPage) };
        const bytes = bodyOf(full);
        res.writeHead(200, { ...common, 'content-type': bytes.type || 'application/octet-stream',
          'content-length': String(bytes.body.length) });
        res.write(bytes.body.subarray(0, Math.floor(bytes.body.length / 2)));
        setTimeout(() => req.socket.destroy(), 50);
        return;
      }
      case 'reset':
        req.socket.destroy();
        return;
      case 'hang':
        // Never answers; the connection stays open until the client gives up or the doubles stop.
        this.hanging.add(res);
        res.on('close', () => this.hanging.delete(res));
        return;
      default:
        this.send(req, res, { status: 500, body: `unknown mode ${mode.mode}\n`, type: 'text/plain' }, common);
    }
  }

  // A route's response may be a function of the request: (request) => response.
  resolve(response, context) {
    if (typeof response !== 'function') return response;
    return response({ ...context.entry, url: context.url, rawBody: context.body, doubles: this }) || { status: 204 };
  }

  send(req, res, response, common, context) {
    const resolved = context ? this.resolve(response, context) : response;
    if (resolved.pieces) {
      this.sendPieces(req, res, resolved, common);
      return;
    }
    const { body, type } = bodyOf(resolved);
    const headers = { ...common, ...(resolved.headers || {}) };
    if (type) headers['content-type'] = type;
    headers['content-length'] = String(body.length);
    res.writeHead(resolved.status || 200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  }

  // A body in the writes a client must put together: `pieces`, `gapMs` apart (so each arrives on its
  // own), with `length` (else the pieces' sum) announced; with `stall` the connection then stays open
  // without another byte.
  sendPieces(req, res, response, common) {
    const pieces = response.pieces.map((p) => (Buffer.isBuffer(p) ? p : Buffer.from(String(p))));
    const length = response.length ?? pieces.reduce((n, p) => n + p.length, 0);
    const headers = { ...common, ...(response.headers || {}), 'content-length': String(length) };
    if (response.type) headers['content-type'] = response.type;
    res.writeHead(response.status || 200, headers);
    const gapMs = response.gapMs ?? 50;
    let next = 0;
    const write = () => {
      if (res.destroyed) return;
      if (next < pieces.length) {
        res.write(pieces[next++]);
        setTimeout(write, gapMs);
      } else if (response.stall) {
        this.hanging.add(res);
        res.on('close', () => this.hanging.delete(res));
      } else {
        res.end();
      }
    };
    if (req.method === 'HEAD') res.end();
    else write();
  }

  // Every request logged so far, oldest first, optionally only those `filter` accepts.
  requests(filter) {
    return readLog(this.logFile, filter);
  }

  close() {
    return new Promise((resolve) => {
      for (const socket of this.sockets) socket.destroy();
      this.server.close(() => resolve());
    });
  }
}

// The request log's entries (JSON lines), optionally filtered by a function or a { host, path, method }
// pattern.
function readLog(file, filter) {
  if (!fs.existsSync(file)) return [];
  const entries = fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  if (!filter) return entries;
  if (typeof filter === 'function') return entries.filter(filter);
  return entries.filter((e) => Object.entries(filter).every(([k, v]) => (v instanceof RegExp ? v.test(e[k]) : e[k] === v)));
}

// Starts the doubles (see Doubles for the options) and answers them once they listen.
async function startDoubles(options = {}) {
  const doubles = new Doubles(options);
  await doubles.listen();
  return doubles;
}

// A plain-HTTP control endpoint for a doubles process run on its own:
//   POST /mode  {"host": "...", "path": "...", "mode": "503" | {...}}
//   POST /routes {"file": "..."}       GET /requests       POST /reset (modes back to ok)
function startControl(doubles, port) {
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      try {
        const body = chunks.length ? JSON.parse(Buffer.concat(chunks).toString('utf8')) : {};
        if (req.method === 'POST' && req.url === '/mode') doubles.setMode(body.host, body.path, body.mode);
        else if (req.method === 'POST' && req.url === '/routes') doubles.addRoutes(body.file);
        else if (req.method === 'POST' && req.url === '/reset') doubles.clearModes();
        else if (req.method === 'GET' && req.url === '/requests') {
          res.writeHead(200, { 'content-type': 'application/json' });
          res.end(JSON.stringify(doubles.requests()));
          return;
        } else {
          res.writeHead(404);
          res.end();
          return;
        }
        res.writeHead(204);
        res.end();
      } catch (error) {
        res.writeHead(400, { 'content-type': 'text/plain' });
        res.end(String(error && error.message));
      }
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

async function main(argv) {
  const options = { routes: [] };
  let controlPort = null;
  for (let i = 0; i < argv.length; i += 2) {
    const value = argv[i + 1];
    if (argv[i] === '--routes') options.routes.push(value);
    else if (argv[i] === '--log') options.log = value;
    else if (argv[i] === '--port') options.port = Number(value);
    else if (argv[i] === '--control-port') controlPort = Number(value);
    else throw new Error(`unknown option ${argv[i]}`);
  }
  const doubles = await startDoubles(options);
  let control = null;
  if (controlPort !== null) control = await startControl(doubles, controlPort);
  process.stdout.write(JSON.stringify({ port: doubles.port, control: control ? control.address().port : null,
    log: doubles.logFile }) + '\n');
  process.on('SIGTERM', async () => {
    await doubles.close();
    if (control) control.close();
    process.exit(0);
  });
}

if (require.main === module) {
  main(process.argv.slice(2)).catch((error) => {
    process.stderr.write(`doubles: ${error.stack || error}\n`);
    process.exit(1);
  });
}

module.exports = { Doubles, startDoubles, startControl, readLog };
