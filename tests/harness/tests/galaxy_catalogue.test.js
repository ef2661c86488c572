'use strict';
// The build's catalogue step (scripts/galaxy-catalogue) against doubles of the card-data service's
// bulk-data listing and its download host, under their real names: the first run downloads and
// converts the "Default Cards" file, the next ones reuse it (the listing asked at most once a day, the
// file downloaded again only when the listing names another), and every failure (the listing down,
// hanging, changed or inflating past its bound, a download cut short, stalled, damaged or longer than
// listed, a file that does not convert or holds no usable card) is one line that says what the build
// gets instead: the last good catalogue, else none. A run stopped by a signal, or one that died,
// leaves nothing half-made for long.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const road = require('../lib/road');
const bulk = require('../fixtures/bulk_cards');
const { cardBulk } = require('../routes/card_bulk');
const { runCatalogueStep, startCatalogueStep, catalogueFolder } = require('../lib/catalogue_step');
const { waitFor } = require('../lib/webdriver');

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
// Files that hold no card the catalogue can use: an empty list, and the newer file's cards with their
// release date under another name.
const packed = (plain) => ({ plain, gzip: zlib.gzipSync(plain) });
const emptyList = packed(Buffer.from('[]\n'));
const renamedDate = packed(Buffer.from(`[\n${newer.cards.map(({ released_at: date, ...card }) => JSON.stringify({ ...card, release_date: date })).join(',\n')}\n]\n`));

// An entry of the given day for a file.
const entryOn = (file, day) => bulk.entry(file, { updatedAt: `${day}T09:00:00.000+00:00`, stamp: `${day.replace(/-/g, '')}090000` });
const damagedEntry = entryOn(damaged, '2026-12-06');
const notCardsEntry = entryOn(notCards, '2026-12-07');
const emptyEntry = entryOn(emptyList, '2026-12-08');
const renamedEntry = entryOn(renamedDate, '2026-12-09');
// Sent as they come: plain data past the 1,000 bytes the listing gives it; half the gzip data, then
// nothing more (also for the runs stopped on the way); the whole gzip data, its first byte alone.
const longerEntry = { ...entryOn(newer, '2026-12-10'), size: 1000 };
const stalledEntry = entryOn(newer, '2026-12-11');
const oneByteEntry = entryOn(newer, '2026-12-12');
const stoppedEntry = entryOn(newer, '2026-12-13');
const gzipped = { 'content-encoding': 'gzip' };
const half = { answer: { type: 'application/json', headers: gzipped, pieces: [newer.gzip.subarray(0, newer.gzip.length >> 1)], length: newer.gzip.length, stall: true } };

const files = new Map([
  [firstEntry, first], [newerEntry, newer], [damagedEntry, damaged], [notCardsEntry, notCards],
  [emptyEntry, emptyList], [renamedEntry, renamedDate],
  [longerEntry, { answer: { type: 'application/json', pieces: [newer.plain.subarray(0, 1000), newer.plain.subarray(1000, 1001)], length: newer.plain.length, stall: true } }],
  [stalledEntry, half], [stoppedEntry, half],
  [oneByteEntry, { answer: { type: 'application/json', headers: gzipped, pieces: [newer.gzip.subarray(0, 1), newer.gzip.subarray(1)] } }],
].map(([entry, file]) => [new URL(entry.download_uri).pathname, file]));

// A listing of a few kB that inflates to more than its 4 MiB bound: the whole answer, then blanks.
const inflating = zlib.gzipSync(Buffer.concat([Buffer.from(JSON.stringify(bulk.listing(firstEntry))), Buffer.alloc(5 << 20, 0x20)]));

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
// The first file is still the one held, under its name, with nothing else beside it.
function firstFileHeld() {
  assert.deepEqual(fs.readdirSync(folder).sort(), ['bulk-file.json', 'catalogue', 'default-cards.json.gz', 'listing.json']);
  assert.equal(fs.readFileSync(path.join(folder, 'default-cards.json.gz')).equals(first.gzip), true);
  assert.equal(JSON.parse(fs.readFileSync(path.join(folder, 'bulk-file.json'), 'utf8')).updated_at, firstEntry.updated_at);
}
// A process id that no process has now.
const deadPid = () => spawnSync(process.execPath, ['-e', '']).pid;

// The processes converting into `out`, by their command lines: the step's converter and any other.
function convertersInto(out) {
  return fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n)).filter((pid) => {
    try {
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      return args.includes('from-bulk') && args[args.indexOf('--out') + 1] === out;
    } catch {
      return false;
    }
  }).map(Number);
}

// The newer file with a long stretch of blanks after its first card, as gzip members one after
// another: a conversion of it spends seconds in the middle of the list, long enough to be stopped there.
const slowFile = (() => {
  const blanks = zlib.gzipSync(Buffer.alloc(1 << 20, 0x20));
  const [firstCard, ...rest] = newer.cards;
  return Buffer.concat([
    zlib.gzipSync(Buffer.from(`[\n${JSON.stringify(firstCard)},\n`)),
    ...Array(1024).fill(blanks),
    zlib.gzipSync(Buffer.from(`${rest.map((card) => JSON.stringify(card)).join(',\n')}\n]\n`)),
  ]);
})();

