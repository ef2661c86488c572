// Card records by game card id: name, card-data id, type line, mana cost and mana value for decklists
// and their text, kept under "kst.arenaCards.v3" (the 6,000 highest ids, the newest cards, survive).
// Ids the service does not know are remembered for the page life; ids it could not answer right now
// (rate limits, outages) are asked again next time. An id is asked once at a time: calls that need it
// while it is being asked share that answer. The site's card-name table fills what is still missing,
// in the answer only.
import { CARD_API_ORIGIN } from "../cardHosts";
import { arenaLookupUrl } from "./arenaHosts";
import { discardBody, readJsonBounded } from "./boundedJson";
import { cardObject, cardObjectFacts, recordName } from "./cardObject";
import { pageStorage, parseObject, sleep as pageSleep, type CardLookupDeps } from "./cardStorage";
import {
  cardDataId,
  cleanText,
  isGrpId,
  manaValue,
  MAX_MANA_COST_LENGTH,
  MAX_NAME_LENGTH,
  MAX_TYPE_LINE_LENGTH,
  parseGrpId,
} from "./ids";
import { loadArenaNameTable, type ArenaNameTable } from "./nameTable";
import { pacedCardFetch } from "./pacer";

export const ARENA_CARDS_KEY = "kst.arenaCards.v3";
// Older record caches, migrated in this order when the current one is missing (and left in place).
export const ARENA_CARDS_OLD_KEYS = ["kst.arenaCards.v2", "kst.arenaCardNames"] as const;
export const ARENA_CARDS_STORED_MAX = 6000;
export const ARENA_CARDS_WORKERS = 4;
export const ARENA_CARDS_PAUSE_MS = 50;
const CARD_ANSWER_MAX_BYTES = 2 * 1024 * 1024;

export interface ArenaCardRecord {
  name: string;
  scryfallId?: string;
  typeLine?: string;
  manaCost?: string;
  cmc?: number;
  // Only on fallback records from the card-name table, which are never stored.
  isLand?: boolean;
  partial?: true;
}

export interface ResolveCardsOptions {
  // Also fetch type lines for cached records that lack one.
  full?: boolean;
}

export type ArenaCardsDeps = CardLookupDeps;

export interface ArenaCardsLookup {
  // As `resolveArenaCards` answers.
  records: Map<number, ArenaCardRecord>;
  // The service could not be reached, timed out or kept limiting the pace: the lookups ended early, and
  // ids still missing were not asked (a later call asks them again).
  unavailable: boolean;
}

export interface ArenaCardsCache {
  // Every cached record after the lookups, plus fallback records for the asked ids nobody else knew.
  resolveArenaCards(ids: readonly number[], options?: ResolveCardsOptions): Promise<Map<number, ArenaCardRecord>>;
  // The same lookups, with whether the service was out.
  lookupArenaCards(ids: readonly number[], options?: ResolveCardsOptions): Promise<ArenaCardsLookup>;
  // The cached records of `ids` at once, without asking anybody.
  peekArenaCards(ids: readonly number[]): Map<number, ArenaCardRecord>;
  // The same lookups, as names.
  resolveArenaCardNames(ids: readonly number[]): Promise<Map<number, string>>;
}

// One stored record, or undefined for a value of the wrong shape (or a partial one, never stored).
export function storedCardRecord(value: unknown): ArenaCardRecord | undefined {
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  // Parsed JSON: these field names are own properties or absent (none of them lives on a prototype).
  const v = value as Record<string, unknown>;
  const name = cleanText(v.name, MAX_NAME_LENGTH);
  if (name === undefined || v.partial !== undefined || v.isLand !== undefined) return undefined;
  const { scryfallId, typeLine, manaCost, cmc } = v;
  if (scryfallId !== undefined && typeof scryfallId !== "string") return undefined;
  if (typeLine !== undefined && typeof typeLine !== "string") return undefined;
  if (manaCost !== undefined && typeof manaCost !== "string") return undefined;
  const mv = manaValue(cmc);
  if (cmc !== undefined && mv === undefined) return undefined;
  const out: ArenaCardRecord = { name };
  const id = scryfallId === undefined ? undefined : cardDataId(scryfallId);
  if (id !== undefined) out.scryfallId = id;
  if (typeLine !== undefined) out.typeLine = cleanText(typeLine, MAX_TYPE_LINE_LENGTH) ?? "";
  if (manaCost !== undefined) out.manaCost = cleanText(manaCost, MAX_MANA_COST_LENGTH) ?? "";
  if (mv !== undefined) out.cmc = mv;
  return out;
}

// The stored cache text as records; keys that are not game card ids and records of the wrong shape
// are dropped, and anything but a JSON object is an empty cache.
export function parseArenaCardStore(text: string): Map<number, ArenaCardRecord> {
  const out = new Map<number, ArenaCardRecord>();
  const stored = parseObject(text);
  if (!stored) return out;
  for (const key of Object.keys(stored)) {
    const id = parseGrpId(key);
    if (id === undefined) continue;
    const record = storedCardRecord(stored[key]);
    if (record) out.set(id, record);
  }
  return out;
}

