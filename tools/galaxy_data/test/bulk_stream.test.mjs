// The bulk file read as a stream: the list cut into its elements whatever the chunks, plain or gzip,
// and every way a file can be wrong told in one line.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import { BulkFileError, bulkFileCards, listElements } from "../bulkStream.mjs";
import { catalogueFromBulk, catalogueFromBulkFile } from "../fromBulk.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

async function collect(iterable) {
  const out = [];
  for await (const x of iterable) out.push(x);
  return out;
}

// The bytes of `text` in chunks of `size`.
function* chunked(text, size) {
  const bytes = Buffer.from(text, "utf8");
  for (let at = 0; at < bytes.length; at += size) yield bytes.subarray(at, at + size);
}

// Texts that hold every character the cutting must see past: brackets, braces and commas inside
// strings, escaped quotes and backslashes, letters of two, three and four bytes.
const TRICKY = [
  { name: "Fire // Ice", text: "Deal 2 damage [divided], then {T}: \"tap\" it, or not." },
  { name: "Æther \\ Vial", nested: { list: [1, [2, { deep: "}]" }], 3], empty: {} } },
  { name: "界の端 🌌", flavor: "\\\"quoted\\\", then ]" },
  42,
  "a plain text, with a comma",
  null,
  [],
];

test("the list's elements come out whole, however the bytes are cut", async () => {
  const text = `\ufeff [ ${TRICKY.map((x) => JSON.stringify(x)).join(" ,\n")} ]\n`;
  const size = Buffer.byteLength(text);
  for (let chunk = 1; chunk <= size; chunk += chunk < 12 ? 1 : 17) {
    assert.deepEqual(await collect(listElements(chunked(text, chunk))), TRICKY, `chunks of ${chunk} bytes`);
  }
  assert.deepEqual(await collect(listElements(chunked("[]", 1))), []);
  assert.deepEqual(await collect(listElements(chunked(" [\n]\n", 2))), []);
});

test("a file that is not one whole JSON list is refused with the reason", async () => {
  const cases = [
    ["", /is empty/],
    ["  \n", /is empty/],
    ['{"object": "error"}', /not a JSON list of cards/],
    ["[{}, ]", /not valid JSON at entry 2/],
    ["[, {}]", /not valid JSON at entry 1/],
    ['[{"a": }]', /not valid JSON at entry 1/],
    ['[{"a": 1}, {"b": 2', /cut short after 1 entries/],
    ['[{"a": "]"', /cut short after 0 entries/],
    ["[{}] {}", /goes on after its list ends/],
  ];
  for (const [text, message] of cases) {
    await assert.rejects(collect(listElements(chunked(text, 3))), (error) => error instanceof BulkFileError && message.test(error.message), JSON.stringify(text));
  }
});

test("a gzip file reads as the plain one does, and damaged compression is told as such", async () => {
  const dir = mkdtempSync(join(tmpdir(), "bulk-stream-"));
  try {
    const plain = readFileSync(join(here, "bulk-cards.json"));
    const packed = gzipSync(plain);
    writeFileSync(join(dir, "plain.json"), plain);
    writeFileSync(join(dir, "packed.json.gz"), packed);
    const expected = JSON.parse(plain.toString("utf8"));
    assert.deepEqual(await collect(bulkFileCards(join(dir, "plain.json"))), expected);
    assert.deepEqual(await collect(bulkFileCards(join(dir, "packed.json.gz"))), expected);

    const damaged = Buffer.from(packed);
    for (let i = 40; i < 60; i++) damaged[i] ^= 0x5a;
    writeFileSync(join(dir, "damaged.json.gz"), damaged);
    writeFileSync(join(dir, "cut.json.gz"), packed.subarray(0, Math.floor(packed.length / 2)));
    for (const name of ["damaged.json.gz", "cut.json.gz"]) {
      await assert.rejects(collect(bulkFileCards(join(dir, name))), /compression is damaged|not valid JSON|cut short/, name);
    }
    await assert.rejects(collect(bulkFileCards(join(dir, "cut.json.gz"))), /compression is damaged/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("the streamed conversion gives the catalogue of the whole file read at once", async () => {
  const dir = mkdtempSync(join(tmpdir(), "bulk-stream-"));
  try {
    const plain = readFileSync(join(here, "bulk-cards.json"));
    writeFileSync(join(dir, "packed.json.gz"), gzipSync(plain));
    const options = { generatedAt: "2026-12-10T09:00:00.000Z", date: "2026-12-10" };
    const whole = catalogueFromBulk(JSON.parse(plain.toString("utf8")), options);
    const streamed = await catalogueFromBulkFile(join(dir, "packed.json.gz"), options);
    assert.deepEqual(streamed.meta, whole.meta);
    assert.deepEqual(Buffer.from(streamed.bin), Buffer.from(whole.bin));
    assert.equal(streamed.skipped, whole.skipped);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
