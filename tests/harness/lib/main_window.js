'use strict';
// Moving about the main window of the real program: past the splash and the first-start tour, to a
// page by its sidebar button, and to a skin and theme through the shared preferences.

const { waitFor } = require('./webdriver');

// Waits until the splash has gone (clicks would land on it while it fades).
function pastSplash(session, timeoutMs = 30000) {
  return waitFor(() => session.execute('return document.querySelector(".app-shell") !== null && document.querySelector(".splash") === null'), {
    what: 'the splash to end', timeoutMs,
  });
}

// Waits for the tour that opens by itself on a first start and closes it with its close button.
async function closeFirstTour(session) {
  const close = await session.waitForElement('.help-tour__close', { timeoutMs: 15000 });
  await close.click();
  await waitFor(() => session.execute('return document.querySelector(".help-tour") === null'), { what: 'the tour to close' });
}

// Waits past what a start puts over the main window: the splash, and on the profile's first start the
// tour that opens by itself. The tour marks itself seen as it opens, shortly after the shell mounts and
// before the splash can end; it is closed from the page, so a hidden window is handled as well.
async function pastFirstStart(session, timeoutMs = 30000) {
  await pastSplash(session, timeoutMs);
  await waitFor(() => session.execute('return localStorage.getItem("kst.helpSeen.v1") === "1"'), {
    what: 'the first-start tour to have opened', timeoutMs,
  });
  const open = await session.execute(`
    const close = document.querySelector(".help-tour__close");
    if (close) close.click();
    return close !== null;`);
  if (open) await waitFor(() => session.execute('return document.querySelector(".help-tour") === null'), { what: 'the tour to close' });
}

// Opens a page by its sidebar button and waits until its entry animation has shown it (WebDriver
// counts a faded element as not displayed).
async function openPage(session, page) {
  const button = await session.waitForElement(`.nav-btn[data-page="${page}"]`);
  await button.click();
  await waitFor(() => session.execute(`return document.querySelector('.nav-btn[data-page="${page}"]').getAttribute("aria-current") === "page"
    && getComputedStyle(document.querySelector(".content")).opacity === "1"`), {
    what: `the ${page} page`,
  });
}

// Stores a skin and theme as every window's preference and tells the windows, as a setter does.
function applyLook(session, skin, theme) {
  return session.evaluate(`
    const prefs = JSON.parse(localStorage.getItem("kst.prefs") || "{}");
    prefs.skin = arguments[0];
    prefs.theme = arguments[1];
    localStorage.setItem("kst.prefs", JSON.stringify(prefs));
    await window.__MLG__.emit("prefs:overlay");
    const root = document.documentElement;
    const want = (root) => (root.getAttribute("data-skin") || "classic") === arguments[0] && (root.getAttribute("data-theme") || "dark") === arguments[1];
    for (let i = 0; i < 100 && !want(root); i++) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return want(root);
  `, skin, theme);
}

module.exports = { pastSplash, pastFirstStart, closeFirstTour, openPage, applyLook };
