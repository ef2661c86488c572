// Lenient field readers for feed files: a value of the wrong JSON type reads as absent (undefined), so
// one odd field never takes a whole file down. Objects are read through their own keys only.

export type JsonRecord = Record<string, unknown>;

// The value as a plain object (not an array, not null), or undefined.
export function asRecord(value: unknown): JsonRecord | undefined {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as JsonRecord) : undefined;
}

// An own field of a record; inherited members (constructor, toString, …) never count.
export function field(record: JsonRecord, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(record, key) ? record[key] : undefined;
}

export function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

// A text with something besides blanks in it.
export function nonBlank(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() !== "" ? value : undefined;
}

export function bool(value: unknown): boolean | undefined {
  return typeof value === "boolean" ? value : undefined;
}

// A finite number within [min, max].
export function numberIn(value: unknown, min: number, max: number): number | undefined {
  return typeof value === "number" && Number.isFinite(value) && value >= min && value <= max ? value : undefined;
}

// A whole number within [min, max].
export function wholeIn(value: unknown, min: number, max: number): number | undefined {
  return Number.isInteger(value) && (value as number) >= min && (value as number) <= max ? (value as number) : undefined;
}

export function list(value: unknown): unknown[] | undefined {
  return Array.isArray(value) ? value : undefined;
}

// The texts of a list, other entries dropped; an empty list when it is no list.
export function textList(value: unknown): string[] {
  const items = list(value);
  if (!items) return [];
  const out: string[] = [];
  for (const item of items) if (typeof item === "string") out.push(item);
  return out;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// A card-data service card id (a UUID), written in lower case; anything else reads absent, so no URL
// or API path is ever built from it.
export function uuid(value: unknown): string | undefined {
  return typeof value === "string" && UUID.test(value) ? value.toLowerCase() : undefined;
}

export const COLOR_ORDER = ["W", "U", "B", "R", "G"] as const;
export type ColorLetter = (typeof COLOR_ORDER)[number];

// The colour letters of a list, each once, in W U B R G order; other entries are ignored and a value
// that is no list gives none.
export function colorList(value: unknown): ColorLetter[] {
  const seen = new Set<string>();
  for (const item of textList(value)) seen.add(item.trim().toUpperCase());
  return COLOR_ORDER.filter((c) => seen.has(c));
}

// The colour letters of a text such as "WG", in W U B R G order; other letters are ignored.
export function colorLetters(value: string): ColorLetter[] {
  const upper = value.toUpperCase();
  return COLOR_ORDER.filter((c) => upper.includes(c));
}

// Names that every object inherits; used as keys they would reach the prototype, so they name nothing.
const INHERITED_NAMES: ReadonlySet<string> = new Set([...Object.getOwnPropertyNames(Object.prototype), "prototype"]);

// Whether a text may serve as a key of a lookup table read from a feed.
export function isSafeKey(key: string): boolean {
  return key !== "" && !INHERITED_NAMES.has(key);
}

// An empty table without a prototype: looking up any key that was not stored answers undefined.
export function emptyTable<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>;
}
