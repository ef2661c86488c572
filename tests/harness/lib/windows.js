'use strict';
// The program's windows as a road test sees them through its one session.

const { waitFor } = require('./webdriver');

// The text of every companion page now open, by its route ("#/toast", ...); the session is left on
// "main" afterwards.
async function pageTexts(session) {
  const main = await session.windowHandle();
  const texts = {};
  for (const handle of await session.windowHandles()) {
    if (handle === main) continue;
    try {
      await session.switchToWindow(handle);
      const page = await session.execute('return [location.hash, document.body ? document.body.innerText : ""]');
      texts[page[0]] = page[1];
    } catch {
      // A window that went meanwhile.
    }
  }
  await session.switchToWindow(main);
  return texts;
}

// Runs `body` (an async function's body) in the page of `route` ("#/presence", ...) and answers
// { value } or { error }; the session is left on the window it was on.
async function inPage(session, route, body, ...args) {
  const main = await session.windowHandle();
  try {
    for (const handle of await session.windowHandles()) {
      await session.switchToWindow(handle);
      if (await session.execute('return location.hash') === route) return await session.evaluate(body, ...args);
    }
    return { error: `no page ${route}` };
  } finally {
    await session.switchToWindow(main);
  }
}

// Waits until the page of `route` shows text that matches `pattern`; answers that text. A timeout
// names what every companion page showed.
async function pageSays(session, route, pattern, { timeoutMs = 30000 } = {}) {
  let last = {};
  await waitFor(async () => {
    last = await pageTexts(session);
    return pattern.test(last[route] || '');
  }, { timeoutMs, what: `${route} showing ${pattern}` }).catch((e) => {
    throw new Error(`${e.message}; pages: ${JSON.stringify(last)}`);
  });
  return last[route];
}

// The text of the first element of `css` in the current page (white space folded), or null.
const textOf = (session, css) => session.execute((sel) => {
  const el = document.querySelector(sel);
  return el ? el.textContent.replace(/\s+/g, ' ').trim() : null;
}, css);

// The texts of every element of `css`.
const textsOf = (session, css) => session.execute((sel) => [...document.querySelectorAll(sel)]
  .map((el) => el.textContent.replace(/\s+/g, ' ').trim()), css);

// Opens a page of the main window through its sidebar button.
function openPage(session, page, waitFor) {
  return waitFor(() => session.execute((p) => {
    const b = document.querySelector(`.nav-btn[data-page="${p}"]`);
    if (b) b.click();
    return !!b;
  }, page), { what: `the ${page} button` });
}

// The alert the program shows now, as it answers "toast_pending" ({ title, body, lingerMs, moving }),
// or null. An alert lasts 7 s from when its page has drawn it, and is answered while it waits for that
// (ALERT_PAGE_WAIT_MS at most); polling this from the main window sees each one, however busy the
// alert window is.
// How long a shown alert waits for its page to draw it before the program takes its window down: a
// road test that reads the alert window waits this long for the page (and a look more).
const ALERT_PAGE_WAIT_MS = 30000;

async function pendingAlert(session) {
  const answer = await session.evaluate('return await window.__MLG__.invoke("toast_pending")');
  if (answer.error) throw new Error(`toast_pending: ${answer.error}`);
  return answer.value || null;
}

// Runs `fn` (a function, sent as its source, given `args`; or the text of an async function's body,
// which may await) in the alert window's page and answers what it returns; null without that window,
// when the window went meanwhile or the body threw. The session is left on "main".
async function inAlertWindow(session, fn, ...args) {
  const main = await session.windowHandle();
  try {
    for (const handle of await session.windowHandles()) {
      if (handle === main) continue;
      await session.switchToWindow(handle);
      if (await session.execute('return location.hash') !== '#/toast') continue;
      if (typeof fn === 'string') return (await session.evaluate(fn, ...args)).value ?? null;
      return await session.execute(fn, ...args);
    }
    return null;
  } catch {
    return null;
  } finally {
    await session.switchToWindow(main);
  }
}

// How the alert card fits its window, read in the alert page (pass it to `inAlertWindow`): how far its
// lead is cut by its line limit, how far its lines run past the card's padding, where the card and
// the window end, and where the screen's free area ends.
function alertFit() {
  const card = document.querySelector('.mlg-toast');
  const text = document.querySelector('.mlg-toast__text');
  const lead = document.querySelector('.mlg-toast__lead');
  if (!card || !text || !lead) return null;
  const box = card.getBoundingClientRect();
  const lines = [...text.children].map((l) => l.getBoundingClientRect());
  return {
    inner: innerHeight,
    top: screenY,
    screenBottom: (screen.availTop || 0) + screen.availHeight,
    leadCut: lead.scrollHeight - lead.clientHeight,
    textOverflow: Math.ceil(Math.max(...lines.map((l) => l.bottom)) - (box.bottom - parseFloat(getComputedStyle(card).paddingBottom))),
    cardBottom: Math.ceil(box.bottom),
  };
}

module.exports = { pageTexts, inPage, pageSays, textOf, textsOf, openPage, pendingAlert, inAlertWindow, alertFit, ALERT_PAGE_WAIT_MS };
