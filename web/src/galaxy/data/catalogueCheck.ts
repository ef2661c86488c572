// The one check of a star catalogue at load: the header's keys and lists, every column present,
// typed, aligned, inside the file and as long as the count says, the file exactly as long as the
// header describes, and the index columns inside their lists. Bad data is refused here with a message
// saying what is wrong, instead of turning up later as missing names or stars at NaN.
import {
  CATALOGUE_VERSION,
  COLUMNS,
  ELEMENT_BYTES,
  INDEX_COLUMNS,
  type ColumnName,
  type ColumnPlace,
  type ColumnType,
} from "./columns.mjs";
import type { CatalogueMeta, CatalogueSet } from "./writer.mjs";

export const REBUILD_HINT = "Rebuild the star catalogue with tools/galaxy_data and embed it with -DMLG_GALAXY_DATA.";

// Why a catalogue could not be used: "missing" for a build that carries none (the main window then
// tells the player in the player's own language), "damaged" for one that is there but wrong.
export type CatalogueProblem = "missing" | "damaged";

export class CatalogueError extends Error {
  override name = "CatalogueError";
  readonly problem: CatalogueProblem;

  constructor(message: string, problem: CatalogueProblem = "damaged") {
    super(message);
    this.problem = problem;
  }
}

function damaged(file: string, detail: string): never {
  throw new CatalogueError(`${file} is damaged: ${detail}. ${REBUILD_HINT}`);
}

const header = (detail: string): never => damaged("universe-meta.json", detail);

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

const isCount = (v: unknown): v is number => typeof v === "number" && Number.isSafeInteger(v) && v >= 0;

function stringList(meta: Record<string, unknown>, key: string): string[] {
  const v = meta[key];
  if (v === undefined) header(`"${key}" is missing`);
  if (!Array.isArray(v) || !v.every((s) => typeof s === "string")) header(`"${key}" is not a list of texts`);
  return v as string[];
}

function numberField(o: Record<string, unknown>, key: string, where: string, integer: boolean): number {
  const v = o[key];
  if (v === undefined) header(`${where} "${key}" is missing`);
  if (typeof v !== "number" || !Number.isFinite(v) || (integer && !Number.isSafeInteger(v))) {
    header(`${where} "${key}" is not ${integer ? "a whole number" : "a number"}`);
  }
  return v as number;
}

function setList(meta: Record<string, unknown>, setTypeCount: number): CatalogueSet[] {
  const v = meta.sets;
  if (v === undefined) header(`"sets" is missing`);
  if (!Array.isArray(v)) header(`"sets" is not a list`);
  return (v as unknown[]).map((s, i) => {
    const where = `set ${i}`;
    if (!isObject(s)) header(`${where} is not an object`);
    const set = s as Record<string, unknown>;
    if (typeof set.code !== "string" || typeof set.name !== "string") header(`${where} has no code or name text`);
    const type = numberField(set, "type", where, true);
    if (type < 0 || type >= setTypeCount) header(`${where} has set type ${type} outside "setTypes"`);
    const released = numberField(set, "released", where, true);
    const count = numberField(set, "count", where, true);
    if (released < 0 || count < 0) header(`${where} has a negative number`);
    return { code: set.code as string, name: set.name as string, type, released, count };
  });
}

function columnPlaces(meta: Record<string, unknown>, count: number, byteLength: number): Record<ColumnName, ColumnPlace> {
  const v = meta.columns;
  if (v === undefined) header(`"columns" is missing`);
  if (!isObject(v)) header(`"columns" is not an object`);
  const out = {} as Record<ColumnName, ColumnPlace>;
  let end = 0;
  for (const c of COLUMNS) {
    const place = (v as Record<string, unknown>)[c.name];
    const where = `column "${c.name}"`;
    if (!isObject(place)) header(`${where} is missing`);
    const p = place as Record<string, unknown>;
    if (p.type !== c.type) header(`${where} has type ${JSON.stringify(p.type)}, not "${c.type}"`);
    const offset = numberField(p, "offset", where, true);
    const length = numberField(p, "length", where, true);
    const size = ELEMENT_BYTES[c.type as ColumnType];
    if (offset < 0 || offset % size !== 0) header(`${where} starts at ${offset}, not a multiple of ${size}`);
    if (length !== c.per * count) header(`${where} holds ${length} values, not ${c.per * count} for ${count} printings`);
    const last = offset + length * size;
    if (last > byteLength) damaged("universe.bin", `${where} ends at byte ${last} of a ${byteLength}-byte file`);
    end = Math.max(end, last);
    out[c.name] = { offset, length, type: c.type };
  }
  if (end !== byteLength) damaged("universe.bin", `the file is ${byteLength} bytes but its header describes ${end}`);
  return out;
}

