// Looking a dotted key up in a dictionary and filling its placeholders.
import { dictionaryFor, englishDictionary, type TranslationKey } from "./dictionaries";

/** Values for a text's "{name}" placeholders; each is turned into text where it goes in. */
export type TranslationValues = Readonly<Record<string, string | number | boolean | bigint | null | undefined>>;

/** A text by key in one language: what pure text builders are handed (`t`, or `translateIn` bound). */
export type Translate = (key: TranslationKey, values?: TranslationValues) => string;

const hasOwn = (target: object, name: string): boolean => Object.prototype.hasOwnProperty.call(target, name);

// Follows the key's parts through own properties only, so a key such as "brand.constructor" or
// "__proto__.x" never reaches what every object inherits.
function walk(dictionary: unknown, parts: readonly string[]): unknown {
  let node: unknown = dictionary;
  for (const part of parts) {
    if (typeof node !== "object" || node === null || !hasOwn(node, part)) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return node;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/**
 * Fills every "{name}" that has a value of its own in `values`. One pass over the text: a value that itself
 * holds "{other}" or markup goes in literally and is never read again. Placeholders without a value stay.
 */
export function fillPlaceholders(text: string, values?: TranslationValues): string {
  if (!values) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => (hasOwn(values, name) ? String(values[name]) : whole));
}

/**
 * The text of a dotted key: the value in `own` when it is text, else the value in `english` when that is
 * text, else the empty text (also for a key that names a whole section rather than a text); then its
 * placeholders are filled.
 */
export function lookupText(own: unknown, english: unknown, key: string, values?: TranslationValues): string {
  const parts = key.split(".");
  const ownValue = walk(own, parts);
  const text = typeof ownValue === "string" ? ownValue : walk(english, parts);
  return fillPlaceholders(typeof text === "string" ? text : "", values);
}

/**
 * The text of a key in a given language with its placeholders filled, falling back to English and then
 * to the empty text. A language without a dictionary reads English.
 */
export function translateIn(language: string, key: TranslationKey, values?: TranslationValues): string {
  return lookupText(dictionaryFor(language), englishDictionary, String(key), values);
}
