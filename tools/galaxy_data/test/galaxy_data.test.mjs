// The data tool: the generated sample's shape and sizes, the bulk file's conversion, the commands.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { execFileSync, spawn } from "node:child_process";
import { closeSync, constants, createWriteStream, existsSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { runCommand } from "../cli.mjs";
import { catalogueFromBulk } from "../fromBulk.mjs";
import { SAMPLE_SIZES, syntheticCatalogue } from "../synthetic.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const bulk = JSON.parse(readFileSync(join(here, "bulk-cards.json"), "utf8"));

// Column readers over a catalogue's bytes.
function reader({ meta, bin }) {
  const view = new DataView(bin.buffer, bin.byteOffset, bin.byteLength);
  const get = { u8: (o) => view.getUint8(o), u16: (o) => view.getUint16(o, true), u32: (o) => view.getUint32(o, true), f32: (o) => view.getFloat32(o, true) };
  const size = { u8: 1, u16: 2, u32: 4, f32: 4 };
  return (name, i) => {
    const c = meta.columns[name];
    return get[c.type](c.offset + i * size[c.type]);
  };
}

const sample = syntheticCatalogue({ seed: 7, generatedAt: "2026-12-01T00:00:00.000Z" });

test("the generated sample has the real catalogue's sizes, offsets and length", () => {
  const { meta, bin } = sample;
  assert.equal(meta.count, SAMPLE_SIZES.printings);
  assert.equal(meta.names.length, SAMPLE_SIZES.names);
  assert.equal(meta.sets.length, SAMPLE_SIZES.sets);
  assert.equal(meta.artists.length, SAMPLE_SIZES.artists);
  assert.equal(meta.setTypes.length, 24);
  assert.deepEqual(
    Object.values(meta.columns).map((c) => c.offset),
    [0, 1892416, 2365520, 2602072, 3075176, 3548280, 3666556, 3784832, 4021384, 4257936, 4376212, 4494488, 4612764, 4731040, 4967592, 5204144, 5677248],
  );
  assert.equal(bin.length, 5_795_524);
  assert.equal(meta.sets.reduce((n, s) => n + s.count, 0), meta.count);
  assert.ok(meta.sets.every((s) => s.count > 0), "every set holds a printing");
  assert.match(meta.source, /^Generated sample \(seed 7\).*2026-12-01$/);
});

test("the generated sample looks like the real one", () => {
  const { meta } = sample;
  const col = reader(sample);
  const n = meta.count;
  const perName = new Array(meta.names.length).fill(0);
  const oraclesOfName = new Map();
  let unpriced = 0, tokens = 0, digital = 0, split = 0, unpopular = 0, unknownCmc = 0;
  const popularity = [];
  for (let i = 0; i < n; i++) {
    const name = col("nameIdx", i);
    perName[name] += 1;
    if (!oraclesOfName.has(name)) oraclesOfName.set(name, new Set());
    oraclesOfName.get(name).add(col("oracleIdx", i));
    if (col("price", i) === 0) unpriced += 1;
    if (col("typeMask", i) & 256) tokens += 1;
    if (col("flags", i) & 4) digital += 1;
    if (col("flags", i) & 32) split += 1;
    if (col("cmc", i) === 255) unknownCmc += 1;
    const p = col("popularity", i);
    if (p === 0) unpopular += 1;
    popularity.push(p);
  }
  perName.sort((a, b) => a - b);
  assert.equal(perName[0], 1);
  assert.ok(perName[Math.floor(perName.length / 2)] <= 2, "most names have one or two printings");
  assert.ok(perName.at(-1) >= 200, "a few names have hundreds");
  for (const [share, what] of [[unpriced, "unpriced"], [tokens, "token"], [digital, "digital"], [split, "split"], [unpopular, "unplayed"]]) {
    assert.ok(share > n * 0.005 && share < n * 0.5, `${what} printings: ${share}`);
  }
  assert.ok(unknownCmc > 0);
  popularity.sort((a, b) => b - a);
  const top = popularity.slice(0, Math.floor(n / 10)).reduce((a, b) => a + b, 0);
  const all = popularity.reduce((a, b) => a + b, 0);
  assert.ok(top > all * 0.35, "the most played tenth holds a large share of the plays");
  const tokenNames = [...oraclesOfName].filter(([, o]) => o.size > 1).map(([name]) => meta.names[name]);
  assert.ok(tokenNames.includes("Soldier") && tokenNames.length >= 10, "token names stand for several cards");
  assert.ok(meta.names.filter((s) => s.includes(", ")).length > 1000, "names with commas");
  assert.ok(meta.names.filter((s) => s.includes(" // ")).length > 300, "split names");
  const year = (s) => new Date(Date.UTC(1993, 0, 1) + s.released * 86_400_000).getUTCFullYear();
  const setsIn = (y) => meta.sets.filter((s) => year(s) === y).length;
  assert.ok(setsIn(2024) > 3 * setsIn(1995), "more sets in later years");
  assert.equal(year(meta.sets[0]), 1993);
});

test("one seed gives the same catalogue, another seed another", () => {
  const digest = (c) => createHash("sha256").update(c.bin).update(JSON.stringify(c.meta)).digest("hex");
  const small = { printings: 600, names: 300, sets: 40, artists: 50 };
  const a = syntheticCatalogue({ seed: 3, sizes: small, generatedAt: "2026-01-01T00:00:00Z" });
  const b = syntheticCatalogue({ seed: 3, sizes: small, generatedAt: "2026-01-01T00:00:00Z" });
  const c = syntheticCatalogue({ seed: 4, sizes: small, generatedAt: "2026-01-01T00:00:00Z" });
  assert.equal(digest(a), digest(b));
  assert.notEqual(digest(a), digest(c));
  assert.equal(a.meta.count, 600);
  assert.equal(a.meta.names.length, 300);
});

test("from-bulk reads each card's columns from the bulk file's fields", () => {
  const catalogue = catalogueFromBulk(bulk, { generatedAt: "2026-12-10T09:00:00.000Z", date: "2026-12-10" });
  const { meta } = catalogue;
  const col = reader(catalogue);
  assert.equal(catalogue.skipped, 2, "entries without an id or a date are left out");
  assert.equal(meta.count, 4);
  assert.equal(meta.source, "Scryfall bulk card data, 2026-12-10");
  assert.deepEqual(meta.sets.map((s) => [s.code, s.count]), [["tsp", 1], ["m10", 1], ["ajmp", 1], ["tmid", 1]]);
  assert.deepEqual(meta.names, ["Fury Sliver", "Fire // Ice", "Spirit // Spirit", "Tolarian Scholar"]);
  const row = (i) => ({
    name: meta.names[col("nameIdx", i)],
    artist: meta.artists[col("artistIdx", i)],
    identity: col("colorIdentity", i),
    colors: col("colors", i),
    types: col("typeMask", i),
    formats: col("formatMask", i),
    rarity: meta.rarities[col("rarity", i)],
    frame: meta.frames[col("frameIdx", i)],
    cmc: col("cmc", i),
    price: Math.round(col("price", i) * 100) / 100,
    flags: col("flags", i),
    popularity: col("popularity", i),
  });
  const [sliver, fireIce, spirit, scholar] = [0, 1, 2, 3].map(row);
  assert.deepEqual(sliver, { name: "Fury Sliver", artist: "Paolo Parente", identity: 8, colors: 8, types: 1, formats: 4 | 8 | 16 | 32 | 1024 | 2048, rarity: "uncommon", frame: "2003", cmc: 6, price: 0.3, flags: 16, popularity: sliver.popularity });
  assert.ok(sliver.popularity > 0 && sliver.popularity < fireIce.popularity);
  assert.equal(fireIce.popularity, 65535, "rank 1 is the most played");
  assert.equal(fireIce.identity, 2 | 8);
  assert.equal(fireIce.types, 2);
  assert.equal(fireIce.formats, 4 | 8 | 16, "restricted counts as legal, banned does not");
  assert.equal(fireIce.price, 4.5, "the foil price when there is no plain one");
  assert.equal(fireIce.flags, 1 | 16 | 32);
  assert.equal(spirit.types, 256 | 1, "a token creature");
  assert.equal(spirit.cmc, 255, "no mana value is unknown");
  assert.equal(spirit.price, 0);
  assert.equal(spirit.popularity, 0);
  assert.equal(scholar.flags, 2 | 4, "promo and digital, no image");
  assert.equal(scholar.price, 0, "a negative or unreadable price is none");
  assert.equal(scholar.formats, 128 | 256 | 512);
  assert.equal(meta.stats.oracleCount, 4);
  assert.equal(meta.setTypes[meta.sets[3].type], "token");
});

test("the commands write both files and refuse what they cannot use", async () => {
  const dir = mkdtempSync(join(tmpdir(), "galaxy-data-"));
  const run = async (...argv) => {
    let out = "", err = "";
    const code = await runCommand(argv, { out: { write: (s) => (out += s) }, err: { write: (s) => (err += s) } });
    return { code, out, err };
  };
  try {
    const written = await run("from-bulk", "--in", join(here, "bulk-cards.json"), "--out", join(dir, "bulk"), "--date", "2026-12-10");
    assert.equal(written.code, 0, written.err);
    assert.match(written.out, /4 printings, 4 names, 4 sets, 4 artists \(2 entries without id, name, set or date left out\)/);
    const meta = JSON.parse(readFileSync(join(dir, "bulk", "universe-meta.json"), "utf8"));
    assert.equal(readFileSync(join(dir, "bulk", "universe.bin")).length, meta.columns.flags.offset + meta.count);
    // Files of another shape: no card at all, no objects, the release date renamed, most cards without a set.
    const fileOf = (name, cards) => {
      writeFileSync(join(dir, name), JSON.stringify(cards));
      return join(dir, name);
    };
    const empty = fileOf("empty.json", []);
    const scalars = fileOf("scalars.json", [1, "Fury Sliver", null, [bulk[0]]]);
    const renamed = fileOf("renamed.json", bulk.map(({ released_at: date, ...card }) => ({ ...card, release_date: date })));
    const setless = fileOf("setless.json", bulk.map((card, i) => (i < 2 ? card : { ...card, set: undefined })));
    const cases = [
      [["synthetic"], 2, /usage/],
      [["shuffle", "--out", dir], 2, /usage/],
      [["synthetic", "--seed", "x", "--out", dir], 1, /--seed takes a whole number/],
      [["synthetic", "--colour", "red", "--out", dir], 2, /Unknown option '--colour'/],
      [["from-bulk", "--out", dir], 1, /needs --in FILE/],
      [["from-bulk", "--in", join(dir, "bulk", "universe-meta.json"), "--out", dir], 1, /not a JSON list of cards/],
      [["from-bulk", "--in", join(here, "bulk-cards.json"), "--out", dir, "--date", "10.12.2026"], 1, /--date takes YYYY-MM-DD/],
      [["from-bulk", "--in", empty, "--out", join(dir, "empty")], 1, /^galaxy_data: the bulk card file holds no card \(an empty list\)\n$/],
      [["from-bulk", "--in", scalars, "--out", join(dir, "scalars")], 1, /: none of its 4 entries is a card the catalogue can use \(4 are no object\)\n$/],
      [["from-bulk", "--in", renamed, "--out", join(dir, "renamed")], 1, /: none of its 6 entries is a card the catalogue can use \(5 lack released_at, 1 lacks id\)\n$/],
      [["from-bulk", "--in", setless, "--out", join(dir, "setless")], 1, /: only 2 of its 6 entries are cards the catalogue can use \(3 lack set, 1 lacks id\)\n$/],
    ];
    for (const [argv, code, message] of cases) {
      const r = await run(...argv);
      assert.equal(r.code, code, argv.join(" "));
      assert.match(r.err, message, argv.join(" "));
    }
    for (const refused of ["empty", "scalars", "renamed", "setless"]) assert.equal(existsSync(join(dir, refused)), false, `nothing written for ${refused}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The converter a build step starts lives only while the step holds its standard input open: closed in
// the middle of the conversion, it ends there and writes nothing; held open to the end, it converts and
// ends by itself.
test("from-bulk --end-with-stdin ends when its standard input closes, and only then", async () => {
  const dir = mkdtempSync(join(tmpdir(), "galaxy-data-"));
  const tool = join(here, "..", "index.js");
  const start = (input, out) =>
    spawn(process.execPath, [tool, "from-bulk", "--in", input, "--out", out, "--date", "2026-12-10", "--end-with-stdin"], {
      stdio: ["pipe", "ignore", "pipe"],
    });
  const ended = (child) => new Promise((resolve) => child.on("close", (code, signal) => resolve({ code, signal })));
  try {
    // A file that never ends: the conversion waits in its middle until its input is closed.
    const endless = join(dir, "endless.json");
    execFileSync("mkfifo", [endless]);
    const waiting = start(endless, join(dir, "stopped"));
    const feeder = createWriteStream(endless);
    feeder.on("error", () => {});
    feeder.write(`[\n${JSON.stringify(bulk[0])},\n`);
    const stopped = ended(waiting);
    // The converter has the file open (or has ended already, which the next check reports).
    await Promise.race([new Promise((resolve) => feeder.once("ready", resolve)), stopped]);
    waiting.stdin.end();
    const result = await stopped;
    if (feeder.pending) closeSync(openSync(endless, constants.O_RDONLY | constants.O_NONBLOCK));
    feeder.destroy();
    assert.deepEqual(result, { code: 1, signal: null });
    assert.equal(existsSync(join(dir, "stopped")), false, "nothing written");

    const whole = start(join(here, "bulk-cards.json"), join(dir, "whole"));
    const done = await ended(whole);
    assert.deepEqual(done, { code: 0, signal: null }, "a conversion whose input stays open ends by itself");
    assert.equal(existsSync(join(dir, "whole", "universe-meta.json")), true);
    whole.stdin.destroy();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
