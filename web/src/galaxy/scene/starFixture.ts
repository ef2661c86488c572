// Hand-made printings for the scene's tests: each row names only what a case is about; the rest
// takes plain defaults.
import type { StarCatalogue, StarSet } from "./catalogue";

export interface StarRow {
  identity?: number;
  land?: boolean;
  types?: number;
  oracle?: number;
  set?: number;
  day?: number;
  cmc?: number;
  rarity?: number;
  popularity?: number;
  price?: number;
  formats?: number;
}

const DAY_MS = 86400000;
const EPOCH = Date.UTC(1993, 0, 1);
export const yearOfDay = (day: number): number => new Date(EPOCH + day * DAY_MS).getUTCFullYear();
export const dayOfYear = (year: number, dayInYear = 0): number => Math.round((Date.UTC(year, 0, 1) - EPOCH) / DAY_MS) + dayInYear;

export const RARITIES = ["common", "uncommon", "rare", "mythic", "special", "bonus"];

export function starCatalogue(rows: readonly StarRow[], sets?: StarSet[]): StarCatalogue {
  const n = rows.length;
  const col = {
    nameIdx: new Uint32Array(n),
    setIdx: new Uint16Array(n),
    oracleIdx: new Uint32Array(n),
    colorIdentity: new Uint8Array(n),
    typeMask: new Uint16Array(n),
    formatMask: new Uint16Array(n),
    rarity: new Uint8Array(n),
    cmc: new Uint8Array(n),
    releaseDay: new Uint16Array(n),
    popularity: new Uint16Array(n),
    price: new Float32Array(n),
  };
  let setCount = 1;
  rows.forEach((row, i) => {
    col.nameIdx[i] = row.oracle ?? i;
    col.oracleIdx[i] = row.oracle ?? i;
    col.setIdx[i] = row.set ?? 0;
    col.colorIdentity[i] = row.identity ?? 0;
    col.typeMask[i] = (row.types ?? 1) | (row.land ? 32 : 0);
    col.formatMask[i] = row.formats ?? 0;
    col.rarity[i] = row.rarity ?? 0;
    col.cmc[i] = row.cmc ?? 2;
    col.releaseDay[i] = row.day ?? 0;
    col.popularity[i] = row.popularity ?? 1000;
    col.price[i] = row.price ?? 0;
    setCount = Math.max(setCount, (row.set ?? 0) + 1);
  });
  const year = Uint16Array.from(col.releaseDay, yearOfDay);
  const madeSets =
    sets ??
    Array.from({ length: setCount }, (_, s) => {
      const days = rows.filter((r) => (r.set ?? 0) === s).map((r) => r.day ?? 0);
      return { code: `s${s}`, name: `Set ${s}`, type: s % 24, released: days.length ? Math.min(...days) : 0, count: days.length };
    });
  return { count: n, col, year, meta: { sets: madeSets, rarities: RARITIES } };
}
