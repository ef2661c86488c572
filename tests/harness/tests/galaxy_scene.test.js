'use strict';
// The card galaxy's scene and interface in the real program with the generated catalogue embedded:
// a name typed into the search and Enter open the card panel with the card-data double's text; a
// click on a star's place on screen selects that star; each of the six layouts morphs the stars to
// new places; a screenshot shows stars.
//
// The scene draws a few frames a second in software here, so nothing waits on time: positions are
// taken only once every star looked at stood still across two drawn frames, and each step waits for
// what the page shows.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const { watchPage, pageTrouble } = require('../lib/page_watch');
const { litShare } = require('../lib/galaxy_frame');
const sample = require('../lib/galaxy_sample');

const catalogue = sample.read(process.env.MLG_GALAXY_SAMPLE);
const kLayouts = ['timeline', 'sets', 'colorwheel', 'sphere', 'price', 'galaxy'];
// The sky between the galaxy's panels (command bar and search, filters, switcher, colour pie).
const kSky = { top: 60, right: 140, bottom: 120, left: 320 };

const TINY_JPEG = Buffer.from(
  '/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDA0MDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==',
  'base64',
);

// The card-data double: every card's text names its id, so the panel shows the text of the card asked.
const cardText = (id) => `Road text of ${id}.`;
const routes = {
  'api.scryfall.com': {
    cors: true,
    routes: {
      '/cards/*': (req) => {
        const id = decodeURIComponent(req.path.slice('/cards/'.length));
        return { json: { object: 'card', id, type_line: 'Instant', mana_cost: '{R}', oracle_text: cardText(id), flavor_text: 'Road flavour.' } };
      },
    },
  },
  // Card images without CORS: the card panel shows them, while the sprites near the camera, which must
  // read them, count them as failed (so a click lands on the stars, not on a card image).
  'cards.scryfall.io': { routes: { '/*': { body: TINY_JPEG, type: 'image/jpeg' } } },
};

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [routes] });
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

// In the frame's page: the galaxy's store and scene.
const inGalaxy = (session, body, ...args) => session.execute(`const { store, scene, universe } = window.__zqv; ${body}`, ...args);

// The places of `stars` that are shown, after the scene drew two more frames: [[index, x, y, depth], ...]
// in the frame's CSS pixels (null places for stars off screen).
const kPlacesAfterTwoFrames = `
  const done = arguments[arguments.length - 1];
  const { scene } = window.__zqv;
  const want = scene.frames + 2;
  const step = () => {
    if (scene.frames < want) return requestAnimationFrame(step);
    done(arguments[0].map((i) => { const p = scene.starShown(i) ? scene.starOnScreen(i) : null; return p ? [i, p.x, p.y, p.depth] : [i, null, null, null]; }));
  };
  requestAnimationFrame(step);`;

// Waits until every star of `stars` stood still (within a quarter pixel) across two drawn frames and
// answers the places of those on screen. One page call per two frames, so a slow frame never runs
// into the driver's script timeout.
async function stillStars(session, stars) {
  let before = null;
  const still = await waitFor(async () => {
    const now = await session.call('POST', session.path('/execute/async'), { script: kPlacesAfterTwoFrames, args: [stars] });
    const same = before !== null && now.every(([, x, y], k) => (x === null) === (before[k][1] === null) && (x === null || Math.hypot(x - before[k][1], y - before[k][2]) < 0.25));
    before = now;
    return same ? now : null;
  }, { what: 'the stars to come to rest', timeoutMs: 240000 });
  return still.filter(([, x]) => x !== null);
}

// A button of the frame's page pressed. The galaxy's layer is zoomed, and the driver's own element
// clicks miss inside zoomed elements here, so the page's button is clicked from the page.
const press = (session, css) => session.execute('document.querySelector(arguments[0]).click()', css);

// A real click at a point of the frame's page: the pointer moves over the main window, where the frame lies.
async function clickAt(session, x, y) {
  await session.switchToFrame(null);
  const frame = await session.execute('const r = document.querySelector(".glimmerfen-frame").getBoundingClientRect(); return [r.x, r.y]');
  x += frame[0];
  y += frame[1];
  await session.call('POST', session.path('/actions'), {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
    }],
  });
  await session.call('DELETE', session.path('/actions'));
  await session.switchToFrame(await session.find('.glimmerfen-frame'));
}

// The step running now, named in the output when one fails.
const step = (name) => process.stderr.write(`galaxy scene: ${name}\n`);

