// Small catalogues for the scene's tests, made with the catalogue's own writer: each row names only
// what a case is about (identity bits, release day, price…); the rest takes plain defaults.
import { COLOR_ORDER, DAY_MS, DAY_ZERO_MS, RARITIES, type TypeName } from "../data/columns.mjs";
import { Universe } from "../data/universe";
import { buildCatalogue, type PrintingRecord } from "../data/writer.mjs";

export interface StarRow {
  identity?: number;
  land?: boolean;
  types?: TypeName[];
  oracle?: number;
  set?: number;
  day?: number;
  cmc?: number | null;
  rarity?: number;
  popularity?: number;
  price?: number;
  formats?: string[];
  name?: string;
}

export const dateOfDay = (day: number): string => new Date(DAY_ZERO_MS + day * DAY_MS).toISOString().slice(0, 10);
export const dayOfYear = (year: number, dayInYear = 0): number => Math.round((Date.UTC(year, 0, 1) - DAY_ZERO_MS) / DAY_MS) + dayInYear;

const letters = (bits: number): string => COLOR_ORDER.filter((_, c) => bits & (1 << c)).join("");
const hexId = (n: number): string => {
  const h = n.toString(16).padStart(32, "0");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
};

export function starUniverse(rows: readonly StarRow[]): Universe {
  const setCount = Math.max(1, ...rows.map((r) => (r.set ?? 0) + 1));
  const sets = Array.from({ length: setCount }, (_, s) => {
    const days = rows.filter((r) => (r.set ?? 0) === s).map((r) => r.day ?? 0);
    return { code: `s${s}`, name: `Set ${s}`, type: ["expansion", "core", "promo", "token", "commander", "box"][s % 6]!, released: dateOfDay(days.length ? Math.min(...days) : 0) };
  });
  const printings: PrintingRecord[] = rows.map((row, i) => ({
    id: hexId(i + 1),
    name: row.name ?? `Card ${row.oracle ?? i}`,
    set: `s${row.set ?? 0}`,
    oracle: row.oracle ?? i,
    colorIdentity: letters(row.identity ?? 0),
    types: [...(row.types ?? ["creature"]), ...(row.land ? (["land"] as TypeName[]) : [])],
    formats: row.formats ?? [],
    rarity: RARITIES[row.rarity ?? 0],
    cmc: row.cmc === undefined ? 2 : row.cmc,
    released: dateOfDay(row.day ?? 0),
    popularity: row.popularity ?? 1000,
    price: row.price ?? 0,
  }));
  const { meta, bin } = buildCatalogue({ generatedAt: "2026-12-01T00:00:00Z", sets, printings });
  return new Universe(meta, bin);
}
