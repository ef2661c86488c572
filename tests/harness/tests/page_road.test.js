'use strict';
// The real program on the road, driven through WebKitWebDriver: its main window shows the embedded
// page, the page reaches exactly the outside hosts its policy lets it reach, and WebKit in the program
// resolves the product hosts to the doubles and trusts the run's CA.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const csp = require('../lib/csp');
const { waitFor } = require('../lib/webdriver');

const site = road.host('MLG_SITE_HOST');
const backend = road.host('MLG_BACKEND_HOST');
const mirror = road.host('MLG_SITE_MIRROR_HOST');  // down on this road
let doubles;
let run;

// Fetches `url` from the page; answers { status, body } or { error }, plus the policy violations the
// request raised.
async function pageFetch(session, url, init = {}) {
  const answer = await session.evaluate(`
    const violations = [];
    const note = (e) => violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI });
    document.addEventListener('securitypolicyviolation', note);
    let answer;
    try {
      const response = await fetch(arguments[0], arguments[1]);
      answer = { status: response.status, body: await response.text() };
    } catch (e) {
      answer = { error: String(e) };
      // The violation event is queued as a task; let it arrive.
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    document.removeEventListener('securitypolicyviolation', note);
    return { ...answer, violations };`, url, init);
  if (answer.error) throw new Error(`the page script failed: ${answer.error}`);
  return answer.value;
}

