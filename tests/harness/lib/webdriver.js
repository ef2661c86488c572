'use strict';
// A small WebDriver client (W3C JSON wire over HTTP) for WebKitWebDriver: starts the driver on a local
// port, opens a session that launches the program, and drives its pages. Only Node's own modules.
//
//   const driver = await startDriver();
//   const session = await driver.newSession({ binary: programPath, args: [] });
//   await session.execute('return document.title');
//   await session.delete(); await driver.stop();

const { spawn } = require('node:child_process');
const http = require('node:http');
const net = require('node:net');

const kDriverBinary = '/usr/bin/WebKitWebDriver';
const kElementKey = 'element-6066-11e4-a52e-4f735466cecf';
const kPollMs = 100;

// A WebDriver error answer: `error` is the W3C error code ("no such element", "session not created", ...).
class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value && value.error}: ${value && value.message}`);
    this.status = status;
    this.error = value && value.error;
    this.data = value;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// One HTTP JSON request to the driver; answers the `value` of a success, throws WebDriverError otherwise.
function request(port, method, path, body) {
  const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
  return new Promise((resolve, reject) => {
    const req = http.request({
      host: '127.0.0.1', port, method, path,
      headers: payload ? { 'content-type': 'application/json; charset=utf-8', 'content-length': payload.length } : {},
    }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let parsed = null;
        try { parsed = text ? JSON.parse(text) : {}; } catch { parsed = { value: { error: 'bad answer', message: text } }; }
        if (res.statusCode >= 200 && res.statusCode < 300) resolve(parsed.value);
        else reject(new WebDriverError(res.statusCode, parsed.value));
      });
    });
    req.on('error', reject);
    if (payload) req.write(payload);
    req.end();
  });
}

// Polls `probe` (sync or async) until it answers a truthy value, and answers that value; throws with
// `what` once `timeoutMs` has passed, or at once when `probe` throws an error marked `fatal`. A bound
// for waiting, not a measurement: on a busy or two-core machine a page or a window takes its time.
// The deadline is on the monotonic clock: a wall clock stepped by the machine's time sync must not end
// a wait early or stretch it.
async function waitFor(probe, { timeoutMs = 60000, what = 'condition' } = {}) {
  const deadline = performance.now() + timeoutMs;
  let lastError = null;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      if (error && error.fatal) throw error;
      lastError = error;
    }
    if (performance.now() > deadline) {
      throw new Error(`gave up waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await sleep(kPollMs);
  }
}

// Settles `promise` or gives up after `ms`: answers { settled: true, value } or { settled: false }; a
// rejection is rethrown. For calls that never answer when what they wait for cannot happen.
async function withBound(promise, ms) {
  let timer;
  const bound = new Promise((resolve) => { timer = setTimeout(() => resolve({ settled: false }), ms); });
  try {
    return await Promise.race([promise.then((value) => ({ settled: true, value })), bound]);
  } finally {
    clearTimeout(timer);
  }
}

