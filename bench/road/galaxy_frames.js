'use strict';
// The card galaxy's costs in the real program, reported (nothing is asserted), with the generated
// catalogue embedded, the window at 1280 × 860 and the galaxy filling it (immersive mode):
//   - frame time with every printing shown and the camera still, the tier pinned: a plain three.js
//     point cloud of the same stars in the same view, the stars alone, the whole chain at tiers 0 and 2
//     (median of the frame intervals, and each against the plain cloud);
//   - the automatic tiers left alone for a while: where they settle and the frame rate there;
//   - a layout switch: the largest frame interval while it runs against the median before it;
//   - a keystroke in the search to its results in the list and drawn (p50, p95; 120 ms of it is the
//     pause the search waits for after the last key).
// Run on the road, from the worktree, after a build:
//   MLG_PROGRAM=build/galaxy-sample-program/marrowlight MLG_GALAXY_SAMPLE=build/galaxy-sample tests/harness/road.sh \
//     --hosts-file build/tests/harness/product-hosts.txt --display --bus -- node bench/road/galaxy_frames.js [frames]

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');

const kFrames = Number(process.argv[2] || 30);
const kAutoSeconds = 40;

const median = (sorted) => sorted[Math.floor(sorted.length / 2)];
const pct = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const ms = (v) => `${v.toFixed(1)} ms`;

// In the frame's page: the intervals between the next `n` drawn frames, sorted.
const kIntervals = `
  const done = arguments[arguments.length - 1];
  const n = arguments[0];
  const times = [];
  let last = 0;
  const step = (t) => {
    if (last) times.push(t - last);
    last = t;
    if (times.length < n) requestAnimationFrame(step);
    else done(times.sort((a, b) => a - b));
  };
  requestAnimationFrame(step);`;

