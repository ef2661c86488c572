'use strict';
// The build's catalogue step's peak memory (maximum resident set size, from /usr/bin/time) when the
// bulk-data listing arrives as large as it may: 4 MiB of gzip data that would inflate to about 4 GiB
// (a whole listing, then gzip members of blanks), beside a run whose listing answers 503 (the floor
// of Node and the step). Runs on the test road and prints the figures; it asserts nothing.
//
//   tests/harness/road.sh --hosts-file build/tests/harness/product-hosts.txt --host api.scryfall.com \
//     --host data.scryfall.io -- node bench/road/galaxy_catalogue_listing.js

const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const road = require('../../tests/harness/lib/road');
const bulk = require('../../tests/harness/fixtures/bulk_cards');
const { cardBulk } = require('../../tests/harness/routes/card_bulk');

const kCap = 4 << 20;
const kScript = path.resolve(__dirname, '../../scripts/galaxy-catalogue');

// A listing answer of at most `kCap` bytes that inflates to about a thousand times that.
function listingAtTheCap() {
  const first = bulk.bulkFile(bulk.kFirst);
  const entry = bulk.entry(first, { updatedAt: bulk.kFirst.updatedAt, stamp: bulk.kFirst.stamp });
  const head = zlib.gzipSync(Buffer.from(JSON.stringify(bulk.listing(entry))));
  const blanks = zlib.gzipSync(Buffer.alloc(1 << 20, 0x20), { level: 9 });
  const members = Math.floor((kCap - head.length) / blanks.length);
  return { body: Buffer.concat([head, ...Array(members).fill(blanks)]), inflated: head.length + members * (1 << 20) };
}

// Runs the step under /usr/bin/time with a cache folder of its own: { rssMb, line }.
function measuredRun(name) {
  const cacheHome = road.file(`cache-${name}`);
  fs.mkdirSync(cacheHome, { recursive: true });
  return new Promise((resolve) => {
    execFile('/usr/bin/time', ['-v', 'bash', kScript], { env: { ...process.env, XDG_CACHE_HOME: cacheHome } }, (error, out, err) => {
      const rss = Number(/Maximum resident set size \(kbytes\): (\d+)/.exec(err)?.[1]);
      const line = err.split('\n').find((l) => l.startsWith('galaxy catalogue:')) ?? `no line from the step: ${err.trim().split('\n').slice(-3).join(' | ')}`;
      resolve({ rssMb: rss / 1024, line });
    });
  });
}

(async () => {
  const service = cardBulk({ files: new Map() });
  const doubles = await road.doubles({ routes: [service.routes] });
  try {
    const { body, inflated } = listingAtTheCap();
    service.listingBody = body;
    const capped = await measuredRun('capped');
    service.listingBody = null;
    doubles.setMode('api.scryfall.com', '/bulk-data', '503');
    const floor = await measuredRun('floor');
    console.log(`listing of ${(body.length / 1048576).toFixed(2)} MiB gzip (${(inflated / 1073741824).toFixed(2)} GiB inflated): peak ${capped.rssMb.toFixed(1)} MB`);
    console.log(`  ${capped.line}`);
    console.log(`listing answering 503: peak ${floor.rssMb.toFixed(1)} MB`);
  } finally {
    await doubles.close();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
