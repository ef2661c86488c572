// Identities and small text rules shared by the card caches: game card ids, card-data ids, and the
// cleaning every outside text gets before a page shows it.
import { colourBit, maskLetters, type ColourLetter } from "../../shared/colours";

const MAX_GRP_ID = 0xffff_ffff;

// True for a game card id: a whole number that fits in 32 unsigned bits.
export function isGrpId(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= MAX_GRP_ID;
}

// The game card id written as `key` (plain decimal digits, no sign, no leading zeros), else undefined.
export function parseGrpId(key: string): number | undefined {
  if (!/^(0|[1-9][0-9]{0,9})$/.test(key)) return undefined;
  const id = Number(key);
  return id <= MAX_GRP_ID ? id : undefined;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

// The card-data id in lower case when `value` is a UUID, else undefined: only such ids ever reach an
// image address.
export function cardDataId(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  if (UUID.test(value)) return value;
  const id = value.trim().toLowerCase();
  return UUID.test(id) ? id : undefined;
}

// Control characters, line and paragraph separators and the byte-order mark never belong in a card text.
// eslint-disable-next-line no-control-regex
const UNPRINTABLE = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\ufeff]/g;
// eslint-disable-next-line no-control-regex
const NEEDS_CLEANING = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\ufeff]|[^\S ]| {2}|^ | $/;

// A one-line text from outside data: unprintable characters dropped, blanks collapsed, trimmed; undefined
// when nothing is left or it is longer than `max` (no card text is that long). Markup stays as the
// literal characters; pages render it as text.
export function cleanText(value: unknown, max: number): string | undefined {
  if (typeof value !== "string") return undefined;
  // Most texts are clean already; only those that are not are rebuilt.
  const text = NEEDS_CLEANING.test(value) ? value.replace(UNPRINTABLE, " ").replace(/\s+/g, " ").trim() : value;
  return text === "" || text.length > max ? undefined : text;
}

export const MAX_NAME_LENGTH = 200;
export const MAX_TYPE_LINE_LENGTH = 200;
export const MAX_MANA_COST_LENGTH = 120;

// A mana value: a finite number from 0 up (the service's half-point cards included), else undefined.
export function manaValue(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 && value <= 1_000_000 ? value : undefined;
}

// The colour letters of `value` (a text of letters or a list of letter texts) in W-U-B-R-G order, each
// once; anything else in it is ignored.
export function colourLetters(value: unknown, upperCase = false): ColourLetter[] {
  let mask = 0;
  if (typeof value === "string") {
    for (const ch of upperCase ? value.toUpperCase() : value) mask |= colourBit(ch);
  } else if (Array.isArray(value)) {
    for (const item of value) {
      if (typeof item !== "string") continue;
      const letter = upperCase ? item.trim().toUpperCase() : item.trim();
      mask |= colourBit(letter);
    }
  }
  return maskLetters(mask);
}
