'use strict';
// The main window's frame as the real view lays it out: on pages longer than the window only the
// content scrolls, so the sidebar's links, the galaxy launcher and the themes picker stay in view and
// the picker's panel opens inside the window; Settings fits its selections' chosen texts and its labels
// at 1024 and 1280 px in English and German, with cards that fill their rows; and the active filter
// chips take the skin's accent.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { applyLook, openPage } = require('../lib/main_window');
const { phrase } = require('../lib/dictionary');
const arena = require('../fixtures/arena_log');

const logFolder = road.file('home', 'Library', 'Logs', 'Wizards Of The Coast', 'MTGA');
const kMinute = 60_000;
const now = Date.now();
// Enough play for My Stats, Climb and a deck's detail to run past one screen.
const ranks = [['Silver', 1], ['Silver', 2], ['Gold', 4], ['Gold', 3], ['Gold', 2], ['Gold', 1], ['Platinum', 4], ['Platinum', 3]];
const matches = Array.from({ length: 16 }, (_, i) => ({
  id: `layout-m${i}`,
  event: i % 3 ? 'Ladder' : 'Traditional_Ladder',
  deck: i % 2 ? 'azorius' : 'red',
  opponent: `Shoal#4000${i}`,
  startedAt: now - (200 - i * 12) * kMinute,
  endedAt: now - (194 - i * 12) * kMinute,
  games: i % 3 ? [{ start: i % 2 ? 'play' : 'draw', won: i % 4 !== 1 }] : [{ start: 'play', won: true }, { start: 'draw', won: i % 2 === 0 }],
  rankAfter: { class: ranks[Math.floor(i / 2)][0], level: ranks[Math.floor(i / 2)][1] },
}));

let doubles;
let run;
before(async () => {
  fs.mkdirSync(logFolder, { recursive: true });
  fs.writeFileSync(path.join(logFolder, 'Player.log'), arena.logText(matches));
  doubles = await road.doubles({ routes: [require.resolve('../routes/meta_site.js')] });
  run = await road.launch();
  await waitFor(() => run.session.execute('return document.querySelectorAll(".board .deck-card").length > 0'), { what: 'the board' });
});
after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

// Scrolls everything that scrolls to its end, as a user who reads a page to its foot, and answers
// where the frame's parts are then: each as { top, bottom, left, right } in the window, or null.
const kScrolledToEnd = `
  const scrollers = [document.scrollingElement, ...document.querySelectorAll("*")]
    .filter((el) => el && el.scrollHeight > el.clientHeight + 1 && (el === document.scrollingElement || /(auto|scroll)/.test(getComputedStyle(el).overflowY)));
  for (const el of scrollers) el.scrollTop = el.scrollHeight;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const box = (el) => { if (!el) return null; const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
  // Whether the element is what a click at its centre would reach: on screen and not covered.
  const reachable = (el) => { const r = el.getBoundingClientRect(); const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2); return hit !== null && el.contains(hit); };
  const content = document.querySelector(".content");
  return {
    window: { width: innerWidth, height: innerHeight },
    scrolled: content.scrollTop > 0 || document.scrollingElement.scrollTop > 0,
    pageHeight: Math.max(content.scrollHeight, document.scrollingElement.scrollHeight),
    title: box(document.querySelector(".topbar h1")),
    links: [...document.querySelectorAll(".sidebar .nav-btn")].map((b) => ({ page: b.dataset.page, reachable: reachable(b), box: box(b) })),
    launcher: { reachable: reachable(document.querySelector(".galaxy-launch")), box: box(document.querySelector(".galaxy-launch")) },
    picker: { reachable: reachable(document.querySelector(".themes-picker__toggle")), box: box(document.querySelector(".themes-picker__toggle")) },
  };`;

const inside = (box, win) => box !== null && box.top >= 0 && box.left >= 0 && box.bottom <= win.height && box.right <= win.width;

async function frameAtEnd(session, what) {
  // Parts of a page draw after its first frame; it is read once it has run past the window.
  await waitFor(() => session.execute(`const c = document.querySelector(".content");
    return Math.max(c.scrollHeight, document.scrollingElement.scrollHeight) > innerHeight + 100;`), { what: `${what} longer than the window` });
  const answer = await session.evaluate(kScrolledToEnd);
  assert.equal(answer.error, undefined, answer.error);
  const seen = answer.value;
  assert.ok(seen.pageHeight > seen.window.height, `${what} runs past the window (${seen.pageHeight} px in ${seen.window.height})`);
  assert.ok(seen.scrolled, `${what} scrolled`);
  assert.ok(inside(seen.title, seen.window), `${what}: the top bar's title in view at the end (${JSON.stringify(seen.title)})`);
  assert.equal(seen.links.length, 8);
  for (const link of seen.links) assert.ok(link.reachable && inside(link.box, seen.window), `${what}: the ${link.page} link in view (${JSON.stringify(link.box)})`);
  assert.ok(seen.launcher.reachable && inside(seen.launcher.box, seen.window), `${what}: the galaxy launcher in view (${JSON.stringify(seen.launcher.box)})`);
  assert.ok(seen.picker.reachable && inside(seen.picker.box, seen.window), `${what}: the themes picker in view (${JSON.stringify(seen.picker.box)})`);
  return seen;
}

