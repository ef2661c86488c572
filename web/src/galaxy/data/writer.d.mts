// Types of writer.mjs (plain JavaScript, so the data tool runs in Node without a build).
import type { ColumnName, ColumnPlace, FlagName, TypeName } from "./columns.mjs";

export interface SetRecord {
  code: string;
  name: string;
  type: string;
  /** "YYYY-MM-DD" */
  released: string;
}

export interface PrintingRecord {
  id: string;
  name: string;
  set: string;
  artist?: string;
  /** Any key shared by all printings of one card; the name when absent. */
  oracle?: string | number;
  /** Colour letters, e.g. "UR". */
  colorIdentity?: string;
  colors?: string;
  types?: TypeName[];
  formats?: string[];
  rarity?: string;
  frame?: string;
  cmc?: number | null;
  /** "YYYY-MM-DD"; the set's date when absent. */
  released?: string;
  popularity?: number;
  price?: number | null;
  flags?: FlagName[];
}

export interface CatalogueSet {
  code: string;
  name: string;
  type: number;
  released: number;
  count: number;
}

export interface CatalogueMeta {
  version: number;
  generatedAt: string;
  source: string;
  count: number;
  columns: Record<ColumnName, ColumnPlace>;
  names: string[];
  sets: CatalogueSet[];
  artists: string[];
  setTypes: string[];
  frames: string[];
  rarities: string[];
  formats: string[];
  stats: { minReleaseDay: number; maxReleaseDay: number; maxCmc: number; maxPrice: number; oracleCount: number };
}

export function idBytes(text: string): Uint8Array;
export function packColumns(
  count: number,
  arrays: Record<ColumnName, ArrayLike<number>>,
): { columns: Record<ColumnName, ColumnPlace>; bin: Uint8Array };
export function buildCatalogue(input: {
  generatedAt: string;
  source?: string;
  sets: SetRecord[];
  printings: PrintingRecord[];
  setTypes?: string[];
}): { meta: CatalogueMeta; bin: Uint8Array };
