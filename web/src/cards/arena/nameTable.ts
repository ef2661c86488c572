// The product site's card-name table: game card id to card facts, the fallback when the card-data
// service does not know an id or cannot be reached. Loaded once per page life, from the site and then
// its mirror; when neither gives a table it stays empty until the page reloads.
import { firstSiteAnswer, siteFetchTimed, type FetchLike } from "../../site/siteFetch";
import { SITE_LIST } from "../../site/sites";
import { readJsonBounded } from "./boundedJson";
import {
  cardDataId,
  cleanText,
  colourLetters,
  manaValue,
  MAX_MANA_COST_LENGTH,
  MAX_NAME_LENGTH,
  MAX_TYPE_LINE_LENGTH,
  parseGrpId,
} from "./ids";

export const ARENA_NAMES_PATH = "/meta/arena-names.json";
// The published table is a few hundred kilobytes; anything far beyond is not a table.
export const NAME_TABLE_MAX_BYTES = 16 * 1024 * 1024;
export const NAME_TABLE_MAX_ENTRIES = 200_000;

export interface ArenaNameEntry {
  name: string;
  cmc: number | null;
  colorIdentity: string[];
  manaCost: string | null;
  isLand: boolean;
  scryfallId: string | null;
  typeLine: string | null;
}

export type ArenaNameTable = ReadonlyMap<number, ArenaNameEntry>;

// The facts of one table value (a plain name, or an object with one-letter keys), or undefined when it
// gives nothing.
export function arenaNameEntry(value: unknown): ArenaNameEntry | undefined {
  if (typeof value === "string") {
    const name = cleanText(value, MAX_NAME_LENGTH);
    if (name === undefined) return undefined;
    return { name, cmc: null, colorIdentity: [], manaCost: null, isLand: false, scryfallId: null, typeLine: null };
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  const v = value as Record<string, unknown>;
  const own = (key: string) => (Object.prototype.hasOwnProperty.call(v, key) ? v[key] : undefined);
  const name = cleanText(own("n"), MAX_NAME_LENGTH);
  if (name === undefined) return undefined;
  const land = own("l");
  return {
    name,
    cmc: manaValue(own("c")) ?? null,
    colorIdentity: colourLetters(typeof own("i") === "string" ? own("i") : ""),
    manaCost: cleanText(own("m"), MAX_MANA_COST_LENGTH) ?? null,
    isLand: land === 1 || land === true,
    scryfallId: cardDataId(own("s")) ?? null,
    typeLine: cleanText(own("t"), MAX_TYPE_LINE_LENGTH) ?? null,
  };
}

// The table of a parsed file: entries whose key is a game card id and whose value gives facts; anything
// else is skipped. Not an object: an empty table.
export function parseArenaNameTable(raw: unknown): Map<number, ArenaNameEntry> {
  const table = new Map<number, ArenaNameEntry>();
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return table;
  for (const key of Object.keys(raw)) {
    if (table.size >= NAME_TABLE_MAX_ENTRIES) break;
    const id = parseGrpId(key);
    if (id === undefined) continue;
    const entry = arenaNameEntry((raw as Record<string, unknown>)[key]);
    if (entry) table.set(id, entry);
  }
  return table;
}

export interface NameTableOptions {
  sites?: readonly string[];
  fetch?: FetchLike;
}

// A loader whose first call fetches the table and whose every call shares that one load.
export function createNameTableLoader(options: NameTableOptions = {}): () => Promise<ArenaNameTable> {
  const sites = options.sites ?? SITE_LIST;
  const send: FetchLike = options.fetch ?? ((url, init) => siteFetchTimed(url, init));
  let load: Promise<ArenaNameTable> | undefined;
  return () => {
    load ??= (async () => {
      const raw = await firstSiteAnswer(sites, async (site) => {
        const response = await send(`${site}${ARENA_NAMES_PATH}`, { headers: { Accept: "application/json" } });
        if (!response.ok) {
          await response.body?.cancel().catch(() => {});
          return undefined;
        }
        const parsed = await readJsonBounded(response, NAME_TABLE_MAX_BYTES);
        return parsed && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : undefined;
      });
      return parseArenaNameTable(raw);
    })().catch(() => new Map<number, ArenaNameEntry>());
    return load;
  };
}

// The main window's table, loaded on first use.
export const loadArenaNameTable: () => Promise<ArenaNameTable> = createNameTableLoader();