// Opens Settings and waits for its last card: the page's code loads on first use.
async function openSettings(session) {
  await openPage(session, 'settings');
  await waitFor(() => session.execute('return document.querySelector(\'[data-card="about"]\') !== null'), { what: 'the Settings cards' });
}

test('scrolled to their ends, Settings, My Stats, Climb and a deck\'s detail keep the sidebar and the top bar in view', async () => {
  const { session } = run;
  for (const page of ['settings', 'stats', 'climb']) {
    await openPage(session, page);
    if (page === 'settings') await openSettings(session);
    if (page === 'stats') {
      await waitFor(() => session.execute(`
        const chip = [...document.querySelectorAll(".filter-bars .chip")].find((c) => c.textContent === "All time");
        if (chip && chip.getAttribute("aria-pressed") !== "true") chip.click();
        return document.querySelectorAll(".match-history tr.match-row").length === ${matches.length};`), { what: 'every match on My Stats' });
    }
    if (page === 'climb') await waitFor(() => session.execute('return document.querySelector(".climb-leg__button") !== null'), { what: 'the climb path' });
    await frameAtEnd(session, page);
  }
  await openPage(session, 'stats');
  await session.execute('document.querySelector(".deck-list tr.deck-row").click()');
  await waitFor(() => session.execute('return document.querySelector(".deck-detail") !== null'), { what: 'the deck detail' });
  await frameAtEnd(session, 'a deck\'s detail');
});

test('a page opens at its top, whatever the last one was scrolled to', async () => {
  const { session } = run;
  await openSettings(session);
  await frameAtEnd(session, 'settings');
  await session.execute('document.activeElement?.blur()');
  await session.keys('2');
  await waitFor(async () => (await session.execute('return document.querySelector(".topbar h1").textContent')) === phrase('en', 'page.stats'), { what: 'My Stats' });
  const offsets = await session.execute('return [document.querySelector(".content").scrollTop, document.scrollingElement.scrollTop]');
  assert.deepEqual(offsets, [0, 0]);
});

test('a deck opened low on My Stats shows its detail from the top, and back shows the list where it was', async () => {
  const { session } = run;
  await openPage(session, 'stats');
  await waitFor(() => session.execute('return document.querySelector(".deck-list tr.deck-row") !== null'), { what: 'the deck list' });
  const listTop = await session.execute(`
    const content = document.querySelector(".content");
    const row = document.querySelector(".deck-list tr.deck-row");
    content.scrollTop = row.getBoundingClientRect().top - content.getBoundingClientRect().top + content.scrollTop - 40;
    const top = content.scrollTop;
    row.click();
    return top;`);
  assert.ok(listTop > 200, `the list scrolled down to its decks (${listTop} px)`);
  await waitFor(() => session.execute('return document.querySelector(".deck-detail") !== null'), { what: 'the deck detail' });
  assert.equal(await session.execute('return document.querySelector(".content").scrollTop'), 0);
  await session.execute('document.querySelector(".deck-detail button.link").click()');
  await waitFor(() => session.execute('return document.querySelector(".deck-list tr.deck-row") !== null'), { what: 'the list again' });
  const back = await session.execute('return document.querySelector(".content").scrollTop');
  assert.ok(Math.abs(back - listTop) <= 1, `back at ${back} px, left at ${listTop} px`);
});

test('on Settings scrolled to its end the themes picker opens its whole panel inside the window', async () => {
  const { session } = run;
  await openSettings(session);
  const seen = await frameAtEnd(session, 'settings');
  await (await session.find('.themes-picker__toggle')).click();
  const panel = await waitFor(() => session.execute(`
    const el = document.querySelector(".themes-picker__panel");
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, options: el.querySelectorAll('[role="option"]').length };`), { what: 'the themes panel' });
  assert.ok(inside(panel, seen.window), `the panel ${JSON.stringify(panel)} inside the ${seen.window.width}×${seen.window.height} window`);
  assert.equal(panel.options, 11);
  // Every skin can be reached in the panel: the list scrolls within it when the window is short.
  const last = await session.find('.themes-picker__option[data-skin="tezzeret"]');
  await last.click();
  await waitFor(() => session.execute('return document.documentElement.getAttribute("data-skin") === "tezzeret" && document.querySelector(".themes-picker__panel") === null'), { what: 'the last skin chosen' });
  await applyLook(session, 'classic', 'dark');
});

