// The star catalogue in memory: typed views over the loaded bytes (never one object per printing),
// the lookups through the header's lists, the filter pass and the name search. The name index is made
// on the first search or lookup that needs it.
import { CARD_API_HOST, CARD_IMAGE_HOST } from "../../generated/buildSettings";
import { COLOR_BITS, COLOR_ORDER, DAY_MS, DAY_ZERO_MS, FLAG_BITS, type ColorLetter, type FlagName } from "./columns.mjs";
import { checkColumns, checkHeader, columnViews, type Columns } from "./catalogueCheck";
import { applyFilter, type CardFilter } from "./filter";
import type { CatalogueMeta, CatalogueSet } from "./writer.mjs";

export type { Columns } from "./catalogueCheck";
export type { CatalogueMeta, CatalogueSet } from "./writer.mjs";

export const CARD_IMAGE_ORIGIN = `https://${CARD_IMAGE_HOST}`;
// The service's own web site is its API host without the "api." in front.
export const CARD_PAGE_ORIGIN = `https://${CARD_API_HOST.replace(/^api\./, "")}`;

export type ImageSize = "small" | "normal" | "large" | "png" | "art_crop" | "border_crop";

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, "0"));
const FRONT_FACE_SEPARATOR = " // ";

// Release years of each release day, worked out once per distinct day.
function yearsOf(days: Uint16Array): Uint16Array {
  const out = new Uint16Array(days.length);
  const byDay = new Uint16Array(65536);
  for (let i = 0; i < days.length; i++) {
    const d = days[i];
    let y = byDay[d];
    if (y === 0) y = byDay[d] = new Date(DAY_ZERO_MS + d * DAY_MS).getUTCFullYear();
    out[i] = y;
  }
  return out;
}

interface NameIndex {
  lower: string[];
  // Printings of each name index: starts[n] .. starts[n + 1] in `printings`, in index order.
  starts: Uint32Array;
  printings: Uint32Array;
  // The name index of the first printing of each oracle id (-1 when none).
  firstNameOfOracle: Int32Array;
  // Whole lower-case names, and front faces ("fire" of "Fire // Ice"), to their name indexes (a list
  // only where several names share one).
  byName: Map<string, number | number[]>;
  byFront: Map<string, number | number[]>;
}

function add(map: Map<string, number | number[]>, key: string, value: number) {
  const known = map.get(key);
  if (known === undefined) map.set(key, value);
  else if (typeof known === "number") map.set(key, [known, value]);
  else known.push(value);
}

function listOf(found: number | number[] | undefined): number[] {
  return found === undefined ? [] : typeof found === "number" ? [found] : found;
}

export class Universe {
  readonly count: number;
  readonly meta: CatalogueMeta;
  readonly col: Columns;
  readonly year: Uint16Array;
  private index: NameIndex | null = null;
  private marks: Uint8Array | null = null;

  // Checks the header against the bytes and every column; throws `CatalogueError` on bad data.
  constructor(metaJson: unknown, bytes: Uint8Array) {
    if (new Uint8Array(new Uint16Array([1]).buffer)[0] !== 1) throw new Error("The star catalogue needs a little-endian machine.");
    const meta = checkHeader(metaJson, bytes.byteLength);
    // Typed views need their start aligned in the buffer; a copy aligns what came in unaligned.
    const aligned = bytes.byteOffset % 4 === 0 ? bytes : bytes.slice();
    const col = columnViews(meta, aligned);
    checkColumns(meta, col);
    this.meta = meta;
    this.count = meta.count;
    this.col = col;
    this.year = yearsOf(col.releaseDay);
  }

  uuid(i: number): string {
    const ids = this.col.ids;
    const o = i * 16;
    let s = "";
    for (let k = 0; k < 16; k++) {
      if (k === 4 || k === 6 || k === 8 || k === 10) s += "-";
      s += HEX[ids[o + k]];
    }
    return s;
  }

  name(i: number): string {
    return this.meta.names[this.col.nameIdx[i]] ?? "";
  }

  artist(i: number): string {
    return this.meta.artists[this.col.artistIdx[i]] ?? "";
  }

  set(i: number): CatalogueSet {
    return this.meta.sets[this.col.setIdx[i]];
  }

  rarityName(i: number): string {
    return this.meta.rarities[this.col.rarity[i]] ?? "";
  }

  released(i: number): Date {
    return new Date(DAY_ZERO_MS + this.col.releaseDay[i] * DAY_MS);
  }

  image(i: number, size: ImageSize = "normal"): string {
    const id = this.uuid(i);
    const ext = size === "png" ? "png" : "jpg";
    return `${CARD_IMAGE_ORIGIN}/${size}/front/${id[0]}/${id[1]}/${id}.${ext}`;
  }

  scryfallPage(i: number): string {
    return `${CARD_PAGE_ORIGIN}/card/${this.uuid(i)}`;
  }

  hasFlag(i: number, flag: FlagName | number): boolean {
    const bit = typeof flag === "number" ? flag : FLAG_BITS[flag];
    return (this.col.flags[i] & bit) !== 0;
  }

  colorLetters(i: number): ColorLetter[] {
    const id = this.col.colorIdentity[i];
    return COLOR_ORDER.filter((c) => (id & COLOR_BITS[c]) !== 0);
  }