// An old cache's value as a record: a name alone, or {name, scryfallId} from an object with a name.
function migratedRecord(value: unknown): ArenaCardRecord | undefined {
  if (typeof value === "string") {
    const name = cleanText(value, MAX_NAME_LENGTH);
    return name === undefined ? undefined : { name };
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  const v = value as Record<string, unknown>;
  const get = (key: string) => (Object.prototype.hasOwnProperty.call(v, key) ? v[key] : undefined);
  const name = cleanText(get("name"), MAX_NAME_LENGTH);
  if (name === undefined) return undefined;
  const id = cardDataId(get("scryfallId"));
  return id === undefined ? { name } : { name, scryfallId: id };
}

// The record a service card object gives, or undefined when it has no `name`.
export function cardRecordFromCard(value: unknown): ArenaCardRecord | undefined {
  const card = cardObject(value);
  if (!card) return undefined;
  const name = recordName(card);
  if (name === undefined) return undefined;
  const facts = cardObjectFacts(card);
  const out: ArenaCardRecord = { name };
  if (facts.scryfallId !== undefined) out.scryfallId = facts.scryfallId;
  out.typeLine = facts.typeLine ?? "";
  out.manaCost = facts.manaCost ?? "";
  if (facts.cmc !== undefined) out.cmc = facts.cmc;
  return out;
}

// The object written to storage: at most the 6,000 highest ids.
export function storedCardObject(cache: ReadonlyMap<number, ArenaCardRecord>): Record<string, ArenaCardRecord> {
  let ids = [...cache.keys()];
  if (ids.length > ARENA_CARDS_STORED_MAX) {
    ids.sort((a, b) => b - a);
    ids = ids.slice(0, ARENA_CARDS_STORED_MAX);
  }
  ids.sort((a, b) => a - b);
  const out: Record<string, ArenaCardRecord> = Object.create(null) as Record<string, ArenaCardRecord>;
  for (const id of ids) out[String(id)] = cache.get(id)!;
  return out;
}

// "nothing": this card had no answer (a server error, a card without a name); "unreachable": the
// service itself is out for now (no connection, no answer in time, or still rate limited).
type Fetched = { kind: "found"; record: ArenaCardRecord } | { kind: "not found" } | { kind: "nothing" } | { kind: "unreachable" };

// A record cache with its own memory; the pages share the one below.
export function createArenaCardsCache(deps: ArenaCardsDeps = {}): ArenaCardsCache {
  const send = deps.fetch ?? pacedCardFetch;
  const nameTable = deps.nameTable ?? loadArenaNameTable;
  const storage = deps.storage ?? pageStorage;
  const wait = deps.sleep ?? pageSleep;
  const apiOrigin = deps.apiOrigin ?? CARD_API_ORIGIN;
  const notFound = new Set<number>();
  const asking = new Map<number, Promise<Fetched>>();
  let cache: Map<number, ArenaCardRecord> | undefined;

  const write = (records: ReadonlyMap<number, ArenaCardRecord>) => {
    try {
      storage.write(ARENA_CARDS_KEY, JSON.stringify(storedCardObject(records)));
    } catch {
      // The cache lives on in memory.
    }
  };

  const migrate = (): Map<number, ArenaCardRecord> | undefined => {
    for (const key of ARENA_CARDS_OLD_KEYS) {
      const text = storage.read(key);
      if (text === null) continue;
      const old = parseObject(text);
      if (!old) continue;
      const out = new Map<number, ArenaCardRecord>();
      for (const k of Object.keys(old)) {
        const id = parseGrpId(k);
        const record = id === undefined ? undefined : migratedRecord(old[k]);
        if (id !== undefined && record) out.set(id, record);
      }
      write(out);
      return out;
    }
    return undefined;
  };

  const load = (): Map<number, ArenaCardRecord> => {
    if (cache) return cache;
    try {
      const text = storage.read(ARENA_CARDS_KEY);
      cache = text !== null ? parseArenaCardStore(text) : (migrate() ?? new Map());
    } catch {
      cache = new Map();
    }
    return cache;
  };

  const fetchOne = async (id: number): Promise<Fetched> => {
    try {
      const response = await send(arenaLookupUrl(id, apiOrigin), { headers: { Accept: "application/json" } });
      if (response.status === 404) {
        await discardBody(response);
        return { kind: "not found" };
      }
      if (!response.ok) {
        await discardBody(response);
        return { kind: response.status === 429 ? "unreachable" : "nothing" };
      }
      const record = cardRecordFromCard(await readJsonBounded(response, CARD_ANSWER_MAX_BYTES));
      return record ? { kind: "found", record } : { kind: "nothing" };
    } catch (error) {
      // A body that does not parse is this card's trouble; a failed request is the service's.
      return { kind: error instanceof SyntaxError ? "nothing" : "unreachable" };
    }
  };

  // The answer for `id`: the request under way for it, else a new one.
  const fetchShared = (id: number): Promise<Fetched> => {
    const under = asking.get(id);
    if (under) return under;
    const request = fetchOne(id).finally(() => asking.delete(id));
    asking.set(id, request);
    return request;
  };

  const lookupArenaCards = async (ids: readonly number[], options: ResolveCardsOptions = {}): Promise<ArenaCardsLookup> => {
    let copy = new Map(load());
    let unavailable = false;
    const asked = Array.isArray(ids) ? [...new Set(ids.filter(isGrpId))] : [];
    const wanted = (id: number, records: ReadonlyMap<number, ArenaCardRecord>) => {
      if (notFound.has(id)) return false;
      const record = records.get(id);
      return record === undefined || (options.full === true && record.typeLine === undefined);
    };
    const toFetch = asked.filter((id) => wanted(id, copy));
    if (toFetch.length > 0) {
      const found = new Map<number, ArenaCardRecord>();
      let next = 0;
      // Once the service is out, asking the other ids would only keep the page waiting on failures.
      const worker = async () => {
        while (!unavailable && next < toFetch.length) {
          const id = toFetch[next++];
          // Another call may have had its answer since this one began.
          if (!wanted(id, load())) continue;
          const answer = await fetchShared(id);
          if (answer.kind === "found") found.set(id, answer.record);
          else if (answer.kind === "not found") notFound.add(id);
          else if (answer.kind === "unreachable") unavailable = true;
          await wait(ARENA_CARDS_PAUSE_MS);
        }
      };
      await Promise.all(Array.from({ length: Math.min(ARENA_CARDS_WORKERS, toFetch.length) }, worker));
      // Found records join the current cache (which a call that ran meanwhile may have grown too), so
      // concurrent calls lose nothing; the answer is that cache after the lookups.
      const current = load();
      for (const [id, record] of found) current.set(id, record);
      write(current);
      copy = new Map(current);
      if (current.size > ARENA_CARDS_STORED_MAX) cache = keepHighest(current);
    }
    const missing = asked.filter((id) => !copy.has(id));
    if (missing.length > 0) {
      let table: ArenaNameTable | undefined;
      try {
        table = await nameTable();
      } catch {
        table = undefined;
      }
      for (const id of missing) {
        const known = table?.get(id);
        if (!known) continue;
        const record: ArenaCardRecord = { name: known.name, isLand: known.isLand, partial: true };
        if (known.manaCost !== null) record.manaCost = known.manaCost;
        if (known.cmc !== null) record.cmc = known.cmc;
        if (known.scryfallId !== null) record.scryfallId = known.scryfallId;
        if (known.typeLine !== null) record.typeLine = known.typeLine;
        copy.set(id, record);
      }
    }
    return { records: copy, unavailable };
  };

  const resolveArenaCards = async (ids: readonly number[], options?: ResolveCardsOptions) =>
    (await lookupArenaCards(ids, options)).records;

  const peekArenaCards = (ids: readonly number[]) => {
    const cached = load();
    const out = new Map<number, ArenaCardRecord>();
    for (const id of Array.isArray(ids) ? ids : []) {
      const record = isGrpId(id) ? cached.get(id) : undefined;
      if (record) out.set(id, record);
    }
    return out;
  };

  return {
    resolveArenaCards,
    lookupArenaCards,
    peekArenaCards,
    resolveArenaCardNames: async (ids) => {
      const records = await resolveArenaCards(ids);
      const names = new Map<number, string>();
      for (const [id, record] of records) names.set(id, record.name);
      return names;
    },
  };
}

function keepHighest(records: ReadonlyMap<number, ArenaCardRecord>): Map<number, ArenaCardRecord> {
  const ids = [...records.keys()].sort((a, b) => b - a).slice(0, ARENA_CARDS_STORED_MAX);
  return new Map(ids.map((id) => [id, records.get(id)!]));
}

// The main window's record cache.
export const arenaCardsCache: ArenaCardsCache = createArenaCardsCache();

export const resolveArenaCards = (ids: readonly number[], options?: ResolveCardsOptions) =>
  arenaCardsCache.resolveArenaCards(ids, options);
export const resolveArenaCardNames = (ids: readonly number[]) => arenaCardsCache.resolveArenaCardNames(ids);
export const lookupArenaCards = (ids: readonly number[], options?: ResolveCardsOptions) =>
  arenaCardsCache.lookupArenaCards(ids, options);
export const peekArenaCards = (ids: readonly number[]) => arenaCardsCache.peekArenaCards(ids);

// The name a page shows for a game card id: its record's name, else "Card #{id}" (a card no source
// knows, or one asked while every source was out).
export function cardNameOrPlaceholder(id: number, records: ReadonlyMap<number, { name: string }>): string {
  return records.get(id)?.name ?? `Card #${id}`;
}

// The ids among `ids` that have no record once the lookups ended (each once, in order): the cards
// that stay unnamed.
export function unnamedCardIds(ids: readonly number[], records: ReadonlyMap<number, unknown>): number[] {
  return [...new Set(ids)].filter((id) => !records.has(id));
}
