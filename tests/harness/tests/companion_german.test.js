'use strict';
// A player whose desktop speaks German (LANGUAGE=de_DE, the language preference left at "system") sees
// the badge and its menu in German in their real views: the badge says "running" and, once a match is
// played, "tracking" in German, and every line, title and label of its menu, unfolded in the badge and
// in the menu's own window, is the German text of the dictionaries, with none of the English ones left.
// The main window's themes picker, credit line, tracking health card, and the Set Radar's and the
// Format Hub's headings speak German too.

const { test } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = road;
const { filled, phrase } = require('../lib/dictionary');
const { openPage } = require('../lib/windows');
const { OPENING, grow, launchWithGame, switchToPage } = require('../fixtures/companion_match');
const { routes: setsSite } = require('../routes/sets_site');

const GERMAN_DESKTOP = { LANGUAGE: 'de_DE', LC_ALL: undefined, LC_MESSAGES: undefined, LANG: 'C.UTF-8' };

// The menu's lines, and its titles and labels (the controls' tooltips and names).
const MENU_LINES = [
  'presence.title', 'presence.inGame', 'presence.hud', 'presence.normal', 'presence.postMatch', 'presence.opacity',
  'presence.alerts', 'presence.overFullscreen', 'presence.moveAlert', 'presence.openMain',
];
const MENU_LABELS = ['presence.menuAria', 'presence.close', 'presence.opacityAria', 'presence.moveAlertTitle'];

const menuShown = (session) => session.execute(`const menu = document.querySelector(".presence-menu");
  if (!menu) return null;
  const labelled = [menu, ...menu.querySelectorAll("[title], [aria-label]")];
  return { text: menu.innerText, labels: labelled.flatMap((el) => [el.getAttribute("title"), el.getAttribute("aria-label")]).filter(Boolean) };`);

// Every line and label of the menu in German, and no English text of the menu anywhere in it.
function assertGermanMenu(menu, where) {
  const shown = JSON.stringify(menu);
  for (const key of MENU_LINES) assert.ok(menu.text.includes(phrase('de', key)), `${where}: ${key} in ${shown}`);
  for (const key of MENU_LABELS) assert.ok(menu.labels.includes(phrase('de', key)), `${where}: ${key} in ${shown}`);
  for (const key of [...MENU_LINES, ...MENU_LABELS]) {
    const english = phrase('en', key);
    if (english === phrase('de', key)) continue;
    assert.ok(!menu.text.includes(english) && !menu.labels.includes(english), `${where}: English "${english}" in ${shown}`);
  }
}

const badgeLabel = (session) => session.execute('return document.querySelector(".presence-label")?.textContent ?? null');

test('with a German desktop the badge and its menu speak German in their real views', async () => {
  // The site's sets feed, which the Set Radar and the Format Hub are drawn from.
  const doubles = await road.doubles({ routes: [setsSite()] });
  const run = await launchWithGame(undefined, { env: GERMAN_DESKTOP }).catch(async (error) => {
    await doubles.close();
    throw error;
  });
  const { session, main } = run;
  try {
    // The main window: the themes picker, the credit line and the first-minutes card.
    assert.equal(await session.execute('return document.documentElement.lang'), 'de');
    const foot = await session.execute(`return { themes: document.querySelector(".themes-picker__toggle strong")?.textContent,
      credit: [...document.querySelectorAll(".sidebar__small")].map((p) => p.textContent) }`);
    assert.equal(foot.themes, phrase('de', 'chrome.themes'));
    assert.ok(foot.credit.includes(`${phrase('de', 'brand.builtBy')} ${phrase('de', 'brand.maker')}`), JSON.stringify(foot));
    await openPage(session, 'settings', waitFor);
    const steps = await waitFor(() => session.execute(
      'const s = [...document.querySelectorAll(".onboarding-card .step-label")]; return s.length ? s.map((e) => e.textContent) : null'),
    { what: 'the tracking health card' });
    assert.deepEqual(steps, ['health.stepLog', 'health.stepMatch', 'health.stepTag'].map((key) => phrase('de', key)));

    // The Set Radar and the Format Hub, drawn from the road's sets feed: each page's heading, and the
    // small headings under it, once the page is the one shown.
    const headings = (page, small) => session.execute((sel) => ({
      h: document.querySelector(".content .page-head h2, .content h2")?.textContent ?? null,
      small: [...document.querySelectorAll(sel)].map((e) => e.textContent),
    }), small);
    const shownWith = async (page, title, small) => {
      await openPage(session, page, waitFor);
      let last = null;
      return waitFor(async () => {
        last = await headings(page, small);
        return last.h === title && last.small.length ? last : null;
      }, { what: `the ${page} page in German`, timeoutMs: 30000 }).catch((e) => {
        throw new Error(`${e.message}: ${JSON.stringify(last)}`);
      });
    };
    const radar = await shownWith('sets', phrase('de', 'sets.radarTitle'), '.sets-section h3');
    const sectionNames = ['sets.coming', 'sets.live', 'sets.future'].map((key) => phrase('de', key));
    for (const name of radar.small) assert.ok(sectionNames.includes(name), `a German section heading: ${JSON.stringify(radar)}`);
    const hub = await shownWith('formats', phrase('de', 'formats.title'), '.content h4');
    const banned = filled('de', 'formats.bannedIn', { format: 'Standard', n: '' });
    assert.ok(hub.small.some((text) => text.startsWith(banned)), `the ban list's heading in German: ${JSON.stringify(hub)}`);

    // Found before the menu's window exists, whose hash begins the same way.
    const badge = await switchToPage(session, '#/presence');
    await waitFor(async () => (await badgeLabel(session)) === phrase('de', 'presence.running'),
      { what: 'the badge saying "running" in German' }).catch(async (e) => {
      throw new Error(`${e.message}: "${await badgeLabel(session)}"`);
    });
    await (await session.find('.presence-cog')).click();
    assertGermanMenu(await waitFor(() => menuShown(session), { what: "the badge's menu" }), 'in the badge');

    await session.switchToWindow(main);
    await session.evaluate('await window.__MLG__.invoke("presence_open_menu", { width: 246, height: 320 });');
    await switchToPage(session, '#/presence-menu');
    assertGermanMenu(await waitFor(() => menuShown(session), { what: "the menu's window" }), "in the menu's window");

    grow(OPENING);
    await session.switchToWindow(badge);
    await waitFor(async () => (await badgeLabel(session)) === phrase('de', 'presence.tracking'),
      { what: 'the badge saying "tracking" in German' }).catch(async (e) => {
      throw new Error(`${e.message}: "${await badgeLabel(session)}"`);
    });
  } finally {
    await run.close();
    await doubles.close();
  }
});