  applyFilter(filter: CardFilter, mask: Uint8Array): number {
    return applyFilter(this, filter, mask);
  }

  // Marks (1) the name indexes whose lower-case name contains `query` (lower-case); the array is reused.
  markNames(query: string): Uint8Array {
    const lower = this.names().lower;
    const marks = this.marks ?? (this.marks = new Uint8Array(lower.length));
    for (let n = 0; n < lower.length; n++) marks[n] = lower[n].includes(query) ? 1 : 0;
    return marks;
  }

  // Up to `limit` printings, one per name, for the names containing `query`: names starting with it
  // first, then those where it starts a word, then the rest, shorter names before longer ones; each
  // name gives its most popular printing.
  search(query: string, limit = 40): number[] {
    const q = query.trim().toLowerCase();
    if (q === "" || limit <= 0) return [];
    const { lower, starts, printings } = this.names();
    const scored: { n: number; score: number }[] = [];
    for (let n = 0; n < lower.length; n++) {
      const name = lower[n];
      const at = name.indexOf(q);
      if (at < 0) continue;
      let place = 2;
      if (at === 0) place = 0;
      else {
        // A later occurrence may start a word even when the first does not.
        for (let k = at; k >= 0; k = name.indexOf(q, k + 1)) {
          const before = name[k - 1];
          if (k === 0 || before === " " || before === ",") {
            place = k === 0 ? 0 : 1;
            break;
          }
        }
      }
      scored.push({ n, score: place * 1000 + Math.min(name.length - q.length, 999) });
    }
    scored.sort((a, b) => a.score - b.score || a.n - b.n);
    const pop = this.col.popularity;
    const out: number[] = [];
    for (const { n } of scored.slice(0, limit)) {
      let best = -1;
      for (let k = starts[n]; k < starts[n + 1]; k++) {
        const i = printings[k];
        if (best < 0 || pop[i] > pop[best]) best = i;
      }
      if (best >= 0) out.push(best);
    }
    return out;
  }

  // The printing whose id is `text` (dashes and case ignored), or -1.
  indexOfUuid(text: string): number {
    const hex = String(text).replace(/-/g, "").toLowerCase();
    if (!/^[0-9a-f]{32}$/.test(hex)) return -1;
    const want = new Uint8Array(16);
    for (let k = 0; k < 16; k++) want[k] = parseInt(hex.slice(k * 2, k * 2 + 2), 16);
    const ids = this.col.ids;
    outer: for (let i = 0; i < this.count; i++) {
      const o = i * 16;
      for (let k = 0; k < 16; k++) if (ids[o + k] !== want[k]) continue outer;
      return i;
    }
    return -1;
  }

  // The oracle ids of the cards called `name` (trimmed, any case), or of the cards whose front face is
  // so called when no whole name is.
  oraclesNamed(name: string): number[] {
    const key = String(name).trim().toLowerCase();
    if (key === "") return [];
    const { byName, byFront, starts, printings } = this.names();
    const found = listOf(byName.get(key) ?? byFront.get(key));
    const out = new Set<number>();
    for (const n of found) for (let k = starts[n]; k < starts[n + 1]; k++) out.add(this.col.oracleIdx[printings[k]]);
    return [...out];
  }

  nameOfOracle(oracle: number): string {
    const n = this.names().firstNameOfOracle[oracle];
    return n === undefined || n < 0 ? "" : this.meta.names[n];
  }

  indexOfSetCode(code: string): number {
    const key = String(code).trim().toLowerCase();
    if (key === "") return -1;
    return this.meta.sets.findIndex((s) => s.code.toLowerCase() === key);
  }

  // Every printing with the name of printing i, by release day (index order on the same day).
  printingsOf(i: number): number[] {
    const { starts, printings } = this.names();
    const n = this.col.nameIdx[i];
    const days = this.col.releaseDay;
    return Array.from(printings.subarray(starts[n], starts[n + 1])).sort((a, b) => days[a] - days[b] || a - b);
  }

  private names(): NameIndex {
    if (this.index) return this.index;
    const { names } = this.meta;
    const { nameIdx, oracleIdx } = this.col;
    const starts = new Uint32Array(names.length + 1);
    for (let i = 0; i < this.count; i++) starts[nameIdx[i] + 1] += 1;
    for (let n = 0; n < names.length; n++) starts[n + 1] += starts[n];
    const fill = starts.slice(0, names.length);
    const printings = new Uint32Array(this.count);
    const firstNameOfOracle = new Int32Array(this.meta.stats.oracleCount).fill(-1);
    for (let i = 0; i < this.count; i++) {
      printings[fill[nameIdx[i]]++] = i;
      if (firstNameOfOracle[oracleIdx[i]] < 0) firstNameOfOracle[oracleIdx[i]] = nameIdx[i];
    }
    const lower = names.map((n) => n.toLowerCase());
    const byName = new Map<string, number | number[]>();
    const byFront = new Map<string, number | number[]>();
    for (let n = 0; n < lower.length; n++) {
      const name = lower[n];
      add(byName, name, n);
      const cut = name.indexOf(FRONT_FACE_SEPARATOR);
      if (cut > 0) add(byFront, name.slice(0, cut).trim(), n);
    }
    this.index = { lower, starts, printings, firstNameOfOracle, byName, byFront };
    return this.index;
  }
}
