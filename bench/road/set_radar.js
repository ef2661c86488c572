'use strict';
// The Set Radar in the real program on a busy day's sets bundle (40 sets, six spoiling with 400 cards,
// about 5 MB): the radar drawn after a click on its sidebar button (goal 1 s), and a 400-card gallery
// opened from a set card (goal 500 ms), with the card images it asks for against the cells it holds.
// Runs on the test road and prints the figures; it asserts nothing.
//
//   MLG_PROGRAM=build/marrowlight tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt \
//     --display --bus --host cards.scryfall.io --host svgs.scryfall.io -- node bench/road/set_radar.js
//
// MLG_BENCH_ROUNDS sets the rounds of each (default 5). Times are taken in the page, from the click to
// the frame after the page holds what it draws.

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');
const { openPage } = require('../../tests/harness/lib/main_window');
const fixture = require('../../tests/harness/fixtures/set_radar');
const { routes } = require('../../tests/harness/routes/sets_site');

// Clicks `css` (the first element whose text holds `text`, when given) and answers the ms until the
// frame after the page first holds at least `count` elements of each selector of `wanted` (no script
// is evaluated from text: the page's policy forbids it).
const timeClick = (session, css, text, wanted) => session.executeAsync(`
  const [css, text, wanted, finish] = arguments;
  const target = [...document.querySelectorAll(css)].find((el) => !text || el.textContent.includes(text));
  if (!target) return finish(-1);
  const start = performance.now();
  target.click();
  const holds = () => Object.entries(wanted).every(([sel, count]) => document.querySelectorAll(sel).length >= count);
  const check = () => {
    if (!holds()) return requestAnimationFrame(check);
    requestAnimationFrame(() => finish(performance.now() - start));
  };
  requestAnimationFrame(check);`, css, text, wanted);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const rounds = Number(process.env.MLG_BENCH_ROUNDS || 5);
  const large = fixture.largeBundle();
  const bytes = JSON.stringify(large).length;
  const doubles = await road.doubles({ routes: [routes(), {
    $MLG_SITE_HOST: { cors: true, routes: { '/meta/sets.json': { json: large } } },
    $MLG_SITE_MIRROR_HOST: { cors: true, routes: { '/meta/sets.json': { json: large } } },
  }] });
  const run = await road.launch();
  const { session } = run;
  const radar = [];
  const gallery = [];
  let images = null;
  try {
    await openPage(session, 'sets');
    await waitFor(() => session.execute('return document.querySelectorAll(".set-card").length === 6'), { what: 'the radar', timeoutMs: 60000 });
    for (let i = 0; i < rounds; i++) {
      await openPage(session, 'daily');
      radar.push(await timeClick(session, '.nav-btn[data-page="sets"]', '', { '.set-card': 6, '.live-row': 8 }));
    }
    for (let i = 0; i < rounds; i++) {
      const mark = road.requests().length;
      const ms = await timeClick(session, '.set-card[data-set="zqaa"] button', 'Browse full gallery', { '.gallery-cell': 1 });
      gallery.push(ms);
      if (i === 0) {
        // Once the images near the view are in, what was asked for: each laid-out cell's image at most.
        await waitFor(() => session.execute('return [...document.querySelectorAll(".gallery-cell img")].filter((img) => img.getBoundingClientRect().top < innerHeight).every((img) => img.complete)'), { what: 'the images in view', timeoutMs: 30000 });
        const asked = road.requests().slice(mark).filter((r) => r.host === 'cards.scryfall.io' && r.path.startsWith('/normal/')).length;
        const cells = await session.execute(`return {
          inGallery: ${large.sets[0].cards.length},
          laidOut: document.querySelectorAll(".gallery-cell").length,
          inView: [...document.querySelectorAll(".gallery-cell")].filter((c) => c.getBoundingClientRect().top < innerHeight).length }`);
        images = { ...cells, imagesAsked: asked };
      }
      await session.execute('[...document.querySelectorAll(".gallery__head button")].find((b) => b.textContent === "All sets").click()');
      await waitFor(() => session.execute('return document.querySelectorAll(".set-card").length === 6'), { what: 'the radar again' });
    }
  } finally {
    await run.close();
    await doubles.close();
  }
  console.log(JSON.stringify({
    bundleBytes: bytes,
    sets: large.sets.length,
    rounds,
    radarDrawnMs: { median: Math.round(median(radar)), times: radar.map(Math.round), goal: 1000 },
    galleryOpenedMs: { median: Math.round(median(gallery)), times: gallery.map(Math.round), goal: 500 },
    images,
  }));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