class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }

  path(suffix) { return `/session/${this.session.id}/element/${this.id}${suffix}`; }

  click() { return this.session.call('POST', this.path('/click'), {}); }
  // A mouse click with keys held ('\uE008' is Shift), as a user makes it: the keys go down, the pointer
  // clicks the element's centre, the keys come up. The element is scrolled into view first.
  async clickWith(...keys) {
    await this.session.execute('arguments[0].scrollIntoView({ block: "center" })', this);
    const pause = { type: 'pause', duration: 0 };
    const down = keys.map((k) => ({ type: 'keyDown', value: k }));
    const up = [...keys].reverse().map((k) => ({ type: 'keyUp', value: k }));
    const pointer = [{ type: 'pointerMove', origin: this.toJSON(), x: 0, y: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    await this.session.call('POST', this.session.path('/actions'), {
      actions: [
        { type: 'key', id: 'keyboard', actions: [...down, ...pointer.map(() => pause), ...up] },
        { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [...down.map(() => pause), ...pointer, ...up.map(() => pause)] },
      ],
    });
    await this.session.call('DELETE', this.session.path('/actions'));
  }
  clear() { return this.session.call('POST', this.path('/clear'), {}); }
  sendKeys(text) { return this.session.call('POST', this.path('/value'), { text: String(text) }); }
  text() { return this.session.call('GET', this.path('/text')); }
  attribute(name) { return this.session.call('GET', this.path(`/attribute/${encodeURIComponent(name)}`)); }
  property(name) { return this.session.call('GET', this.path(`/property/${encodeURIComponent(name)}`)); }
  displayed() { return this.session.call('GET', this.path('/displayed')); }
  // The element as a script argument.
  toJSON() { return { [kElementKey]: this.id }; }
}

class Session {
  constructor(driver, id, capabilities) {
    this.driver = driver;
    this.id = id;
    this.capabilities = capabilities;
  }

  call(method, path, body) { return request(this.driver.port, method, path, body); }
  path(suffix) { return `/session/${this.id}${suffix}`; }

  // Runs `script` (a function body; `arguments` holds `args`) in the page and answers its return value.
  execute(script, ...args) {
    return this.call('POST', this.path('/execute/sync'), { script: scriptText(script), args });
  }

  // Runs `script` with a callback as its last argument (`arguments[arguments.length - 1]`) and answers
  // the value it is called with.
  executeAsync(script, ...args) {
    return this.call('POST', this.path('/execute/async'), { script: scriptText(script), args });
  }

  // Runs an async function's body (it may `await`) and answers what it returns; a throw in the page
  // answers { error } instead of failing the call, so tests can assert on it.
  evaluate(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async function () { ${body} }).apply(null, Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (e) => done({ error: String(e && e.message || e), name: e && e.name }));`;
    return this.executeAsync(script, ...args);
  }

  title() { return this.call('GET', this.path('/title')); }
  url() { return this.call('GET', this.path('/url')); }
  navigate(url) { return this.call('POST', this.path('/url'), { url }); }
  source() { return this.call('GET', this.path('/source')); }
  setTimeouts(timeouts) { return this.call('POST', this.path('/timeouts'), timeouts); }

  async find(css) {
    const value = await this.call('POST', this.path('/element'), { using: 'css selector', value: css });
    return new Element(this, value[kElementKey]);
  }

  async findAll(css) {
    const values = await this.call('POST', this.path('/elements'), { using: 'css selector', value: css });
    return values.map((v) => new Element(this, v[kElementKey]));
  }

  // Waits until `css` matches an element and answers it.
  waitForElement(css, options = {}) {
    return waitFor(() => this.find(css), { what: `an element matching ${css}`, ...options });
  }

  // Keys typed into the focused element (WebDriver key codes such as '\uE007' for Enter work too).
  async keys(text) {
    const actions = [];
    for (const ch of String(text)) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
    await this.call('POST', this.path('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.call('DELETE', this.path('/actions'));
  }

  // Keys pressed together, held in order and let go in reverse (['\uE009', 'k'] is Ctrl+K).
  async chord(...keys) {
    const actions = [...keys.map((k) => ({ type: 'keyDown', value: k })), ...[...keys].reverse().map((k) => ({ type: 'keyUp', value: k }))];
    await this.call('POST', this.path('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.call('DELETE', this.path('/actions'));
  }

  // The page as a PNG. The view answers a screenshot with its next frame, and a view with nothing left to
  // redraw draws none: while the shot is taken a dot of one pixel in the bottom-right corner changes
  // every frame, too faint to see.
  async screenshot() {
    await this.execute(`
      const dot = document.createElement("div");
      dot.id = "screenshot-frames";
      dot.style.cssText = "position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
      document.body.append(dot);
      let odd = false;
      const next = () => {
        if (!dot.isConnected) return;
        odd = !odd;
        dot.style.background = odd ? "rgb(0 0 0 / 1%)" : "rgb(0 0 0 / 2%)";
        requestAnimationFrame(next);
      };
      requestAnimationFrame(next);`);
    try {
      return Buffer.from(await this.call('GET', this.path('/screenshot')), 'base64');
    } finally {
      await this.execute('document.getElementById("screenshot-frames")?.remove()');
    }
  }

  // Drives the page of a frame (an element of the current page) from now on; null goes back to the top
  // page, `switchToParentFrame` one level up.
  switchToFrame(element) { return this.call('POST', this.path('/frame'), { id: element ? element.toJSON() : null }); }
  switchToParentFrame() { return this.call('POST', this.path('/frame/parent'), {}); }

  windowHandles() { return this.call('GET', this.path('/window/handles')); }
  windowHandle() { return this.call('GET', this.path('/window')); }
  switchToWindow(handle) { return this.call('POST', this.path('/window'), { handle }); }

  async delete() {
    try {
      await this.call('DELETE', this.path(''));
    } catch {
      // The program may already be gone; the driver forgets the session either way.
    }
  }
}

function scriptText(script) {
  return typeof script === 'function' ? `return (${script.toString()}).apply(null, arguments);` : script;
}

class Driver {
  constructor(child, port) {
    this.child = child;
    this.port = port;
    this.output = '';
    this.exited = false;
    child.stdout.on('data', (c) => { this.output += c; });
    child.stderr.on('data', (c) => { this.output += c; });
    child.on('exit', () => {
      this.exited = true;
      // The program the driver started inherits its output pipes and may outlive it; they must not
      // keep this process waiting.
      child.stdout.destroy();
      child.stderr.destroy();
    });
  }

  status() { return request(this.port, 'GET', '/status'); }

  // Opens a session: the driver starts `binary` with `args` (the program lets it attach only when they
  // hold "--automation"; otherwise this never answers, so bound it with `withBound`). Throws
  // WebDriverError ("session not created") when the driver gives up.
  async newSession({ binary, args = [], capabilities = {} } = {}) {
    const value = await request(this.port, 'POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args }, ...capabilities },
      },
    });
    return new Session(this, value.sessionId, value.capabilities);
  }

  stop() {
    if (this.exited) return Promise.resolve();
    return new Promise((resolve) => {
      this.child.once('exit', () => resolve());
      this.child.kill('SIGTERM');
    });
  }
}

// Starts WebKitWebDriver on a free local port and answers it once it reports ready.
async function startDriver({ binary = kDriverBinary, env = process.env } = {}) {
  const port = await freePort();
  const child = spawn(binary, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const driver = new Driver(child, port);
  await waitFor(async () => {
    if (driver.exited) throw Object.assign(new Error(`WebKitWebDriver ended: ${driver.output}`), { fatal: true });
    const status = await driver.status();
    return status && status.ready;
  }, { what: 'WebKitWebDriver to listen', timeoutMs: 60000 });
  return driver;
}

module.exports = { startDriver, waitFor, withBound, freePort, sleep, WebDriverError, Element, Session, Driver };
