// Lenient field readers for feed files: a value of the wrong JSON type reads as absent (undefined), so
// one odd field never takes a whole file down. Objects are read through their own keys only.
import { COLOUR_LETTERS, type ColourLetter } from "../shared/colours";

export type JsonRecord = Record<string, unknown>;

// The value as a plain object (not an array, not null), or undefined.
export function asRecord(value: unknown): JsonRecord | undefined {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as JsonRecord) : undefined;
}

// A field of a record read from JSON. Records from the JSON parser inherit only the plain object's
// members, which are functions (or the prototype accessor, a name no reader asks for); every reader
// checks the type it wants, so an inherited member always reads absent.
export function field(record: JsonRecord, key: string): unknown {
  return record[key];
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

// A card-data service card id (a UUID: 8-4-4-4-12 hexadecimal digits), written in lower case;
// anything else reads absent, so no URL or API path is ever built from it. Checked by hand: the feed
// holds tens of thousands of them.
export function uuid(value: unknown): string | undefined {
  if (typeof value !== "string" || value.length !== 36) return undefined;
  let upper = false;
  for (let i = 0; i < 36; i++) {
    const c = value.charCodeAt(i);
    if (i === 8 || i === 13 || i === 18 || i === 23) {
      if (c !== 0x2d) return undefined;
    } else if ((c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x66)) {
      // a digit or a lower-case hexadecimal letter
    } else if (c >= 0x41 && c <= 0x46) {
      upper = true;
    } else {
      return undefined;
    }
  }
  return upper ? value.toLowerCase() : value;
}

// The colour letters of a list, each once, in W U B R G order; other entries are ignored and a value
// that is no list gives none.
export function colorList(value: unknown): ColourLetter[] {
  const seen = new Set<string>();
  for (const item of textList(value)) seen.add(item.trim().toUpperCase());
  return COLOUR_LETTERS.filter((c) => seen.has(c));
}

// The colour letters of a text such as "WG", in W U B R G order; other letters are ignored.
export function colorLetters(value: string): ColourLetter[] {
  const upper = value.toUpperCase();
  return COLOUR_LETTERS.filter((c) => upper.includes(c));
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
