// Writes a star catalogue ("universe-meta.json" and "universe.bin") from printing records. The data
// tool uses it for real and generated catalogues, the tests for small hand-made ones; the layout comes
// from the one column table the reader checks against.
import {
  CATALOGUE_VERSION,
  COLOR_BITS,
  COLUMNS,
  ELEMENT_BYTES,
  FLAG_BITS,
  FORMATS,
  FRAMES,
  RARITIES,
  TYPE_BITS,
  UNKNOWN_CMC,
  columnLayout,
  dayOfDate,
} from "./columns.mjs";

const ID_PATTERN = /^[0-9a-f]{32}$/;

function fail(message) {
  throw new Error(message);
}

// The 16 bytes of an id written as hex (dashes allowed, any case).
export function idBytes(text) {
  const hex = String(text).replace(/-/g, "").toLowerCase();
  if (!ID_PATTERN.test(hex)) fail(`not a card id: ${JSON.stringify(text)}`);
  const out = new Uint8Array(16);
  for (let i = 0; i < 16; i++) out[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return out;
}

function bitsOf(names, table, what) {
  let bits = 0;
  for (const name of names ?? []) {
    const bit = table[name];
    if (bit === undefined) fail(`unknown ${what}: ${JSON.stringify(name)}`);
    bits |= bit;
  }
  return bits;
}

function colorBits(letters) {
  return bitsOf(String(letters ?? "").split("").filter((c) => c.trim() !== ""), COLOR_BITS, "colour");
}

function formatBits(names) {
  let bits = 0;
  for (const name of names ?? []) {
    const at = FORMATS.indexOf(name);
    if (at < 0) fail(`unknown format: ${JSON.stringify(name)}`);
    bits |= 1 << at;
  }
  return bits;
}

// Index of `key` in a list kept in first-seen order.
function indexer() {
  const list = [];
  const at = new Map();
  return {
    list,
    of(key) {
      let i = at.get(key);
      if (i === undefined) {
        i = list.length;
        at.set(key, i);
        list.push(key);
      }
      return i;
    },
  };
}

function columnArrays(count) {
  const make = { u8: Uint8Array, u16: Uint16Array, u32: Uint32Array, f32: Float32Array };
  const out = {};
  for (const c of COLUMNS) out[c.name] = new make[c.type](c.per * count);
  return out;
}

// Lays the columns out back to back (little-endian, each at a multiple of its element size).
export function packColumns(count, arrays) {
  const { columns, byteLength } = columnLayout(count);
  const bin = new Uint8Array(byteLength);
  const view = new DataView(bin.buffer);
  for (const c of COLUMNS) {
    const { offset } = columns[c.name];
    const values = arrays[c.name];
    const size = ELEMENT_BYTES[c.type];
    if (c.type === "u8") {
      bin.set(values, offset);
      continue;
    }
    for (let i = 0; i < values.length; i++) {
      const at = offset + i * size;
      if (c.type === "u16") view.setUint16(at, values[i], true);
      else if (c.type === "u32") view.setUint32(at, values[i], true);
      else view.setFloat32(at, values[i], true);
    }
  }
  return { columns, bin };
}

// Builds both files from `printings` (records with text fields; see the data tool's README) and the
// `sets` they name. `source` is the credit line's "where from and when" text.
export function buildCatalogue({ generatedAt, source = "", sets, printings, setTypes: givenSetTypes }) {
  const count = printings.length;
  const setTypes = indexer();
  for (const t of givenSetTypes ?? []) setTypes.of(t);
  const setAt = new Map();
  const setList = sets.map((s, i) => {
    const code = String(s.code).toLowerCase();
    if (setAt.has(code)) fail(`set listed twice: ${s.code}`);
    setAt.set(code, i);
    const released = dayOfDate(s.released);
    if (released === undefined || released < 0) fail(`set ${s.code} has no release date from 1993 on`);
    return { code, name: String(s.name), type: setTypes.of(String(s.type)), released, count: 0 };
  });
  const names = indexer();
  const artists = indexer();
  const oracles = indexer();
  const cols = columnArrays(count);
  let maxCmc = 0;
  let maxPrice = 0;
  let minReleaseDay = Infinity;
  let maxReleaseDay = 0;
  printings.forEach((p, i) => {
    const s = setAt.get(String(p.set).toLowerCase());
    if (s === undefined) fail(`printing ${p.id} names an unknown set ${JSON.stringify(p.set)}`);
    const set = setList[s];
    set.count += 1;
    cols.ids.set(idBytes(p.id), i * 16);
    cols.nameIdx[i] = names.of(String(p.name));
    cols.setIdx[i] = s;
    cols.artistIdx[i] = artists.of(String(p.artist ?? ""));
    cols.oracleIdx[i] = oracles.of(String(p.oracle ?? p.name));
    cols.colorIdentity[i] = colorBits(p.colorIdentity);
    cols.colors[i] = colorBits(p.colors ?? p.colorIdentity);
    cols.typeMask[i] = bitsOf(p.types, TYPE_BITS, "type");
    cols.formatMask[i] = formatBits(p.formats);
    const rarity = RARITIES.indexOf(p.rarity ?? "common");
    if (rarity < 0) fail(`unknown rarity: ${JSON.stringify(p.rarity)}`);
    cols.rarity[i] = rarity;
    cols.setTypeIdx[i] = set.type;
    const frame = FRAMES.indexOf(String(p.frame ?? "2015"));
    cols.frameIdx[i] = frame < 0 ? 0 : frame;
    const cmc = p.cmc === null || p.cmc === undefined || !Number.isFinite(p.cmc) ? UNKNOWN_CMC : Math.min(254, Math.max(0, Math.round(p.cmc)));
    cols.cmc[i] = cmc;
    if (cmc !== UNKNOWN_CMC) maxCmc = Math.max(maxCmc, cmc);
    const day = p.released === undefined ? set.released : dayOfDate(p.released);
    if (day === undefined || day < 0 || day > 65535) fail(`printing ${p.id} has no release date from 1993 on`);
    cols.releaseDay[i] = day;
    minReleaseDay = Math.min(minReleaseDay, day);
    maxReleaseDay = Math.max(maxReleaseDay, day);
    cols.popularity[i] = Math.min(65535, Math.max(0, Math.round(p.popularity ?? 0)));
    const price = typeof p.price === "number" && Number.isFinite(p.price) && p.price > 0 ? p.price : 0;
    cols.price[i] = price;
    maxPrice = Math.max(maxPrice, cols.price[i]);
    cols.flags[i] = bitsOf(p.flags, FLAG_BITS, "flag");
  });
  const { columns, bin } = packColumns(count, cols);
  const meta = {
    version: CATALOGUE_VERSION,
    generatedAt,
    source,
    count,
    columns,
    names: names.list,
    sets: setList,
    artists: artists.list,
    setTypes: setTypes.list,
    frames: [...FRAMES],
    rarities: [...RARITIES],
    formats: [...FORMATS],
    stats: {
      minReleaseDay: count > 0 ? minReleaseDay : 0,
      maxReleaseDay,
      maxCmc,
      maxPrice,
      oracleCount: oracles.list.length,
    },
  };
  return { meta, bin };
}
