import { readJson, writeJson } from "./storage";

export const FAVORITES_KEY = "kst.favorites";

// The favourite deck ids: the texts of the stored list, in order, without repeats; anything
// unreadable gives the empty list.
export function readFavorites(): string[] {
  const stored = readJson(FAVORITES_KEY);
  if (!Array.isArray(stored)) return [];
  const seen = new Set<string>();
  for (const id of stored) if (typeof id === "string" && id !== "") seen.add(id);
  return [...seen];
}

export function writeFavorites(ids: readonly string[]): void {
  writeJson(FAVORITES_KEY, ids);
}

// The list with `id` added when absent, removed when present.
export function toggledFavorites(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((x) => x !== id) : [...ids, id];
}