// The header as a checked `CatalogueMeta` for a file of `byteLength` bytes; throws `CatalogueError`.
export function checkHeader(value: unknown, byteLength: number): CatalogueMeta {
  if (!isObject(value)) header("it is not a JSON object");
  const meta = value as Record<string, unknown>;
  if (meta.version === undefined) header(`"version" is missing`);
  if (meta.version !== CATALOGUE_VERSION) {
    throw new CatalogueError(`Data format v${String(meta.version)} but this build expects v${CATALOGUE_VERSION}. ${REBUILD_HINT}`);
  }
  const count = meta.count;
  if (count === undefined) header(`"count" is missing`);
  if (!isCount(count)) header(`"count" is not a whole number`);
  if (typeof meta.generatedAt !== "string") header(`"generatedAt" is missing or not a text`);
  const names = stringList(meta, "names");
  const artists = stringList(meta, "artists");
  const setTypes = stringList(meta, "setTypes");
  const frames = stringList(meta, "frames");
  const rarities = stringList(meta, "rarities");
  const formats = stringList(meta, "formats");
  const sets = setList(meta, setTypes.length);
  const inSets = sets.reduce((sum, s) => sum + s.count, 0);
  if (inSets !== count) header(`the sets hold ${inSets} printings, not the ${count} of "count"`);
  if (!isObject(meta.stats)) header(`"stats" is missing or not an object`);
  const s = meta.stats as Record<string, unknown>;
  const stats = {
    minReleaseDay: numberField(s, "minReleaseDay", "stats", true),
    maxReleaseDay: numberField(s, "maxReleaseDay", "stats", true),
    maxCmc: numberField(s, "maxCmc", "stats", false),
    maxPrice: numberField(s, "maxPrice", "stats", false),
    oracleCount: numberField(s, "oracleCount", "stats", true),
  };
  if (stats.oracleCount < 0) header(`stats "oracleCount" is negative`);
  const columns = columnPlaces(meta, count as number, byteLength);
  return {
    version: CATALOGUE_VERSION,
    generatedAt: meta.generatedAt as string,
    source: typeof meta.source === "string" ? meta.source : "",
    count: count as number,
    columns,
    names,
    sets,
    artists,
    setTypes,
    frames,
    rarities,
    formats,
    stats,
  };
}

// The typed view of each column over `bytes` (which start at a multiple of 4 in their buffer).
export function columnViews(meta: CatalogueMeta, bytes: Uint8Array) {
  const at = (name: ColumnName) => bytes.byteOffset + meta.columns[name].offset;
  const len = (name: ColumnName) => meta.columns[name].length;
  const u8 = (n: ColumnName) => new Uint8Array(bytes.buffer, at(n), len(n));
  const u16 = (n: ColumnName) => new Uint16Array(bytes.buffer, at(n), len(n));
  const u32 = (n: ColumnName) => new Uint32Array(bytes.buffer, at(n), len(n));
  return {
    ids: u8("ids"),
    nameIdx: u32("nameIdx"),
    setIdx: u16("setIdx"),
    artistIdx: u32("artistIdx"),
    oracleIdx: u32("oracleIdx"),
    colorIdentity: u8("colorIdentity"),
    colors: u8("colors"),
    typeMask: u16("typeMask"),
    formatMask: u16("formatMask"),
    rarity: u8("rarity"),
    setTypeIdx: u8("setTypeIdx"),
    frameIdx: u8("frameIdx"),
    cmc: u8("cmc"),
    releaseDay: u16("releaseDay"),
    popularity: u16("popularity"),
    price: new Float32Array(bytes.buffer, at("price"), len("price")),
    flags: u8("flags"),
  };
}

export type Columns = ReturnType<typeof columnViews>;

const LIST_LENGTH = {
  names: (m: CatalogueMeta) => m.names.length,
  sets: (m: CatalogueMeta) => m.sets.length,
  artists: (m: CatalogueMeta) => m.artists.length,
  rarities: (m: CatalogueMeta) => m.rarities.length,
  setTypes: (m: CatalogueMeta) => m.setTypes.length,
  frames: (m: CatalogueMeta) => m.frames.length,
};

// Every index column inside its list, and prices that are not a finite amount of at least 0 read as 0
// (the price layout's bound and framing would turn NaN on one of them).
export function checkColumns(meta: CatalogueMeta, col: Columns): void {
  const bounded: [ColumnName, number, string][] = Object.entries(INDEX_COLUMNS).map(([name, list]) => [
    name as ColumnName,
    LIST_LENGTH[list](meta),
    `"${list}"`,
  ]);
  bounded.push(["oracleIdx", meta.stats.oracleCount, `stats "oracleCount"`]);
  for (const [name, limit, what] of bounded) {
    const values = col[name];
    for (let i = 0; i < values.length; i++) {
      if (values[i] >= limit) {
        damaged("universe.bin", `printing ${i} has ${name} ${values[i]}, outside the ${limit} of ${what}`);
      }
    }
  }
  const price = col.price;
  for (let i = 0; i < price.length; i++) {
    const p = price[i];
    if (!(p >= 0) || p === Infinity) price[i] = 0;
  }
}
