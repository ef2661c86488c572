'use strict';
// The real program's refresh-to-board time: from a reload of the main window with no stored feed to
// the featured board's eight decks on screen, with a bundle of about a thousand decks from the site
// double. Runs on the test road and prints the figures; it asserts nothing.
//
//   MLG_PROGRAM=build/marrowlight MLG_META_OFF_DECKS=968 \
//     tests/harness/road.sh --display --bus --host cards.scryfall.io --host api.scryfall.com -- \
//     node bench/meta_board_road.js
//
// MLG_BENCH_ROUNDS sets the number of reloads (default 5). The driver polls the page, so each figure
// includes up to one poll interval (10 ms) and the driver's own round trip.

const road = require('../tests/harness/lib/road');
const { waitFor } = require('../tests/harness/lib/webdriver');
const { site } = require('../tests/harness/routes/meta_site');

async function main() {
  const rounds = Number(process.env.MLG_BENCH_ROUNDS || 5);
  const doubles = await road.doubles({ routes: [require.resolve('../tests/harness/routes/meta_site.js')] });
  const run = await road.launch();
  const { session } = run;
  const count = 'return document.querySelectorAll(".board .deck-card").length';
  const times = [];
  try {
    await waitFor(async () => (await session.execute(count)) === 8, { what: 'the first board', timeoutMs: 60000 });
    for (let i = 0; i < rounds; i++) {
      await session.execute('localStorage.removeItem("kst.meta.lastGood"); localStorage.removeItem("kst.meta.snapshot"); localStorage.removeItem("kst.meta.lastDiff");');
      // The old document is marked, so a board still on screen before the reload is not counted.
      await session.execute('window.__mlgBenchOld = true');
      const start = process.hrtime.bigint();
      await session.execute('location.reload()');
      for (;;) {
        let shown = 0;
        try {
          shown = await session.execute('return window.__mlgBenchOld ? 0 : document.querySelectorAll(".board .deck-card").length');
        } catch {
          // The page is between documents.
        }
        if (shown === 8) break;
        if (Number(process.hrtime.bigint() - start) / 1e6 > 60000) throw new Error('no board within 60 s of a reload');
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
  } finally {
    await run.close();
    await doubles.close();
  }
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const bytes = JSON.stringify(site.latest).length;
  console.log(JSON.stringify({ decks: Object.keys(site.latest.decks).length, bundleBytes: bytes, rounds, medianMs: Math.round(median), times: times.map(Math.round) }));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
