'use strict';
// The built pages in an ordinary browser (headless Chromium on web/dist): My Stats tells the visitor the
// tracking needs the desktop app, and the pages reach for no native channel on the way.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { launchChromium, serveFolder } = require('../lib/chromium');
const { waitFor } = require('../lib/webdriver');

const dist = path.resolve(__dirname, '..', '..', '..', 'web', 'dist');

// Before the page's own scripts: a message-handler table as WebKit's would be, recording every post, so
// a page that went around its bridge module to the shell's channel would be seen.
const kTrap = `(() => {
  const posts = [];
  Object.defineProperty(window, '__trapPosts', { value: posts });
  const handlers = new Proxy({}, { get: (_, name) => ({ postMessage: (body) => { posts.push({ name: String(name), body }); return Promise.resolve(null); } }) });
  Object.defineProperty(window, 'webkit', { value: { messageHandlers: handlers }, configurable: true });
})();`;

let server;
let browser;
let page;

before(async () => {
  assert.ok(fs.existsSync(path.join(dist, 'index.html')), 'web/dist is built (scripts/build-web)');
  server = await serveFolder(dist);
  browser = await launchChromium();
  page = await browser.page();
  await page.addInitScript(kTrap);
});

after(async () => {
  try {
    if (browser) await browser.close();
  } finally {
    if (server) await server.close();
  }
});

test('My Stats in a browser says "Desktop app only" and invokes nothing', async () => {
  await page.navigate(`${server.url}/index.html`);
  await waitFor(() => page.evaluate('!!document.querySelector(\'.nav-btn[data-page="stats"]\')'), { what: 'the page shell' });
  assert.equal(await page.evaluate('typeof window.__MLG__'), 'undefined');
  await page.evaluate('document.querySelector(\'.nav-btn[data-page="stats"]\').click()');

  const strip = await waitFor(() => page.evaluate(`(() => {
    const s = document.querySelector('.status-strip');
    const h = s && s.querySelector('.health-headline');
    return h ? { phase: s.dataset.phase, headline: h.textContent, detail: s.querySelector('.health-detail').textContent } : null;
  })()`), { what: 'the tracking verdict' });
  assert.deepEqual(strip, {
    phase: 'browser',
    headline: 'Desktop app only',
    detail: 'Win-rate tracking needs the Marrowlight desktop app reading Arena’s Player.log on this PC.',
  });
  const body = await page.evaluate('document.body.innerText');
  assert.doesNotMatch(body, /Waiting for MTG Arena|Detailed logs are off|No matches recorded yet/);
  assert.equal(await page.evaluate('document.querySelectorAll(".match-row, .deck-row, .stat-tiles").length'), 0);

  // Nothing went to a native handler or a scheme of the program's.
  assert.deepEqual(await page.evaluate('window.__trapPosts'), [], 'no message to a native handler');
  assert.ok(page.requests.includes(`${server.url}/index.html`), 'the page\'s requests are seen');
  const schemes = [...new Set(page.requests.map((u) => new URL(u).protocol))];
  for (const scheme of schemes) assert.ok(['http:', 'https:', 'data:', 'blob:'].includes(scheme), `a request on ${scheme}`);
  assert.deepEqual(page.exceptions.map((e) => e.exception?.description || e.text), [], 'no uncaught error');
});
