// Card metadata by game card id: the rich facts that archetype inference and art rows read, kept in
// memory for the page life and in local storage under "kst.arenaMeta.v3". Lookups ask the card-data
// service first and fall back to the site's card-name table; a fallback entry is partial and never
// stored, so a later page life asks the service again.
import { CARD_API_ORIGIN } from "../cardHosts";
import { arenaLookupUrl, artCropUrl } from "./arenaHosts";
import { discardBody, readJsonBounded } from "./boundedJson";
import { cardObject, cardObjectFacts, identityOf, metaName, typeLineIsLand } from "./cardObject";
import { pageStorage, parseObject, sleep as pageSleep, type CardLookupDeps } from "./cardStorage";
import {
  cardDataId,
  cleanText,
  colourLetters,
  isGrpId,
  manaValue,
  MAX_MANA_COST_LENGTH,
  MAX_NAME_LENGTH,
  MAX_TYPE_LINE_LENGTH,
  parseGrpId,
} from "./ids";
import { loadArenaNameTable, type ArenaNameTable } from "./nameTable";
import { pacedCardFetch } from "./pacer";

export const ARENA_META_KEY = "kst.arenaMeta.v3";
export const ARENA_META_SAVE_DELAY_MS = 800;
export const ARENA_META_STORED_MAX = 4001;
export const ARENA_META_BATCH_PAUSE_MS = 100;
export const ARENA_META_DEFAULT_WORKERS = 2;
export const CARD_ANSWER_MAX_BYTES = 2 * 1024 * 1024;

export interface ArenaMetaEntry {
  name: string;
  typeLine: string;
  isLand: boolean;
  scryfallId: string;
  artUrl: string | null;
  cmc: number | null;
  manaCost: string | null;
  colorIdentity: string[];
  partial: boolean;
}

// The card as archetype inference reads it.
export interface SeenCardFacts {
  name: string;
  manaCost: string | null;
  typeLine: string;
  isLand: boolean;
  colorIdentity: string[];
}

export type ArenaMetaDeps = CardLookupDeps;

export interface ArenaMetaCache {
  // The entry, null for a failed lookup, undefined for an id never looked up.
  peekArenaMeta(id: number): ArenaMetaEntry | null | undefined;
  // The inference view of a named entry, else null.
  peekSeenCard(id: number): SeenCardFacts | null;
  // Looks the id up (once per page life) and answers its entry or null; never rejects.
  resolveArenaMeta(id: number): Promise<ArenaMetaEntry | null>;
  // Looks up every id never looked up, `workers` at a time; never rejects.
  resolveArenaMetaBatch(ids: readonly number[], workers?: number): Promise<void>;
  // Writes a save that is still waiting at once; nothing when none is.
  flush(): void;
}

// One stored value as an entry (its art address rebuilt from the checked card-data id), or undefined
// for a value of the wrong shape. Partial entries are never stored, so a stored one is dropped too.
export function storedMetaEntry(value: unknown): ArenaMetaEntry | undefined {
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  // Parsed JSON: these field names are own properties or absent (none of them lives on a prototype).
  const v = value as Record<string, unknown>;
  const name = cleanText(v.name, MAX_NAME_LENGTH);
  if (name === undefined || v.partial === true) return undefined;
  const { typeLine, isLand, scryfallId, cmc, manaCost, colorIdentity: identity } = v;
  if (typeLine !== undefined && typeof typeLine !== "string") return undefined;
  if (isLand !== undefined && typeof isLand !== "boolean") return undefined;
  if (scryfallId !== undefined && typeof scryfallId !== "string") return undefined;
  if (cmc !== undefined && cmc !== null && manaValue(cmc) === undefined) return undefined;
  if (manaCost !== undefined && manaCost !== null && typeof manaCost !== "string") return undefined;
  if (identity !== undefined && !Array.isArray(identity)) return undefined;
  const id = cardDataId(scryfallId) ?? "";
  const type = cleanText(typeLine, MAX_TYPE_LINE_LENGTH) ?? "";
  return {
    name,
    typeLine: type,
    isLand: typeof isLand === "boolean" ? isLand : typeLineIsLand(type),
    scryfallId: id,
    artUrl: id ? artCropUrl(id) : null,
    cmc: manaValue(cmc) ?? null,
    manaCost: cleanText(manaCost, MAX_MANA_COST_LENGTH) ?? null,
    colorIdentity: colourLetters(identity),
    partial: false,
  };
}

// The stored cache text as entries in ascending id order; entries of the wrong shape, keys that are
// not game card ids, and anything but a JSON object give nothing.
export function parseArenaMetaStore(text: string): Map<number, ArenaMetaEntry> {
  const out = new Map<number, ArenaMetaEntry>();
  for (const [id, value] of storedMetaValues(text)) {
    const entry = storedMetaEntry(value);
    if (entry) out.set(id, entry);
  }
  return out;
}

