// Tables the tracker views keep in local storage. Anything unreadable or of the wrong shape reads as
// empty; keys are held in a `Map`, so "__proto__" and "" are keys like any other.
import { readJson, writeJson } from "../prefs/storage";

export const DECK_RUNS_KEY = "kst.deckRuns";
export const MATCHUP_NOTES_KEY = "kst.matchupNotes.v1";

function ownEntries(value: unknown): [string, unknown][] {
  if (!value || typeof value !== "object" || Array.isArray(value)) return [];
  return Object.keys(value).map((k) => [k, (value as Record<string, unknown>)[k]]);
}

// The fresh-run table: deck key → run start (ms). Starts that are not finite numbers are dropped.
export function readDeckRuns(): Map<string, number> {
  const runs = new Map<string, number>();
  for (const [key, start] of ownEntries(readJson(DECK_RUNS_KEY))) {
    if (typeof start === "number" && Number.isFinite(start)) runs.set(key, start);
  }
  return runs;
}

// Stores the whole fresh-run table (write failures ignored) and answers it.
export function writeDeckRuns(runs: ReadonlyMap<string, number>): Map<string, number> {
  const out: Record<string, number> = Object.create(null) as Record<string, number>;
  for (const [k, v] of runs) Object.defineProperty(out, k, { value: v, enumerable: true, writable: true, configurable: true });
  writeJson(DECK_RUNS_KEY, out);
  return new Map(runs);
}

// The opponent key of a name: trimmed and lower-cased, "unknown" when empty or missing.
export function opponentKey(name: unknown): string {
  const key = typeof name === "string" ? name.trim().toLowerCase() : "";
  return key === "" ? "unknown" : key;
}

// The archetype tags of the matchup notes by opponent key; notes without a non-blank text tag are
// left out. The program never writes these notes, it only reads what the user's older versions kept.
export function readMatchupTags(): Map<string, string> {
  const tags = new Map<string, string>();
  for (const [key, note] of ownEntries(readJson(MATCHUP_NOTES_KEY))) {
    const tag = note && typeof note === "object" ? (note as { tag?: unknown }).tag : undefined;
    if (typeof tag === "string" && tag.trim() !== "") tags.set(key, tag.trim());
  }
  return tags;
}

// The number of opponents whose matchup note carries a non-empty tag.
export function taggedOpponentCount(): number {
  return readMatchupTags().size;
}
