'use strict';
// The build's catalogue step (scripts/galaxy-catalogue) against doubles of the card-data service's
// bulk-data listing and its download host, under their real names: the first run downloads and
// converts the "Default Cards" file, the next ones reuse it (the listing asked at most once a day, the
// file downloaded again only when the listing names another), and every failure (the listing down,
// hanging or changed, a download cut short or damaged, a file that does not convert) is one line that
// says what the build gets instead: the last good catalogue, else none.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const road = require('../lib/road');
const bulk = require('../fixtures/bulk_cards');
const { cardBulk } = require('../routes/card_bulk');
const { runCatalogueStep, catalogueFolder } = require('../lib/catalogue_step');

const kApi = 'api.scryfall.com';
const kDay = 24 * 60 * 60 * 1000;

const first = bulk.bulkFile(bulk.kFirst);
const newer = bulk.bulkFile(bulk.kNewer);
const firstEntry = bulk.entry(first, { updatedAt: bulk.kFirst.updatedAt, stamp: bulk.kFirst.stamp });
const newerEntry = bulk.entry(newer, { updatedAt: bulk.kNewer.updatedAt, stamp: bulk.kNewer.stamp });

// A file of the listed sizes whose compression breaks in the middle, and one that is whole gzip data
// but not a list of cards.
const damaged = (() => {
  const bytes = Buffer.from(newer.gzip);
  for (let i = 5000; i < 5400; i++) bytes[i] ^= 0xa5;
  return { plain: newer.plain, gzip: bytes };
})();
const notCards = (() => {
  const plain = Buffer.from('{"object": "error", "code": "not_found", "details": "No such file."}\n');
  return { plain, gzip: zlib.gzipSync(plain) };
})();
const damagedEntry = bulk.entry(damaged, { updatedAt: '2026-12-06T09:00:00.000+00:00', stamp: '20261206090000' });
const notCardsEntry = bulk.entry(notCards, { updatedAt: '2026-12-07T09:00:00.000+00:00', stamp: '20261207090000' });

const files = new Map([
  [firstEntry, first], [newerEntry, newer], [damagedEntry, damaged], [notCardsEntry, notCards],
].map(([entry, file]) => [new URL(entry.download_uri).pathname, file]));

const service = cardBulk({ files });
service.listed = firstEntry;

let doubles;
const cacheHome = road.file('cache');
const folder = catalogueFolder(cacheHome);
const catalogueDir = path.join(folder, 'catalogue');

before(async () => {
  doubles = await road.doubles({ routes: [service.routes] });
});

after(async () => {
  if (doubles) await doubles.close();
});

const runScript = () => runCatalogueStep({ cacheHome });

// The lines of a run that tell a failure: exactly one, with no stack trace anywhere.
function problem(result) {
  assert.doesNotMatch(result.err, /^\s+at /m, 'no stack trace');
  const lines = result.lines.filter((l) => /; (the build keeps|this build has no)/.test(l));
  assert.equal(lines.length, 1, `one line for the failure, not:\n${result.err}`);
  assert.match(lines[0], /^galaxy catalogue: /);
  return lines[0];
}

function meta() {
  return JSON.parse(fs.readFileSync(path.join(catalogueDir, 'universe-meta.json'), 'utf8'));
}

const catalogueTime = () => fs.statSync(path.join(catalogueDir, 'universe.bin')).mtimeMs;
// The listing's copy as if it had been asked more than a day ago.
function ageListing() {
  const at = new Date(Date.now() - kDay - 60_000);
  fs.utimesSync(path.join(folder, 'listing.json'), at, at);
}
const asked = (host) => road.requests({ host }).length;
const leftovers = () => fs.readdirSync(folder).filter((n) => /\.part$|download-|\.new-|\.old-|\.tmp-/.test(n));

