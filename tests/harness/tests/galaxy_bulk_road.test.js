'use strict';
// A build that reaches the card data embeds the catalogue of its "Default Cards" file: the build's
// catalogue step, run against doubles of the card-data service, makes the very catalogue this program
// was built with (from the same made-up bulk file), and in the program the galaxy shows one star for
// every printing of the file but the entries the converter leaves out, with the file's date in its
// credit line.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const road = require('../lib/road');
const { waitFor } = require('../lib/webdriver');
const bulk = require('../fixtures/bulk_cards');
const { cardBulk } = require('../routes/card_bulk');
const { runCatalogueStep, catalogueFolder } = require('../lib/catalogue_step');

const first = bulk.bulkFile(bulk.kFirst);
const entry = bulk.entry(first, { updatedAt: bulk.kFirst.updatedAt, stamp: bulk.kFirst.stamp });
const service = cardBulk({ files: new Map([[new URL(entry.download_uri).pathname, first]]) });
service.listed = entry;
const embedded = process.env.MLG_GALAXY_BULK;
const day = bulk.kFirst.updatedAt.slice(0, 10);

let doubles;
let run;

before(async () => {
  doubles = await road.doubles({ routes: [service.routes] });
});

after(async () => {
  if (run) await run.close();
  if (doubles) await doubles.close();
});

// A catalogue's header without the time it was made, and its columns.
function catalogue(dir) {
  const { generatedAt, ...meta } = JSON.parse(fs.readFileSync(path.join(dir, 'universe-meta.json'), 'utf8'));
  assert.match(generatedAt, /^\d{4}-\d{2}-\d{2}T/);
  return { meta, bin: fs.readFileSync(path.join(dir, 'universe.bin')) };
}

test('the catalogue step makes what the build embeds, and the galaxy shows its stars and its date', async () => {
  assert.ok(embedded && fs.existsSync(embedded), 'MLG_GALAXY_BULK names the catalogue this program embeds');
  const step = await runCatalogueStep({ cacheHome: road.file('cache') });
  assert.equal(step.code, 0, step.err);
  const made = step.out.trim();
  assert.equal(made, path.join(catalogueFolder(road.file('cache')), 'catalogue'));
  const ours = catalogue(made);
  const theirs = catalogue(embedded);
  assert.deepEqual(ours.meta, theirs.meta);
  assert.ok(ours.bin.equals(theirs.bin), 'the same columns');
  const printings = first.cards.length - first.leftOut;
  assert.equal(ours.meta.count, printings);

  run = await road.launch();
  const { session } = run;
  await waitFor(() => session.execute('return !!document.querySelector(".galaxy-launch")'), { what: 'the galaxy launcher' });
  await (await session.find('.galaxy-launch')).click();
  let seen = null;
  await waitFor(async () => {
    seen = await session.execute(`const w = document.querySelector('.glimmerfen-frame')?.contentWindow;
      const z = w && w.__zqv;
      if (!z || !z.store.state.ready) return null;
      const text = (selector) => w.document.querySelector(selector)?.textContent ?? null;
      return { count: z.universe.count, label: z.store.state.loadLabel, printings: text('.zqv-title__count'),
        credit: text('.zqv-title__credit'), page: document.querySelector('.glimmerfen-page').dataset.state };`);
    return seen !== null && seen.page === 'ready';
  }, { what: 'the galaxy ready in its frame and on the page', timeoutMs: 90000 });
  const shown = printings.toLocaleString('en-US');
  assert.deepEqual(seen, {
    count: printings, label: `${shown} cards charted`, printings: `${shown} printings`,
    credit: `Scryfall bulk card data, ${day}`, page: 'ready',
  });
});