test('search, card panel, a star clicked, six layouts and stars on screen', async () => {
  step('launch');
  run = await road.launch();
  const { session } = run;
  await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
  await (await session.find('.galaxy-launch')).click();
  await waitFor(() => session.execute('return document.querySelector(".glimmerfen-page")?.dataset.state === "ready"'), { what: 'the galaxy ready', timeoutMs: 90000 });
  await session.switchToFrame(await session.find('.glimmerfen-frame'));
  await watchPage(session);

  step('title screen');
  // Into the galaxy from its title screen.
  await session.waitForElement('.zqv-title__enter');
  await press(session, '.zqv-title__enter');
  await waitFor(() => inGalaxy(session, 'return store.state.shell === "play"'), { what: 'the exploring shell' });

  step('search');
  // A name, typed, and Enter: the card panel with the double's text for that printing.
  const name = catalogue.cardNames(1, 200)[0];
  const query = name.toLowerCase();
  await session.execute('document.querySelector(".zqv-search__input").focus()');
  await session.keys(query);
  await session.keys('\uE007');
  await waitFor(() => inGalaxy(session, 'return store.state.selected >= 0'), { what: 'Enter to select the first result' });
  const picked = await inGalaxy(session, 'const i = store.state.selected; return { i, name: universe.name(i), id: universe.uuid(i), first: universe.search(arguments[0])[0] };', query);
  assert.equal(picked.name, name);
  assert.equal(picked.i, picked.first);
  await waitFor(() => session.execute('return document.querySelector(".zqv-card__oracle")?.textContent'), { what: 'the card text' });
  assert.equal(await session.execute('return document.querySelector(".zqv-card__name").textContent'), name);
  assert.equal(await session.execute('return document.querySelector(".zqv-card__oracle").textContent'), cardText(picked.id));
  assert.ok(road.requests({ host: 'api.scryfall.com', path: `/cards/${picked.id}` }).length >= 1, 'the panel asked the card-data service');

  step('a star clicked');
  // The search narrowed the sky to that name; the panel closes and a click on one of its stars selects it.
  await press(session, '.zqv-card__close');
  await waitFor(() => inGalaxy(session, 'return store.state.selected === -1'), { what: 'the card to close' });
  await inGalaxy(session, 'store.patchVisual({ autoRotate: false })');
  // The scene takes a filter change at its next frame.
  const shown = await waitFor(() => inGalaxy(session, `const want = universe.applyFilter(store.state.filter, new Uint8Array(universe.count));
    const out = []; for (let i = 0; i < universe.count; i++) if (scene.starShown(i)) out.push(i);
    return out.length === want && store.state.matchCount === want ? out : null;`), { what: 'the narrowed sky drawn' });
  assert.ok(shown.length > 0 && shown.length < 200, `the sky narrowed to the name (${shown.length} stars)`);
  const places = await stillStars(session, shown);
  const view = await session.execute('return [innerWidth, innerHeight]');
  // The nearest star well inside the free view: a star drawn over it lies behind it, so the pick (which
  // keeps the nearest) cannot take another.
  const target = places.filter(([, x, y]) => x > 320 && x < view[0] - 360 && y > 80 && y < view[1] - 140).sort((a, b) => a[3] - b[3])[0];
  assert.ok(target, `a star inside the view among ${places.length}`);
  await clickAt(session, target[1], target[2]);
  await waitFor(async () => (await inGalaxy(session, 'return store.state.selected')) === target[0], { what: `the click to select star ${target[0]}` })
    .catch(async (e) => {
      e.message += ` (selected ${await inGalaxy(session, 'return store.state.selected')})`;
      throw e;
    });
  await session.keys('\uE00C');
  await waitFor(() => inGalaxy(session, 'return store.state.selected === -1'), { what: 'the card closed again' });

  step('layouts');
  // Six layouts: each button morphs the stars to that layout's places.
  const probe = shown.slice(0, 12);
  let before = await inGalaxy(session, 'return arguments[0].map((i) => scene.starWorld(i))', probe);
  for (const layout of kLayouts) {
    await press(session, `.zqv-switch__layout[data-layout="${layout}"]`);
    await waitFor(() => inGalaxy(session, 'return store.state.layout === arguments[0] && scene.settled()', layout), { what: `the ${layout} layout at rest`, timeoutMs: 120000 });
    const now = await inGalaxy(session, 'return arguments[0].map((i) => scene.starWorld(i))', probe);
    const moved = now.filter((p, k) => Math.hypot(p[0] - before[k][0], p[1] - before[k][1], p[2] - before[k][2]) > 1).length;
    assert.ok(moved >= probe.length / 2, `${layout}: ${moved} of ${probe.length} stars moved`);
    assert.equal(await session.execute('return document.querySelector(".zqv-switch__layout[aria-pressed=true]").dataset.layout'), layout);
    before = now;
  }
  assert.deepEqual(await pageTrouble(session), []);

  step('screenshot');
  // Stars on screen: many small lights on black, the whole sky back and framed ("f").
  await session.execute('document.querySelector(".zqv-search__input").focus()');
  await session.keys('\uE00C');
  await session.execute('document.activeElement.blur()');
  await session.keys('f');
  await waitFor(() => inGalaxy(session, 'return store.state.filter.query === "" && scene.settled()'), { what: 'the whole sky framed', timeoutMs: 240000 });
  await session.switchToFrame(null);
  await waitFor(async () => (await litShare(session, kSky)) > 0.002, { what: 'stars in a screenshot', timeoutMs: 60000 });
  assert.ok((await litShare(session, kSky)) < 0.6, 'a starfield, not a lit screen');
});
