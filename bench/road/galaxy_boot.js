'use strict';
// The card galaxy's start in the real program at the main window's size (1280 × 860), reported
// (nothing is asserted), over several boots (the first from the launcher, the others through Retry):
//   - fetch and decode: from the catalogue asked for to the checked catalogue in memory;
//   - boot to ready: from the frame's navigation to the galaxy's "ready".
// Run on the road, from the worktree, after a build (the program with the generated catalogue):
//   MLG_PROGRAM=build/galaxy-sample-program/marrowlight MLG_GALAXY_SAMPLE=build/galaxy-sample \
//     tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt --display --bus \
//     -- node bench/road/galaxy_boot.js [boots] [screenshot.png]

const fs = require('node:fs');

const road = require('../../tests/harness/lib/road');
const { waitFor } = require('../../tests/harness/lib/webdriver');

const kBoots = Number(process.argv[2] || 5);
const kShot = process.argv[3];

const kTimes = `const w = document.querySelector('.glimmerfen-frame')?.contentWindow;
  if (!w || !w.__zqv || w.__zqv === window.__benchOld || !w.__zqv.store.state.ready) return null;
  const at = (name) => w.performance.getEntriesByName(name)[0]?.startTime;
  return { fetchDecode: at('glimmerfen:catalogue') - at('glimmerfen:load'), bootToReady: at('glimmerfen:ready'),
    header: at('glimmerfen:columns') - at('glimmerfen:load'), columns: at('glimmerfen:indexing') - at('glimmerfen:columns'),
    check: at('glimmerfen:catalogue') - at('glimmerfen:indexing'),
    size: [w.innerWidth, w.innerHeight], outer: [window.outerWidth, window.outerHeight] };`;

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `median ${median.toFixed(0)} ms, fastest ${sorted[0].toFixed(0)} ms, slowest ${sorted.at(-1).toFixed(0)} ms`;
}

(async () => {
  const run = await road.launch();
  const { session } = run;
  try {
    await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
    await (await session.find('.galaxy-launch')).click();
    const boots = [];
    for (let i = 0; i < kBoots; i++) {
      if (i > 0) {
        // A new document in the frame: the whole start again, the program's caches warm.
        await session.execute(`const frame = document.querySelector('.glimmerfen-frame');
          window.__benchOld = frame.contentWindow.__zqv;
          frame.src = frame.getAttribute('src').split('?')[0] + '?boot=' + arguments[0];`, i);
      }
      let times = null;
      await waitFor(async () => (times = await session.execute(kTimes)) !== null, { what: 'the galaxy ready', timeoutMs: 120000 });
      boots.push(times);
    }
    if (kShot) fs.writeFileSync(kShot, await session.screenshot());
    console.log(`galaxy frame ${boots[0].size.join(' × ')} in a ${boots[0].outer.join(' × ')} window, ${boots.length} boots`);
    console.log(`fetch and decode: ${summary(boots.map((b) => b.fetchDecode))}`);
    console.log(`  the header:                ${summary(boots.map((b) => b.header))}`);
    console.log(`  the columns, as they came: ${summary(boots.map((b) => b.columns))}`);
    console.log(`  the check and index:       ${summary(boots.map((b) => b.check))}`);
    console.log(`boot to ready:    ${summary(boots.map((b) => b.bootToReady))}`);
  } finally {
    await run.close();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
