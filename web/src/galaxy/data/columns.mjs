// The star catalogue's shape, shared by the writer (tools/galaxy_data) and the reader (the galaxy page):
// the header's version, the columns of "universe.bin" in file order, and the bit and name lists that
// give the columns' numbers a meaning. Plain JavaScript so that Node runs the writer without a build.

export const CATALOGUE_VERSION = 4;

// Bytes per element of each column type.
export const ELEMENT_BYTES = Object.freeze({ u8: 1, u16: 2, u32: 4, f32: 4 });

// In file order. `per` is the number of elements per printing (the ids are 16 bytes each).
export const COLUMNS = Object.freeze([
  { name: "ids", type: "u8", per: 16 },
  { name: "nameIdx", type: "u32", per: 1 },
  { name: "setIdx", type: "u16", per: 1 },
  { name: "artistIdx", type: "u32", per: 1 },
  { name: "oracleIdx", type: "u32", per: 1 },
  { name: "colorIdentity", type: "u8", per: 1 },
  { name: "colors", type: "u8", per: 1 },
  { name: "typeMask", type: "u16", per: 1 },
  { name: "formatMask", type: "u16", per: 1 },
  { name: "rarity", type: "u8", per: 1 },
  { name: "setTypeIdx", type: "u8", per: 1 },
  { name: "frameIdx", type: "u8", per: 1 },
  { name: "cmc", type: "u8", per: 1 },
  { name: "releaseDay", type: "u16", per: 1 },
  { name: "popularity", type: "u16", per: 1 },
  { name: "price", type: "f32", per: 1 },
  { name: "flags", type: "u8", per: 1 },
].map((c) => Object.freeze(c)));

// Columns whose values index a header list (or, for oracleIdx, count up to stats.oracleCount).
export const INDEX_COLUMNS = Object.freeze({
  nameIdx: "names",
  setIdx: "sets",
  artistIdx: "artists",
  rarity: "rarities",
  setTypeIdx: "setTypes",
  frameIdx: "frames",
});

export const UNKNOWN_CMC = 255;

// Release days count from this day (UTC).
export const DAY_ZERO_MS = Date.UTC(1993, 0, 1);
export const DAY_MS = 86_400_000;

export const COLOR_BITS = Object.freeze({ W: 1, U: 2, B: 4, R: 8, G: 16 });
export const COLOR_ORDER = Object.freeze(["W", "U", "B", "R", "G"]);

export const TYPE_BITS = Object.freeze({
  creature: 1,
  instant: 2,
  sorcery: 4,
  artifact: 8,
  enchantment: 16,
  land: 32,
  planeswalker: 64,
  battle: 128,
  token: 256,
  legendary: 512,
  basic: 1024,
  artSeries: 2048,
});

// Legality bits, in bit order: the header's `formats` list is this list.
export const FORMATS = Object.freeze([
  "standard",
  "pioneer",
  "modern",
  "legacy",
  "vintage",
  "commander",
  "pauper",
  "brawl",
  "historic",
  "alchemy",
  "penny",
  "oathbreaker",
]);

export const FLAG_BITS = Object.freeze({
  reprint: 1,
  promo: 2,
  digital: 4,
  fullArt: 8,
  hasImage: 16,
  multiface: 32,
  reserved: 64,
  oversized: 128,
});

export const RARITIES = Object.freeze(["common", "uncommon", "rare", "mythic", "special", "bonus"]);
export const FRAMES = Object.freeze(["2015", "2003", "1993", "1997", "future"]);

// Where each column lies in "universe.bin" for `count` printings: every column starts at a multiple of
// its element size, right after the one before it. Answers the header's `columns` object and the
// file's length.
export function columnLayout(count) {
  const columns = {};
  let offset = 0;
  for (const c of COLUMNS) {
    const size = ELEMENT_BYTES[c.type];
    offset = Math.ceil(offset / size) * size;
    const length = c.per * count;
    columns[c.name] = { offset, length, type: c.type };
    offset += length * size;
  }
  return { columns, byteLength: offset };
}

// The release day of a "YYYY-MM-DD" date (UTC), or undefined for anything else.
export function dayOfDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text ?? ""));
  if (!m) return undefined;
  const ms = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  if (!Number.isFinite(ms)) return undefined;
  return Math.round((ms - DAY_ZERO_MS) / DAY_MS);
}