// The stored values by id in ascending id order, not yet checked.
function storedMetaValues(text: string): [number, unknown][] {
  const stored = parseObject(text);
  if (!stored) return [];
  const values: [number, unknown][] = [];
  for (const key of Object.keys(stored)) {
    const id = parseGrpId(key);
    if (id !== undefined) values.push([id, stored[key]]);
  }
  return values.sort((a, b) => a[0] - b[0]);
}

// The entry a service card object gives, or undefined when it has no name.
export function metaEntryFromCard(value: unknown): ArenaMetaEntry | undefined {
  const card = cardObject(value);
  if (!card) return undefined;
  const name = metaName(card);
  if (name === undefined) return undefined;
  const facts = cardObjectFacts(card);
  const typeLine = facts.typeLine ?? "";
  return {
    name,
    typeLine,
    isLand: typeLineIsLand(typeLine),
    scryfallId: facts.scryfallId ?? "",
    artUrl: facts.scryfallId ? artCropUrl(facts.scryfallId) : null,
    cmc: facts.cmc ?? null,
    manaCost: facts.manaCost ?? null,
    colorIdentity: identityOf(card),
    partial: false,
  };
}

// A cache with its own memory; the pages share the one below.
export function createArenaMetaCache(deps: ArenaMetaDeps = {}): ArenaMetaCache {
  const send = deps.fetch ?? pacedCardFetch;
  const nameTable = deps.nameTable ?? loadArenaNameTable;
  const storage = deps.storage ?? pageStorage;
  const wait = deps.sleep ?? pageSleep;
  const apiOrigin = deps.apiOrigin ?? CARD_API_ORIGIN;
  const memory = new Map<number, ArenaMetaEntry | null>();
  // Stored values not read yet: each is checked when its id is first asked for (or at the next save),
  // so a page life pays only for the entries it uses.
  const unread = new Map<number, unknown>();
  const inFlight = new Map<number, Promise<ArenaMetaEntry | null>>();
  const seenViews = new WeakMap<ArenaMetaEntry, SeenCardFacts>();
  let loaded = false;
  let saveTimer: ReturnType<typeof setTimeout> | undefined;

  const load = () => {
    if (loaded) return;
    loaded = true;
    const text = storage.read(ARENA_META_KEY);
    if (text === null) return;
    for (const [id, value] of storedMetaValues(text)) {
      if (memory.has(id)) continue;
      // Held in memory in stored order; `known` replaces the placeholder in place or drops it.
      memory.set(id, null);
      unread.set(id, value);
    }
  };

  // Whether the id was looked up (or stored), checking a stored value on first use.
  const known = (id: number): boolean => {
    if (unread.has(id)) {
      const entry = storedMetaEntry(unread.get(id));
      unread.delete(id);
      if (entry) memory.set(id, entry);
      else memory.delete(id);
    }
    return memory.has(id);
  };

  // Every window keeps its own cache in the one stored key: what another window stored since this page
  // read it, and this page does not know better, is kept.
  const storedElsewhere = (): [number, ArenaMetaEntry][] => {
    let text: string | null;
    try {
      text = storage.read(ARENA_META_KEY);
    } catch {
      return [];
    }
    if (text === null) return [];
    const out: [number, ArenaMetaEntry][] = [];
    for (const [id, value] of storedMetaValues(text)) {
      const mine = memory.get(id);
      if (mine && !mine.partial) continue;
      const entry = storedMetaEntry(value);
      if (entry) out.push([id, entry]);
    }
    return out;
  };

  const save = () => {
    saveTimer = undefined;
    const out: Record<string, unknown> = Object.create(null) as Record<string, unknown>;
    let count = 0;
    for (const id of [...unread.keys()]) known(id);
    const keep = (id: number, entry: ArenaMetaEntry) => {
      const { partial: _partial, ...stored } = entry;
      out[String(id)] = stored;
      count++;
    };
    for (const [id, entry] of memory) {
      if (count >= ARENA_META_STORED_MAX) break;
      if (entry && !entry.partial) keep(id, entry);
    }
    for (const [id, entry] of storedElsewhere()) {
      if (count >= ARENA_META_STORED_MAX) break;
      keep(id, entry);
    }
    try {
      storage.write(ARENA_META_KEY, JSON.stringify(out));
    } catch {
      // The cache lives on in memory.
    }
  };

  const scheduleSave = () => {
    if (saveTimer !== undefined) clearTimeout(saveTimer);
    saveTimer = setTimeout(save, ARENA_META_SAVE_DELAY_MS);
  };

  const fallbackEntry = async (id: number): Promise<ArenaMetaEntry | null> => {
    let table: ArenaNameTable;
    try {
      table = await nameTable();
    } catch {
      return null;
    }
    const known = table.get(id);
    if (!known) return null;
    const typeLine = known.typeLine ?? "";
    return {
      name: known.name,
      typeLine,
      isLand: known.isLand || typeLineIsLand(typeLine),
      scryfallId: known.scryfallId ?? "",
      artUrl: known.scryfallId ? artCropUrl(known.scryfallId) : null,
      cmc: known.cmc,
      manaCost: known.manaCost,
      colorIdentity: [...known.colorIdentity],
      partial: true,
    };
  };

  // What one lookup learns: an entry, null (nobody knows it), or undefined when the service only said
  // "too many requests" and nobody else knew it, so a later lookup asks again.
  const lookUp = async (id: number): Promise<ArenaMetaEntry | null | undefined> => {
    let response: Response;
    try {
      response = await send(arenaLookupUrl(id, apiOrigin), { headers: { Accept: "application/json" } });
    } catch {
      return fallbackEntry(id);
    }
    if (!response.ok) {
      await discardBody(response);
      const fallback = await fallbackEntry(id);
      return fallback === null && response.status === 429 ? undefined : fallback;
    }
    let body: unknown;
    try {
      body = await readJsonBounded(response, CARD_ANSWER_MAX_BYTES);
    } catch {
      return fallbackEntry(id);
    }
    return metaEntryFromCard(body) ?? null;
  };

  const resolveArenaMeta = (id: number): Promise<ArenaMetaEntry | null> => {
    load();
    if (!isGrpId(id)) return Promise.resolve(null);
    if (known(id)) return Promise.resolve(memory.get(id) ?? null);
    const flying = inFlight.get(id);
    if (flying) return flying;
    const lookup = (async () => {
      try {
        const learnt = await lookUp(id).catch(() => null);
        if (learnt !== undefined) memory.set(id, learnt);
        scheduleSave();
        return learnt ?? null;
      } finally {
        inFlight.delete(id);
      }
    })();
    inFlight.set(id, lookup);
    return lookup;
  };

  const resolveArenaMetaBatch = async (ids: readonly number[], workers: number = ARENA_META_DEFAULT_WORKERS) => {
    load();
    if (!Array.isArray(ids)) return;
    const todo = ids.filter((id) => isGrpId(id) && !known(id));
    if (todo.length === 0) return;
    const lanes = Number.isInteger(workers) && workers >= 1 ? workers : ARENA_META_DEFAULT_WORKERS;
    let next = 0;
    const worker = async () => {
      while (next < todo.length) {
        const id = todo[next++];
        await resolveArenaMeta(id);
        await wait(ARENA_META_BATCH_PAUSE_MS);
      }
    };
    await Promise.all(Array.from({ length: Math.min(lanes, todo.length) }, worker));
  };

  const peekArenaMeta = (id: number) => {
    load();
    return known(id) ? memory.get(id) : undefined;
  };

  const peekSeenCard = (id: number): SeenCardFacts | null => {
    const entry = peekArenaMeta(id);
    if (!entry || !entry.name) return null;
    let view = seenViews.get(entry);
    if (!view) {
      view = {
        name: entry.name,
        manaCost: entry.manaCost,
        typeLine: entry.typeLine ?? "",
        isLand: entry.isLand,
        colorIdentity: entry.colorIdentity ?? [],
      };
      seenViews.set(entry, view);
    }
    return view;
  };

  const flush = () => {
    if (saveTimer === undefined) return;
    clearTimeout(saveTimer);
    save();
  };

  return { peekArenaMeta, peekSeenCard, resolveArenaMeta, resolveArenaMetaBatch, flush };
}

// The page's metadata cache. A save still waiting goes out when the page is hidden for good (its window
// closes or the program quits), so what was looked up just before is not asked again at the next start.
export const arenaMetaCache: ArenaMetaCache = createArenaMetaCache();
if (typeof window !== "undefined" && typeof window.addEventListener === "function") {
  window.addEventListener("pagehide", () => arenaMetaCache.flush());
}

export const peekArenaMeta = (id: number) => arenaMetaCache.peekArenaMeta(id);
export const peekSeenCard = (id: number) => arenaMetaCache.peekSeenCard(id);
export const resolveArenaMeta = (id: number) => arenaMetaCache.resolveArenaMeta(id);
export const resolveArenaMetaBatch = (ids: readonly number[], workers?: number) =>
  arenaMetaCache.resolveArenaMetaBatch(ids, workers);
