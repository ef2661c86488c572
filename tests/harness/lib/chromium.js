'use strict';
// Headless Chromium as an ordinary browser for the pages, driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: requests go in on descriptor 3, answers and events come out on 4, each
// message ending in a NUL), and a small static server for a folder such as web/dist.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const kCandidates = ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'];

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.webp': 'image/webp',
  '.woff2': 'font/woff2', '.wasm': 'application/wasm', '.ico': 'image/x-icon', '.txt': 'text/plain',
};

// The Chromium binary, or null when none is installed.
function chromiumBinary() {
  return kCandidates.find((p) => fs.existsSync(p)) || null;
}

// Serves the files of `root` on 127.0.0.1 (a free port); answers { url, requests, close() }, requests
// being the paths asked for, in order.
function serveFolder(root) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(pathname);
    const file = path.join(root, path.normalize(pathname === '/' ? '/index.html' : pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, { 'content-type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}`, requests, close: () => new Promise((done) => { server.close(() => done()); server.closeAllConnections(); }) });
    });
  });
}

class Browser {
  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.output = '';
    let buffer = '';
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        this.dispatch(message);
      }
    });
    child.stderr.on('data', (chunk) => { this.output = (this.output + chunk).slice(-4000); });
    child.on('exit', () => {
      for (const { reject } of this.pending.values()) reject(new Error(`Chromium ended: ${this.output}`));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  // Sends one protocol request (to the page's session when `sessionId` is given) and answers its result.
  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
    });
  }

  // Calls `fn(message)` for every event.
  onEvent(fn) { this.listeners.push(fn); }

  // Attaches to the first page and answers a Page with its domains enabled.
  async page() {
    const { targetInfos } = await this.send('Target.getTargets');
    let target = targetInfos.find((t) => t.type === 'page');
    if (!target) {
      const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
      target = { targetId };
    }
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    const page = new Page(this, sessionId);
    await Promise.all(['Page.enable', 'Runtime.enable', 'Network.enable'].map((m) => page.send(m)));
    return page;
  }

  async close() {
    if (this.child.exitCode === null) {
      const gone = new Promise((done) => this.child.once('exit', done));
      this.child.kill('SIGTERM');
      await gone;
    }
    // Helpers that outlive the browser for a moment hold the pipes; they must not hold this process.
    for (const stream of [this.child.stdio[3], this.child.stdio[4], this.child.stderr]) stream.destroy();
    // Chromium's helper processes may still be writing into the profile as they end. The profile lies in
    // the run's folder, which the road removes when the run is over, so a profile that cannot go yet is
    // left to it rather than failing a test that passed.
    try {
      fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (error) {
      if (error.code !== 'ENOTEMPTY' && error.code !== 'EBUSY') throw error;
    }
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    // Every request the page made (URL), every uncaught exception and console error.
    this.requests = [];
    this.exceptions = [];
    browser.onEvent((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Network.requestWillBeSent') this.requests.push(m.params.request.url);
      if (m.method === 'Runtime.exceptionThrown') this.exceptions.push(m.params.exceptionDetails);
    });
  }

  send(method, params) { return this.browser.send(method, params, this.sessionId); }

  // Runs `script` in every document before its own scripts.
  addInitScript(source) { return this.send('Page.addScriptToEvaluateOnNewDocument', { source }); }

  navigate(url) { return this.send('Page.navigate', { url }); }

  // Evaluates an expression (promises awaited) and answers its value; a throw in the page rejects.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (exceptionDetails) throw new Error(`page script failed: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  }
}

// Starts headless Chromium with a fresh profile folder; answers a Browser.
async function launchChromium({ binary = chromiumBinary() } = {}) {
  if (!binary) throw new Error('no Chromium installed (scripts/install-deps installs it)');
  // In the road run's folder when there is one (removed with the run), else in the temporary folder.
  const parent = [process.env.MLG_ROAD_DIR, process.env.MLG_TEST_TMP].find((d) => d && fs.existsSync(d)) || os.tmpdir();
  const profile = fs.mkdtempSync(path.join(parent, 'chromium-'));
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', '--disable-dev-shm-usage',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
  ];
  const child = spawn(binary, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  const browser = new Browser(child, profile);
  await browser.send('Browser.getVersion');
  return browser;
}

module.exports = { chromiumBinary, launchChromium, serveFolder };