// Each selection of Settings, and whether its chosen text shows whole; each row's text, and how wide it
// is given; and the cards in rows, as [left, right, top, height] of each, grouped by their top edge.
const kSettingsLayout = `
  const page = document.querySelector(".settings-page");
  const selects = [...page.querySelectorAll("select")].map((s) => ({
    row: s.closest("[data-row]")?.dataset.row ?? s.closest("[data-card]")?.dataset.card,
    chosen: s.options[s.selectedIndex]?.textContent,
    scrollWidth: s.scrollWidth, clientWidth: s.clientWidth,
  }));
  const texts = [...page.querySelectorAll(".settings-row__text")].map((t) => ({ text: t.textContent.slice(0, 40), width: t.getBoundingClientRect().width }));
  const bounds = page.getBoundingClientRect();
  const rows = new Map();
  for (const card of page.querySelectorAll(":scope > .settings-card")) {
    const r = card.getBoundingClientRect();
    const key = Math.round(r.top);
    if (!rows.has(key)) rows.set(key, []);
    rows.get(key).push({ card: card.dataset.card, left: r.left - bounds.left, right: bounds.right - r.right, height: Math.round(r.height) });
  }
  return { selects, texts, rows: [...rows.values()] };`;

async function setLanguage(session, locale) {
  await session.execute(`
    const select = [...document.querySelectorAll('[data-card="appearance"] select')].find((s) => [...s.options].some((o) => o.value === "de"));
    select.value = arguments[0];
    select.dispatchEvent(new Event("change", { bubbles: true }));`, locale);
  await waitFor(async () => (await session.execute('return document.querySelector(".topbar h1").textContent')) === phrase(locale, 'page.settings'), {
    what: `Settings in ${locale}`,
  });
}

async function setWidth(session, width) {
  const height = 860;
  await session.evaluate('await window.__MLG__.window.setSize(arguments[0], arguments[1])', width, height);
  await waitFor(() => session.execute('return innerWidth === arguments[0] && innerHeight === arguments[1]', width, height), { what: `a ${width} px window` });
  await session.execute('return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
}

test('Settings at 1024 and 1280 px, in English and German: every chosen text whole, labels as lines, rows filled', async () => {
  const { session } = run;
  await openSettings(session);
  try {
    for (const width of [1024, 1280]) {
      await setWidth(session, width);
      for (const locale of ['en', 'de']) {
        await setLanguage(session, locale);
        const { selects, texts, rows } = await session.execute(kSettingsLayout);
        const where = `${width} px, ${locale}`;
        assert.ok(selects.length >= 6, `${where}: ${selects.length} selections`);
        for (const s of selects) assert.ok(s.scrollWidth <= s.clientWidth, `${where}: "${s.chosen}" (${s.row}) needs ${s.scrollWidth} px, has ${s.clientWidth}`);
        // A label is given at least the room of a short sentence, never a column of two or three words.
        for (const t of texts) assert.ok(t.width >= 220, `${where}: "${t.text}" gets ${Math.round(t.width)} px`);
        for (const row of rows) {
          const names = row.map((c) => c.card).join(', ');
          assert.ok(Math.abs(row[0].left) <= 1 && Math.abs(row[row.length - 1].right) <= 1, `${where}: the row ${names} spans the page (${JSON.stringify(row)})`);
          assert.equal(new Set(row.map((c) => c.height)).size, 1, `${where}: the cards ${names} are one height (${JSON.stringify(row)})`);
        }
      }
    }
  } finally {
    await setLanguage(session, 'en');
    await setWidth(session, 1280);
  }
});

// The colour that the current skin gives the accent fill, as the view computes it.
const kAccent = `
  const probe = document.createElement("span");
  probe.style.background = "var(--accent-fill)";
  document.body.append(probe);
  const colour = getComputedStyle(probe).backgroundColor;
  probe.remove();
  return colour;`;

test('the active filter chips of My Stats and the Decks board take the skin\'s accent', async () => {
  const { session } = run;
  for (const theme of ['dark', 'light']) {
    const seen = [];
    for (const skin of ['classic', 'jace', 'chandra']) {
      assert.equal((await applyLook(session, skin, theme)).value, true);
      const accent = await session.execute(kAccent);
      await openPage(session, 'stats');
      const stats = await waitFor(() => session.execute(`
        const chip = document.querySelector('.filter-bars .chip[aria-pressed="true"]');
        return chip && getComputedStyle(chip).backgroundColor;`), { what: 'an active chip on My Stats' });
      await openPage(session, 'daily');
      const board = await waitFor(() => session.execute(`
        const chip = document.querySelector(".chip--color");
        if (!chip) return null;
        if (chip.getAttribute("aria-pressed") !== "true") chip.click();
        const active = document.querySelector('.chip--color[aria-pressed="true"]');
        return active && getComputedStyle(active).backgroundColor;`), { what: 'an active colour chip on the board' });
      await session.execute('document.querySelector(\'.chip--color[aria-pressed="true"]\')?.click()');
      assert.deepEqual({ stats, board }, { stats: accent, board: accent }, `${skin} ${theme}`);
      seen.push(accent);
    }
    assert.equal(new Set(seen).size, seen.length, `${theme}: each skin its own accent (${seen.join(', ')})`);
  }
  await applyLook(session, 'classic', 'dark');
});
