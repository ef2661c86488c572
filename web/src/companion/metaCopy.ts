// The last good meta copy as the meta feed stored it, read for the overlay's archetype guess.
import { readJson } from "../prefs/storage";

export const META_LAST_GOOD_KEY = "kst.meta.lastGood";

// The stored bundle when it has a non-empty list of formats and a deck table with at least one deck;
// undefined for anything else (missing, not JSON, another shape).
export function readLastGoodMeta(): Record<string, unknown> | undefined {
  const value = readJson(META_LAST_GOOD_KEY);
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  const bundle = value as Record<string, unknown>;
  const formats = bundle.formats;
  const decks = bundle.decks;
  if (!Array.isArray(formats) || formats.length === 0) return undefined;
  if (!decks || typeof decks !== "object" || Array.isArray(decks) || Object.keys(decks).length === 0) return undefined;
  return bundle;
}