test('the catalogue step downloads, converts, reuses and keeps the last good catalogue through every failure', async (t) => {
  await t.test('with the listing out of reach and nothing kept, the build has no catalogue', async () => {
    doubles.setMode(kApi, '/bulk-data', 'reset');
    const r = await runScript();
    doubles.clearModes();
    assert.equal(r.code, 1);
    assert.equal(r.out, '');
    assert.match(problem(r), /the card data could not be checked: api\.scryfall\.com could not be reached: .*; this build has no star catalogue, and the galaxy will say so\.$/);
    assert.equal(fs.existsSync(catalogueDir), false);
  });

  await t.test('the first run asks the listing, downloads the Default Cards file with progress and converts it', async () => {
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.match(r.err, /downloading the card data of 2026-11-28 \(512 kB\) from data\.scryfall\.io/);
    assert.match(r.err, /downloaded 100% \(512 kB of 512 kB\)/);
    assert.match(r.err, /made the star catalogue of the card data of 2026-11-28: 1,400 printings/);
    assert.equal(meta().count, first.printings, 'every printing but the entries the converter leaves out');
    assert.equal(meta().source, 'Scryfall bulk card data, 2026-11-28');
    const [listing] = road.requests({ host: kApi });
    assert.equal(listing.path, '/bulk-data');
    assert.match(listing.userAgent, /^Marrowlight\/\d+\.\d+\.\d+ /);
    assert.equal(listing.headers.accept, 'application/json');
    const downloads = road.requests({ host: bulk.kDownloadHost });
    assert.deepEqual(downloads.map((d) => d.path), [new URL(firstEntry.download_uri).pathname]);
    assert.match(downloads[0].userAgent, /^Marrowlight\//);
    assert.equal(fs.readFileSync(path.join(folder, 'default-cards.json.gz')).equals(first.gzip), true);
    assert.deepEqual(leftovers(), []);
  });

  await t.test('a second run the same day asks nothing and converts nothing', async () => {
    const [listings, downloads, made] = [asked(kApi), asked(bulk.kDownloadHost), catalogueTime()];
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.deepEqual(r.lines, ['galaxy catalogue: the star catalogue of the card data of 2026-11-28 is current (1,400 printings)']);
    assert.deepEqual([asked(kApi), asked(bulk.kDownloadHost), catalogueTime()], [listings, downloads, made]);
  });

  await t.test('a day later the listing is asked again, and the same file is not downloaded again', async () => {
    ageListing();
    const [listings, downloads, made] = [asked(kApi), asked(bulk.kDownloadHost), catalogueTime()];
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.deepEqual([asked(kApi), asked(bulk.kDownloadHost), catalogueTime()], [listings + 1, downloads, made]);
  });

  await t.test('a catalogue made by another converter is made again from the file held, with nothing asked or downloaded', async () => {
    const madeFrom = path.join(catalogueDir, 'made-from.json');
    const stamp = JSON.parse(fs.readFileSync(madeFrom, 'utf8'));
    fs.writeFileSync(madeFrom, JSON.stringify({ ...stamp, converter: 'another' }));
    const [listings, downloads] = [asked(kApi), asked(bulk.kDownloadHost)];
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.deepEqual(r.lines, ['galaxy catalogue: converting the card data of 2026-11-28',
      'galaxy catalogue: made the star catalogue of the card data of 2026-11-28: 1,400 printings']);
    assert.deepEqual([asked(kApi), asked(bulk.kDownloadHost)], [listings, downloads]);
    assert.deepEqual(JSON.parse(fs.readFileSync(madeFrom, 'utf8')), stamp);
    assert.equal(meta().count, first.printings);
  });

  const keeps = /; the build keeps the star catalogue of the card data of 2026-11-28\.$/;
  const failures = [
    ['the listing answers 503', () => doubles.setMode(kApi, '/bulk-data', '503'), /could not be checked: api\.scryfall\.com answered 503/],
    ['the listing hangs', () => doubles.setMode(kApi, '/bulk-data', 'hang'), /could not be checked: api\.scryfall\.com did not answer within 20 s/],
    ['the listing is a maintenance page', () => doubles.setMode(kApi, '/bulk-data', 'html'), /the bulk-data listing changed shape: it is not JSON/],
    ['the listing is no list object', () => (service.listingBody = JSON.stringify({ data: [firstEntry] })), /changed shape: it is not a list object with "data"/],
    ['the listing names no Default Cards', () => (service.listingBody = JSON.stringify({ object: 'list', data: bulk.listing(firstEntry).data.filter((e) => e.type !== 'default_cards') })), /changed shape: it names no "default_cards" file/],
    ['the entry has no download address', () => (service.listingBody = JSON.stringify(bulk.listing({ ...newerEntry, download_uri: undefined }))), /changed shape: its "default_cards" entry has no download_uri/],
    ['the entry points at plain http', () => (service.listingBody = JSON.stringify(bulk.listing({ ...newerEntry, download_uri: newerEntry.download_uri.replace('https:', 'http:') }))), /changed shape: its download_uri is not an https address/],
    ['the entry has no date', () => (service.listingBody = JSON.stringify(bulk.listing({ ...newerEntry, updated_at: 'soon' }))), /changed shape: its "default_cards" entry has no updated_at date/],
    ['the entry\'s size is no byte count', () => (service.listingBody = JSON.stringify(bulk.listing({ ...newerEntry, size: '1.2 GB' }))), /changed shape: its "size" is not a byte count/],
    ['the newer file is cut short', () => {
      service.listed = newerEntry;
      doubles.setMode(bulk.kDownloadHost, new URL(newerEntry.download_uri).pathname, 'truncated');
    }, /the card data of 2026-12-05 did not download: the download (was cut short|broke off)/],
    ['the newer file is missing', () => {
      service.listed = { ...newerEntry, download_uri: newerEntry.download_uri.replace('.json', '-gone.json') };
    }, /the card data of 2026-12-05 did not download: data\.scryfall\.io answered 404/],
    ['the newer file\'s compression is damaged', () => (service.listed = damagedEntry), /the card data of 2026-12-06 did not download: the downloaded file is not whole gzip data/],
    ['the newer file is of other sizes than listed', () => (service.listed = { ...newerEntry, compressed_size: newerEntry.compressed_size + 10 }), /the card data of 2026-12-05 did not download: the download was cut short: \d+ of \d+ bytes/],
    ['the newer file decompresses to another size than listed', () => (service.listed = { ...newerEntry, size: newerEntry.size + 1 }), /the card data of 2026-12-05 did not download: the downloaded file holds \d+ bytes, the listing says \d+/],
    ['the newer file does not convert', () => (service.listed = notCardsEntry), /the card data of 2026-12-07 does not convert: the bulk card file is not a JSON list of cards/],
  ];
  for (const [what, arrange, reason] of failures) {
    await t.test(`${what}: one line, and the last good catalogue stays`, async () => {
      ageListing();
      const made = catalogueTime();
      arrange();
      const r = await runScript();
      doubles.clearModes();
      service.listingBody = null;
      assert.equal(r.code, 0, r.err);
      assert.equal(r.out, `${catalogueDir}\n`);
      const line = problem(r);
      assert.match(line, reason);
      assert.match(line, keeps);
      assert.equal(catalogueTime(), made, 'the catalogue is left as it was');
      assert.equal(meta().count, first.printings);
      assert.deepEqual(leftovers(), []);
    });
  }

  await t.test('a newer file is downloaded in place of the old one and converted', async () => {
    service.listed = newerEntry;
    ageListing();
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.match(r.err, /made the star catalogue of the card data of 2026-12-05: 1,650 printings/);
    assert.equal(meta().count, newer.printings);
    assert.equal(meta().source, 'Scryfall bulk card data, 2026-12-05');
    assert.equal(fs.readFileSync(path.join(folder, 'default-cards.json.gz')).equals(newer.gzip), true);
    assert.deepEqual(fs.readdirSync(folder).sort(), ['bulk-file.json', 'catalogue', 'default-cards.json.gz', 'listing.json']);
  });

  await t.test('with the listing down and a catalogue kept, the build keeps it', async () => {
    ageListing();
    doubles.setMode(kApi, '/bulk-data', 'reset');
    const r = await runScript();
    doubles.clearModes();
    assert.equal(r.code, 0);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.match(problem(r), /could not be checked: .*; the build keeps the star catalogue of the card data of 2026-12-05\.$/);
  });
});
