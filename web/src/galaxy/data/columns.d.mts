// Types of columns.mjs (plain JavaScript, so the writer runs in Node without a build).
export type ColumnType = "u8" | "u16" | "u32" | "f32";
export type ColumnName =
  | "ids"
  | "nameIdx"
  | "setIdx"
  | "artistIdx"
  | "oracleIdx"
  | "colorIdentity"
  | "colors"
  | "typeMask"
  | "formatMask"
  | "rarity"
  | "setTypeIdx"
  | "frameIdx"
  | "cmc"
  | "releaseDay"
  | "popularity"
  | "price"
  | "flags";
export interface ColumnSpec {
  readonly name: ColumnName;
  readonly type: ColumnType;
  readonly per: number;
}
export interface ColumnPlace {
  offset: number;
  length: number;
  type: ColumnType;
}
export type ListName = "names" | "sets" | "artists" | "rarities" | "setTypes" | "frames";
export type ColorLetter = "W" | "U" | "B" | "R" | "G";
export type TypeName = keyof typeof TYPE_BITS;
export type FlagName = keyof typeof FLAG_BITS;

export const CATALOGUE_VERSION: 4;
export const ELEMENT_BYTES: Readonly<Record<ColumnType, number>>;
export const COLUMNS: readonly ColumnSpec[];
export const INDEX_COLUMNS: Readonly<Partial<Record<ColumnName, ListName>>>;
export const UNKNOWN_CMC: 255;
export const DAY_ZERO_MS: number;
export const DAY_MS: number;
export const COLOR_BITS: Readonly<Record<ColorLetter, number>>;
export const COLOR_ORDER: readonly ColorLetter[];
export const TYPE_BITS: {
  readonly creature: 1;
  readonly instant: 2;
  readonly sorcery: 4;
  readonly artifact: 8;
  readonly enchantment: 16;
  readonly land: 32;
  readonly planeswalker: 64;
  readonly battle: 128;
  readonly token: 256;
  readonly legendary: 512;
  readonly basic: 1024;
  readonly artSeries: 2048;
};
export const FORMATS: readonly string[];
export const FLAG_BITS: {
  readonly reprint: 1;
  readonly promo: 2;
  readonly digital: 4;
  readonly fullArt: 8;
  readonly hasImage: 16;
  readonly multiface: 32;
  readonly reserved: 64;
  readonly oversized: 128;
};
export const RARITIES: readonly string[];
export const FRAMES: readonly string[];
export function columnLayout(count: number): { columns: Record<ColumnName, ColumnPlace>; byteLength: number };
export function dayOfDate(text: unknown): number | undefined;