before(async () => {
  doubles = await road.doubles({ routes: [require.resolve('../routes/road_check.js')] });
  run = await road.launch();
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

test('the driver attaches to the main window, which shows the embedded page', async () => {
  const { session } = run;
  const indexHtml = fs.readFileSync(path.join(__dirname, '../../../web/index.html'), 'utf8');
  const title = /<title>([^<]*)<\/title>/.exec(indexHtml)[1];
  assert.equal(await session.title(), title);
  const where = await session.execute('return { title: document.title, protocol: location.protocol, path: location.pathname, bridge: typeof window.__MLG__ }');
  assert.deepEqual(where, { title, protocol: 'mlg-app:', path: '/index.html', bridge: 'object' });
  assert.equal((await session.windowHandles()).length, 1, 'the session drives the existing window, no new one');
  assert.match((await session.screenshot()).subarray(1, 4).toString(), /PNG/);
});

test('elements of the page take clicks and keys through the driver', async () => {
  const { session } = run;
  await session.execute(`const form = document.createElement('div');
    form.innerHTML = '<input id="road-input" value="">' +
      '<button id="road-button">Go</button><p id="road-text">Road <b>check</b></p>';
    document.body.append(form);
    // A listener, not an inline handler: the page's policy refuses inline script.
    const button = document.getElementById('road-button');
    button.addEventListener('click', () => { button.dataset.clicks = Number(button.dataset.clicks || 0) + 1; });`);
  const input = await session.waitForElement('#road-input');
  await input.sendKeys('Glimmerfen ✓');
  assert.equal(await input.property('value'), 'Glimmerfen ✓');
  await session.keys('!');
  assert.equal(await input.property('value'), 'Glimmerfen ✓!', 'keys go to the focused element');
  await input.clear();
  assert.equal(await input.property('value'), '');
  const button = await session.find('#road-button');
  await button.click();
  await button.click();
  assert.equal(await button.attribute('data-clicks'), '2');
  assert.equal(await (await session.find('#road-text')).text(), 'Road check');
  assert.equal((await session.findAll('#road-input, #road-button')).length, 2);
  await assert.rejects(session.find('#no-such-element'), (e) => e.error === 'no such element');
  await session.execute('arguments[0].remove()', input);
});

test('the page reaches the outside hosts its policy allows, and no other', async () => {
  const { session } = run;
  const page = await session.execute('return { origin: location.origin, userAgent: navigator.userAgent }');
  // The policy the program serves with its pages, read back from the page's own document.
  const served = await session.evaluate('const r = await fetch(location.href); return r.headers.get("content-security-policy");');
  assert.ok(served.value, 'the embedded page is served with a policy');
  const policy = served.value;
  // Add a row here for each outside host a page fetches directly.
  const cases = [
    { url: `https://${backend}/rest/v1/x?select=id,name`, path: '/rest/v1/x', host: backend,
      body: [{ id: 1, name: 'road' }] },
  ];
  for (const c of cases) {
    const allowed = csp.allows(policy, 'connect-src', c.url, page.origin);
    const answer = await pageFetch(session, c.url);
    const logged = road.requests({ host: c.host, path: c.path, method: 'GET' });
    if (allowed) {
      assert.equal(answer.status, 200, `${c.url}: ${answer.error || ''}`);
      assert.deepEqual(JSON.parse(answer.body), c.body);
      assert.equal(logged.length, 1, `${c.url} reached the double once`);
      assert.equal(logged[0].userAgent, page.userAgent);
    } else {
      assert.ok(answer.error, `${c.url} is refused under "${policy}"`);
      assert.deepEqual(answer.violations.map((v) => v.directive), ['connect-src']);
      assert.equal(logged.length, 0, `${c.url} never left the program`);
    }
  }
});

test('WebKit in the program trusts the run CA and reaches the doubles by their real names', async () => {
  const { session } = run;
  await session.navigate(`https://${site}/road-check.html`);
  assert.equal(await session.title(), 'Road check');
  assert.equal(await session.url(), `https://${site}/road-check.html`);
  const userAgent = await session.execute('return navigator.userAgent');
  const [pageLoad] = road.requests({ host: site, path: '/road-check.html' });
  assert.equal(pageLoad.sni, site);
  assert.equal(pageLoad.userAgent, userAgent);

  // A cross-origin fetch to the backend passes CORS, with the body and the caller's headers.
  const post = await pageFetch(session, `https://${backend}/rest/v1/rpc/echo?n=7`,
    { method: 'POST', headers: { 'content-type': 'application/json', apikey: 'page-key' }, body: '{"b":2}' });
  assert.equal(post.status, 200, post.error);
  assert.deepEqual(JSON.parse(post.body), { received: '{"b":2}', query: { n: '7' } });
  const [echo] = road.requests({ method: 'POST', path: '/rest/v1/rpc/echo', origin: `https://${site}` });
  assert.equal(echo.headers.apikey, 'page-key');
  assert.equal(road.requests({ method: 'OPTIONS', path: '/rest/v1/rpc/echo' }).length, 1, 'one preflight');

  // Modes as the page sees them: a status, a redirect followed, a hang the page aborts itself.
  doubles.setMode(backend, '/rest/v1/x', '503');
  assert.equal((await pageFetch(session, `https://${backend}/rest/v1/x`)).status, 503);
  doubles.setMode(backend, '/rest/v1/x', 'ok');
  const moved = await pageFetch(session, `https://${backend}/rest/v1/moved`);
  assert.equal(moved.status, 200);
  assert.deepEqual(JSON.parse(moved.body), [{ id: 1, name: 'road' }]);
  doubles.setMode(backend, '/rest/v1/slow', 'hang');
  const hung = await session.evaluate(`
    const abort = new AbortController();
    setTimeout(() => abort.abort(), 300);
    try { await fetch(arguments[0], { signal: abort.signal }); return 'answered'; } catch (e) { return e.name; }`,
  `https://${backend}/rest/v1/slow`);
  assert.equal(hung.value, 'AbortError');
  assert.equal(road.requests({ path: '/rest/v1/slow' }).length, 1);

  // A host that is down is refused at once, and nothing reaches the doubles.
  const down = await pageFetch(session, `https://${mirror}/version.json`);
  assert.ok(down.error);
  assert.equal(road.requests({ host: mirror }).length, 0);
});

test('taking the default route away and back takes the page offline and online', async () => {
  const { session } = run;
  await session.execute(`window.__roadEvents = [];
    addEventListener('online', () => window.__roadEvents.push('online'));
    addEventListener('offline', () => window.__roadEvents.push('offline'));`);
  road.setOnline(false);
  await waitFor(() => session.execute('return navigator.onLine === false'), { what: 'the page to go offline' });
  road.setOnline(true);
  await waitFor(() => session.execute('return navigator.onLine === true'), { what: 'the page to come back online' });
  assert.deepEqual(await session.execute('return window.__roadEvents'), ['offline', 'online']);
});