// In the frame's page: frame intervals for `before` frames, then a click on a layout button, then
// frames until the morph has ended and `after` more; answers both lists (unsorted, in order).
const kSwitch = `
  const done = arguments[arguments.length - 1];
  const [layout, before, after] = arguments;
  const { scene } = window.__zqv;
  const calm = [];
  const during = [];
  let last = 0;
  let clicked = false;
  let left = after;
  const step = (t) => {
    if (last) (clicked ? during : calm).push(t - last);
    last = t;
    if (!clicked && calm.length >= before) {
      clicked = true;
      document.querySelector('.zqv-switch__layout[data-layout="' + layout + '"]').click();
    } else if (clicked && scene.settled() && --left <= 0) {
      done({ calm, during });
      return;
    }
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

// In the frame's page: arms a timer on the next keydown in the search field that stops when the
// results list has changed and the frame after it was drawn; answers the last measure on asking.
const kKeyTimer = `
  const input = document.querySelector('.zqv-search__input');
  const list = document.querySelector('.zqv-search__results');
  window.__keyTimes = [];
  let started = 0;
  input.addEventListener('keydown', () => { started = performance.now(); }, true);
  new MutationObserver(() => {
    if (!started) return;
    const t0 = started;
    started = 0;
    const listed = performance.now() - t0;
    requestAnimationFrame(() => window.__keyTimes.push([listed, performance.now() - t0]));
  }).observe(list, { childList: true });
  return true;`;

async function main() {
  const doubles = await road.doubles({ routes: [{}] });
  const run = await road.launch();
  const { session } = run;
  try {
    await session.call('POST', session.path('/window/rect'), { width: 1280, height: 860 }).catch(() => {});
    await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
    await (await session.find('.galaxy-launch')).click();
    await waitFor(() => session.execute('return document.querySelector(".glimmerfen-page")?.dataset.state === "ready"'), { what: 'the galaxy', timeoutMs: 120000 });
    await (await session.find('.glimmerfen-expand')).click();
    const size = await session.execute('const r = document.querySelector(".glimmerfen-frame").getBoundingClientRect(); return [innerWidth, innerHeight, Math.round(r.width), Math.round(r.height), devicePixelRatio]');
    await session.switchToFrame(await session.find('.glimmerfen-frame'));
    await session.waitForElement('.zqv-title__enter');
    // The galaxy's layer is zoomed, where the driver's own element clicks miss: its buttons are pressed from the page.
    await session.execute('document.querySelector(".zqv-title__enter").click()');
    // Every printing, the camera still, nothing selected.
    await session.execute(`const { store } = window.__zqv;
      store.patchFilter({ hideTokens: false });
      store.patchVisual({ autoRotate: false });
      store.set('selected', -1);`);
    await waitFor(() => session.execute('return window.__zqv.scene.settled()'), { what: 'the camera at rest', timeoutMs: 120000 });
    const shown = await session.execute('return window.__zqv.store.state.matchCount');
    console.log(`window ${size[0]} × ${size[1]}, galaxy ${size[2]} × ${size[3]} at device pixel ratio ${size[4]}, ${shown} stars shown, ${kFrames} frames a figure`);

    const figure = async (mode, tier) => {
      await session.execute('window.__zqv.scene.pinTier(arguments[1]); window.__zqv.scene.setDrawMode(arguments[0])', mode, tier);
      await session.call('POST', session.path('/execute/async'), { script: kIntervals, args: [4] });
      return session.call('POST', session.path('/execute/async'), { script: kIntervals, args: [kFrames] });
    };
    const plain = median(await figure('plain', 0));
    console.log(`plain three.js points: ${ms(plain)} a frame`);
    for (const [mode, tier] of [['stars', 0], ['full', 0], ['full', 2]]) {
      const t = median(await figure(mode, tier));
      console.log(`${mode === 'stars' ? 'stars only' : 'full chain'}, tier ${tier}: ${ms(t)} a frame, ${(t / plain).toFixed(2)} × the plain cloud`);
    }

    // The automatic tiers, from the framed start tier.
    await session.execute('window.__zqv.scene.pinTier(2); window.__zqv.scene.pinTier(null); window.__zqv.scene.setDrawMode("full")');
    const tiers = [];
    const started = Date.now();
    while (Date.now() - started < kAutoSeconds * 1000) {
      const at = await session.execute('return [window.__zqv.scene.tier, window.__zqv.store.state.stats.fps]');
      if (!tiers.length || tiers[tiers.length - 1][0] !== at[0]) tiers.push(at);
      await new Promise((r) => setTimeout(r, 1000));
    }
    const settled = median(await session.call('POST', session.path('/execute/async'), { script: kIntervals, args: [kFrames] }));
    const tierNow = await session.execute('return window.__zqv.scene.tier');
    console.log(`automatic tiers over ${kAutoSeconds} s: ${tiers.map(([t, f]) => `tier ${t} (${f} fps)`).join(' → ')}; settled at tier ${tierNow}, ${(1000 / settled).toFixed(1)} fps`);

    // Layout switches, tier pinned where it settled.
    await session.execute('window.__zqv.scene.pinTier(arguments[0])', tierNow);
    for (const layout of ['timeline', 'sets', 'colorwheel', 'sphere', 'price', 'galaxy']) {
      const { calm, during } = await session.call('POST', session.path('/execute/async'), { script: kSwitch, args: [layout, 8, 4] });
      const base = median([...calm].sort((a, b) => a - b));
      const worst = Math.max(...during);
      console.log(`switch to ${layout}: largest frame ${ms(worst)} against ${ms(base)} before (${(worst / base).toFixed(2)} ×), ${during.length} frames`);
    }

    // Keystrokes: each key waits for its own results before the next.
    await session.execute(kKeyTimer);
    await session.execute('document.querySelector(".zqv-search__input").focus()');
    for (const word of ['storm', 'angel', 'dragon', 'of the']) {
      await session.execute('const i = document.querySelector(".zqv-search__input"); i.value = ""; i.dispatchEvent(new Event("input"));');
      await waitFor(() => session.execute('return document.querySelector(".zqv-search__results").children.length === 0'), { what: 'the results cleared' });
      for (const ch of word) {
        const before = await session.execute('return window.__keyTimes.length');
        await session.keys(ch);
        await waitFor(async () => (await session.execute('return window.__keyTimes.length')) > before, { what: `results after "${ch}"`, timeoutMs: 30000 });
      }
    }
    const times = await session.execute('return window.__keyTimes');
    for (const [k, what] of [[0, 'in the list'], [1, 'drawn (the next frame)']]) {
      const keys = times.map((t) => t[k]).sort((a, b) => a - b);
      console.log(`keystroke to results ${what}: p50 ${ms(median(keys))}, p95 ${ms(pct(keys, 95))}, slowest ${ms(keys[keys.length - 1])} (${keys.length} keys)`);
    }
  } finally {
    await run.close();
    await doubles.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