const heldFile = path.join(folder, 'default-cards.json.gz');

// Whether process `pid` has `file` open.
function hasOpen(pid, file) {
  try {
    return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === file;
      } catch {
        return false;
      }
    });
  } catch {
    return false;
  }
}

// Waits until a converter into `out` is reading `file`, and answers its process id.
async function converterReading(out, file) {
  return waitFor(() => convertersInto(out).find((pid) => hasOpen(pid, file)), { what: 'the converter at work', timeoutMs: 20000 });
}

// Makes the next run convert again from the file held.
function staleCatalogue() {
  const madeFrom = path.join(catalogueDir, 'made-from.json');
  fs.writeFileSync(madeFrom, JSON.stringify({ ...JSON.parse(fs.readFileSync(madeFrom, 'utf8')), converter: 'another' }));
}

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
    ['the listing inflates past its bound', () => (service.listingBody = inflating), /could not be checked: the bulk-data listing is larger than 4194304 bytes once decompressed/],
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
    ['a plain file runs past its listed size', () => (service.listed = longerEntry), /the card data of 2026-12-10 did not download: the download is longer than the 1000 bytes listed/, firstFileHeld],
    ['the newer file stalls', () => (service.listed = stalledEntry), /the card data of 2026-12-11 did not download: the download stalled: no byte came from data\.scryfall\.io for 60 s \(try again later\)/, firstFileHeld],
    // Each file that does not convert stays the one held, so these come last.
    ['the newer file does not convert', () => (service.listed = notCardsEntry), /the card data of 2026-12-07 does not convert: the bulk card file is not a JSON list of cards/],
    ['the newer file is an empty list', () => (service.listed = emptyEntry), /the card data of 2026-12-08 does not convert: the bulk card file holds no card \(an empty list\)/],
    ['the newer file\'s cards have their release date under another name', () => (service.listed = renamedEntry),
      /the card data of 2026-12-09 does not convert: the bulk card file has changed: none of its 1,654 entries is a card the catalogue can use \(1,651 lack released_at, 1 lacks id, 1 lacks set, 1 lacks name\)/],
  ];
  for (const [what, arrange, reason, then = () => {}] of failures) {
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
      assert.equal(meta().source, 'Scryfall bulk card data, 2026-11-28');
      assert.deepEqual(leftovers(), []);
      then();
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

  await t.test('a whole gzip file whose first byte comes alone is taken as gzip', async () => {
    service.listed = oneByteEntry;
    ageListing();
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.match(r.err, /made the star catalogue of the card data of 2026-12-12: 1,650 printings/);
    assert.equal(meta().source, 'Scryfall bulk card data, 2026-12-12');
    assert.equal(fs.readFileSync(path.join(folder, 'default-cards.json.gz')).equals(newer.gzip), true);
    assert.deepEqual(leftovers(), []);
  });

  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
    await t.test(`a run stopped by ${signal} during a download removes its part and keeps what it had`, async () => {
      service.listed = stoppedEntry;
      ageListing();
      const made = catalogueTime();
      const step = startCatalogueStep({ cacheHome });
      const part = path.join(folder, `default-cards.download-${step.child.pid}`);
      await waitFor(() => fs.existsSync(part) && fs.statSync(part).size > 0, { what: 'part of the file on disk', timeoutMs: 20000 });
      step.child.kill(signal);
      const r = await step.done;
      assert.equal(r.signal, signal, `ended by the signal, not: ${r.code}\n${r.err}`);
      assert.equal(r.out, '');
      assert.match(r.lines.at(-1), new RegExp(`^galaxy catalogue: stopped by ${signal}; the files this run had not finished are removed$`));
      assert.deepEqual(leftovers(), []);
      assert.equal(catalogueTime(), made);
      assert.equal(fs.readFileSync(path.join(folder, 'default-cards.json.gz')).equals(newer.gzip), true);
    });
  }

  await t.test('what runs that are gone left unfinished is removed by the next run, and a running one\'s stays', async () => {
    service.listed = oneByteEntry;
    ageListing();
    const dead = deadPid();
    const live = `default-cards.download-${process.pid}`;
    for (const name of [`default-cards.download-${dead}`, `listing.json.tmp-${dead}`, live]) fs.writeFileSync(path.join(folder, name), 'part');
    for (const name of [`catalogue.new-${dead}`, `catalogue.old-${dead}`]) {
      fs.mkdirSync(path.join(folder, name));
      fs.writeFileSync(path.join(folder, name, 'universe.bin'), 'part');
    }
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.deepEqual(r.lines, ['galaxy catalogue: the star catalogue of the card data of 2026-12-12 is current (1,650 printings)']);
    assert.deepEqual(leftovers(), [live]);
    fs.rmSync(path.join(folder, live));
  });

  await t.test('a catalogue set aside by a run that died before its new one took the place comes back', async () => {
    const dead = deadPid();
    const made = catalogueTime();
    fs.renameSync(catalogueDir, path.join(folder, `catalogue.old-${dead}`));
    fs.mkdirSync(path.join(folder, `catalogue.new-${dead}`));
    const r = await runScript();
    assert.equal(r.code, 0, r.err);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.deepEqual(r.lines, ['galaxy catalogue: the star catalogue of the card data of 2026-12-12 is current (1,650 printings)']);
    assert.equal(catalogueTime(), made);
    assert.deepEqual(leftovers(), []);
  });

  // However the step ends in the middle of a conversion, its converter ends with it: none runs on once
  // the next run has finished, and nothing of the stopped run is left.
  const endings = [
    { what: 'the terminal closes (SIGHUP to the step\'s process group)', signal: 'SIGHUP', group: true, handled: true },
    { what: 'SIGHUP to the step alone', signal: 'SIGHUP', group: false, handled: true },
    { what: 'SIGTERM to the step\'s process group', signal: 'SIGTERM', group: true, handled: true },
    { what: 'SIGKILL to the step\'s process group', signal: 'SIGKILL', group: true, handled: false },
    { what: 'SIGKILL to the step alone', signal: 'SIGKILL', group: false, handled: false },
  ];
  for (const ending of endings) {
    await t.test(`${ending.what} mid-conversion: no converter runs on, and nothing of the run is left`, async () => {
      staleCatalogue();
      const made = catalogueTime();
      const bytes = fs.readFileSync(heldFile);
      fs.writeFileSync(heldFile, slowFile);
      let fresh;
      try {
        const step = startCatalogueStep({ cacheHome, ownGroup: true });
        fresh = path.join(folder, `catalogue.new-${step.child.pid}`);
        await converterReading(fresh, heldFile);
        process.kill(ending.group ? -step.child.pid : step.child.pid, ending.signal);
        const r = await step.done;
        assert.equal(r.signal, ending.signal, `ended by the signal, not: ${r.code}\n${r.err}`);
        if (ending.handled) {
          assert.match(r.lines.at(-1), new RegExp(`^galaxy catalogue: stopped by ${ending.signal}; the files this run had not finished are removed$`));
        }
      } finally {
        fs.writeFileSync(heldFile, bytes);
      }
      const next = await runScript();
      assert.equal(next.code, 0, next.err);
      assert.match(next.err, /made the star catalogue of the card data of 2026-12-12: 1,650 printings/);
      assert.deepEqual(convertersInto(fresh), [], 'no converter runs on');
      assert.deepEqual(leftovers(), []);
      assert.notEqual(catalogueTime(), made);
    });
  }

  await t.test('a new catalogue that a converter still writes is no dead run\'s leftover while that converter runs', async () => {
    const fresh = path.join(folder, `catalogue.new-${deadPid()}`);
    fs.mkdirSync(fresh);
    fs.writeFileSync(path.join(fresh, 'universe.bin.tmp'), 'part');
    // A converter running on by itself into that folder, as an older version's step could leave one; it
    // is held where it is, so it still runs while the step looks.
    const source = path.join(folder, 'orphan-source.json.gz');
    fs.writeFileSync(source, slowFile);
    const tool = path.resolve(__dirname, '../../../tools/galaxy_data');
    const orphan = spawn(process.execPath, [tool, 'from-bulk', '--in', source, '--out', fresh, '--date', '2026-12-12'], { stdio: 'ignore' });
    const orphanDone = new Promise((resolve) => orphan.on('close', resolve));
    try {
      await converterReading(fresh, source);
      orphan.kill('SIGSTOP');
      const r = await runScript();
      assert.equal(r.code, 0, r.err);
      assert.deepEqual(r.lines, ['galaxy catalogue: the star catalogue of the card data of 2026-12-12 is current (1,650 printings)']);
      assert.equal(fs.existsSync(fresh), true, 'the folder the converter writes into stays');
      assert.deepEqual(convertersInto(fresh), [orphan.pid]);
    } finally {
      orphan.kill('SIGKILL');
      await orphanDone;
      fs.rmSync(source, { force: true });
    }
    // Once it has ended, the folder is a dead run's leftover.
    const next = await runScript();
    assert.equal(next.code, 0, next.err);
    assert.deepEqual(leftovers(), []);
  });

  await t.test('with the listing down and a catalogue kept, the build keeps it', async () => {
    ageListing();
    doubles.setMode(kApi, '/bulk-data', 'reset');
    const r = await runScript();
    doubles.clearModes();
    assert.equal(r.code, 0);
    assert.equal(r.out, `${catalogueDir}\n`);
    assert.match(problem(r), /could not be checked: .*; the build keeps the star catalogue of the card data of 2026-12-12\.$/);
  });
});
