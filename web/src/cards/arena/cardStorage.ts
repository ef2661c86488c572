// The local storage the card caches keep their copies in; failures read as nothing and skip the write,
// so a full or blocked storage leaves the caches in memory only.
import { readText, writeText } from "../../prefs/storage";
import type { FetchLike } from "../../site/siteFetch";
import type { ArenaNameTable } from "./nameTable";

export interface CardStorage {
  read(key: string): string | null;
  // Answers whether the text was stored.
  write(key: string, text: string): boolean;
}

// What a card cache reads through; each one missing is the page's own (its fetch, the site's name
// table, local storage, its timers, the card-data service).
export interface CardLookupDeps {
  fetch?: FetchLike;
  nameTable?: () => Promise<ArenaNameTable>;
  storage?: CardStorage;
  sleep?: (ms: number) => Promise<void>;
  apiOrigin?: string;
}

export const pageStorage: CardStorage = { read: readText, write: writeText };

// Waits `ms` on the page's timers.
export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The JSON object a stored text holds, or null for anything else.
export function parseObject(text: string): Record<string, unknown> | null {
  try {
    const value = JSON.parse(text) as unknown;
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
