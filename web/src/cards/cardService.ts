// The card-data service for the main window's pages: image lookups by name and by id, name checks for
// decklists, and a batch lookup of card facts by name with a cache kept in local storage. Every
// failure degrades to no image or to a known name; nothing here throws at a page.
import { readFeedJson } from "../meta/feedBody";
import { asRecord, field, list, numberIn, text, uuid, type JsonRecord } from "../meta/fields";
import { readJson, writeJson } from "../prefs/storage";
import { siteFetch, type FetchLike } from "../site/siteFetch";
import { CARD_API_ORIGIN } from "./cardHosts";
import { imageChoice, type ImageSize } from "./cardImages";
import { pacedCardFetch, pacedCardFetchOnce } from "./arena/pacer";
import { RequestQueue } from "./requestQueue";

export const NAMED_CARDS_KEY = "kst.namedCards.v1";
// A name the service reported as not found is asked again after this long (cards get added).
export const NOT_FOUND_RETRY_MS = 86_400_000;
export const NAME_CHECK_LIMIT = 40;
export const COLLECTION_CHUNK = 75;
const MAX_ANSWER_BYTES = 4 * 1024 * 1024;

export interface NamedCardFacts {
  name: string;
  scryfallId: string;
  typeLine: string;
  manaCost: string;
  cmc?: number;
}

// Stored for a name the service does not know, with the time it said so.
interface NotFound {
  notFoundAt: number;
}

type NamedEntry = NamedCardFacts | NotFound;

export interface CardServiceOptions {
  apiOrigin?: string;
  fetch?: FetchLike;
  // The fetch of the name checks (the one above when not given).
  checkFetch?: FetchLike;
  now?: () => number;
}

// The key of a name in the image and name-check caches.
export const nameKey = (name: string) => name.trim().toLowerCase();
// The key of a name in the batch cache: also inner blanks collapsed.
export const namedCardKey = (name: string) => name.trim().toLowerCase().replace(/\s+/g, " ");

function isFacts(entry: NamedEntry | undefined): entry is NamedCardFacts {
  return entry !== undefined && "scryfallId" in entry;
}

function readNamedEntry(value: unknown): NamedEntry | undefined {
  if (value === null) return { notFoundAt: 0 };
  const r = asRecord(value);
  if (!r) return undefined;
  const at = numberIn(field(r, "notFoundAt"), 0, Number.MAX_SAFE_INTEGER);
  if (at !== undefined) return { notFoundAt: at };
  return factsOf(r, "scryfallId", "typeLine", "manaCost", "cmc");
}

function factsOf(r: JsonRecord, idKey: string, typeKey: string, costKey: string, cmcKey: string): NamedCardFacts | undefined {
  const name = text(field(r, "name"));
  const id = uuid(field(r, idKey));
  if (name === undefined || id === undefined) return undefined;
  const facts: NamedCardFacts = {
    name,
    scryfallId: id,
    typeLine: text(field(r, typeKey)) ?? "",
    manaCost: text(field(r, costKey)) ?? "",
  };
  const cmc = numberIn(field(r, cmcKey), 0, 1_000_000);
  if (cmc !== undefined) facts.cmc = cmc;
  return facts;
}

// Card facts from a service card record; the first face fills a missing type line or mana cost.
export function factsFromRecord(record: unknown): NamedCardFacts | undefined {
  const r = asRecord(record);
  if (!r) return undefined;
  const face = asRecord((list(field(r, "card_faces")) ?? [])[0]);
  const faceText = (key: string) => (face ? text(field(face, key)) : undefined);
  const name = text(field(r, "name"));
  const id = uuid(field(r, "id"));
  if (name === undefined || id === undefined) return undefined;
  const facts: NamedCardFacts = {
    name,
    scryfallId: id,
    typeLine: text(field(r, "type_line")) ?? faceText("type_line") ?? "",
    manaCost: text(field(r, "mana_cost")) ?? faceText("mana_cost") ?? "",
  };
  const cmc = field(r, "cmc");
  if (typeof cmc === "number" && Number.isFinite(cmc)) facts.cmc = cmc;
  return facts;
}

export interface NameCheckSummary {
  unknown: string[];
  checked: number;
  // Present (true) when the service could not be reached or limited the pace: the check ended there,
  // the names not yet asked counting as known.
  unavailable?: true;
}

// One deck's check: once the service is out, the names still waiting are not sent.
interface CheckBatch {
  out: boolean;
}

// Thrown into the check queue for a name whose batch gave up, so its slot frees at once.
const SKIPPED = Symbol("skipped");

export interface CardService {
  imageByName(name: string, size?: ImageSize): Promise<string | null>;
  imageById(id: string, size?: ImageSize): Promise<string | null>;
  checkCardName(name: string): Promise<boolean>;
  checkCardNames(names: readonly string[]): Promise<NameCheckSummary>;
  lookupNamedCards(names: readonly string[]): Promise<Record<string, NamedCardFacts | null>>;
}

// A card service with its own caches and queues; the pages share the one below.
export function createCardService(options: CardServiceOptions = {}): CardService {
  const api = (options.apiOrigin ?? CARD_API_ORIGIN).replace(/\/+$/, "");
  const doFetch: FetchLike = options.fetch ?? siteFetch;
  const checkFetch: FetchLike = options.checkFetch ?? doFetch;
  const now = options.now ?? Date.now;
  const lookupQueue = new RequestQueue(3, 60);
  const checkQueue = new RequestQueue(2, 100);
  const images = new Map<string, string | null>();
  const imagesAsked = new Map<string, Promise<string | null>>();
  const checks = new Map<string, boolean | "pending">();
  let named: Map<string, NamedEntry> | undefined;
  let batchChain: Promise<unknown> = Promise.resolve();

  const getJson = (path: string, queue: RequestQueue) =>
    queue.run(() => doFetch(`${api}${path}`, { headers: { Accept: "application/json" } }));

  const imageLookup = (key: string, path: string, size: ImageSize): Promise<string | null> => {
    if (images.has(key)) return Promise.resolve(images.get(key) ?? null);
    const asked = imagesAsked.get(key);
    if (asked) return asked;
    const answer = (async () => {
      let url: string | null = null;
      try {
        const response = await getJson(path, lookupQueue);
        url = imageChoice(await readFeedJson(response, MAX_ANSWER_BYTES), size);
      } catch {
        url = null;
      }
      images.set(key, url);
      imagesAsked.delete(key);
      return url;
    })();
    imagesAsked.set(key, answer);
    return answer;
  };

  const loadNamed = (): Map<string, NamedEntry> => {
    if (named) return named;
    named = new Map();
    const stored = asRecord(readJson(NAMED_CARDS_KEY));
    if (stored) {
      for (const key of Object.keys(stored)) {
        const entry = readNamedEntry(stored[key]);
        if (entry) named.set(key, entry);
      }
    }
    return named;
  };

  const saveNamed = (cache: Map<string, NamedEntry>) => {
    const out: Record<string, NamedEntry> = Object.create(null) as Record<string, NamedEntry>;
    for (const [key, entry] of cache) out[key] = entry;
    writeJson(NAMED_CARDS_KEY, out);
  };

  const askCollection = async (chunk: string[], cache: Map<string, NamedEntry>) => {
    let body: unknown;
    try {
      const response = await doFetch(`${api}/cards/collection`, {
        method: "POST",
        headers: { "Content-Type": "application/json", Accept: "application/json" },
        body: JSON.stringify({ identifiers: chunk.map((name) => ({ name })) }),
      });
      body = await readFeedJson(response, MAX_ANSWER_BYTES);
    } catch {
      return;
    }
    const answer = asRecord(body);
    if (!answer) return;
    const asked = new Set(chunk);
    const found = new Set<string>();
    for (const record of list(field(answer, "data")) ?? []) {
      const facts = factsFromRecord(record);
      if (!facts) continue;
      const full = namedCardKey(facts.name);
      const front = namedCardKey(facts.name.split(" // ")[0]);
      for (const key of [full, front]) {
        if (asked.has(key)) {
          cache.set(key, facts);
          found.add(key);
        }
      }
    }
    for (const item of list(field(answer, "not_found")) ?? []) {
      const r = asRecord(item);
      const name = r && text(field(r, "name"));
      if (name === undefined) continue;
      const key = namedCardKey(name);
      if (key !== "" && !found.has(key)) cache.set(key, { notFoundAt: now() });
    }
  };

  const lookupNamed = async (names: readonly string[]) => {
    const cache = loadNamed();
    const keys: string[] = [];
    const seen = new Set<string>();
    for (const name of names) {
      if (typeof name !== "string") continue;
      const key = namedCardKey(name);
      if (key === "" || seen.has(key)) continue;
      seen.add(key);
      keys.push(key);
    }
    const toAsk = keys.filter((key) => {
      const entry = cache.get(key);
      return entry === undefined || (!isFacts(entry) && now() - entry.notFoundAt >= NOT_FOUND_RETRY_MS);
    });
    for (let i = 0; i < toAsk.length; i += COLLECTION_CHUNK) {
      await askCollection(toAsk.slice(i, i + COLLECTION_CHUNK), cache);
    }
    if (toAsk.length > 0) saveNamed(cache);
    const out: Record<string, NamedCardFacts | null> = Object.create(null) as Record<string, NamedCardFacts | null>;
    for (const key of keys) {
      const entry = cache.get(key);
      out[key] = isFacts(entry) ? entry : null;
    }
    return out;
  };

  const checkOne = async (name: string, batch?: CheckBatch): Promise<boolean> => {
    const key = nameKey(name);
    const cached = checks.get(key);
    if (cached === true || cached === false) return cached;
    checks.set(key, "pending");
    try {
      const response = await checkQueue.run(() => {
        if (batch?.out) throw SKIPPED;
        return checkFetch(`${api}/cards/named?exact=${encodeURIComponent(name)}`, { headers: { Accept: "application/json" } });
      });
      await response.body?.cancel().catch(() => {});
      if (response.ok) {
        checks.set(key, true);
        return true;
      }
      if (response.status === 404) {
        checks.set(key, false);
        return false;
      }
      if (response.status === 429 && batch) batch.out = true;
    } catch (error) {
      // Unreachable service: the name counts as known.
      if (error !== SKIPPED && batch) batch.out = true;
    }
    // Rate limits and outages say nothing about the name: known, and asked again next time.
    checks.delete(key);
    return true;
  };
  const checkCardName = (name: string) => checkOne(name);

  return {
    imageByName: (name, size = "normal") =>
      imageLookup(`${size}::${nameKey(name)}`, `/cards/named?exact=${encodeURIComponent(name)}`, size),
    imageById: (id, size = "normal") => {
      const card = uuid(id);
      if (card === undefined) return Promise.resolve(null);
      return imageLookup(`id::${size}::${card}`, `/cards/${encodeURIComponent(card)}`, size);
    },
    checkCardName,
    checkCardNames: async (names) => {
      const picked: string[] = [];
      const seen = new Set<string>();
      for (const raw of names) {
        if (typeof raw !== "string") continue;
        const name = raw.trim();
        if (name === "" || seen.has(nameKey(name))) continue;
        seen.add(nameKey(name));
        picked.push(name);
        if (picked.length >= NAME_CHECK_LIMIT) break;
      }
      const batch: CheckBatch = { out: false };
      const known = await Promise.all(picked.map((name) => checkOne(name, batch)));
      const unknown = picked.filter((_, i) => !known[i]);
      return batch.out ? { unknown, checked: picked.length, unavailable: true } : { unknown, checked: picked.length };
    },
    // Calls run one after another on one shared cache, so each sees what the previous ones learnt
    // and the stored copy holds all of it.
    lookupNamedCards: (names) => {
      const run = batchChain.then(() => lookupNamed(names));
      batchChain = run.catch(() => undefined);
      return run;
    },
  };
}

// The main window's card service, on the same pace as the lookups by game card id; a name check takes
// a rate limit as its answer, since a deck's check has nothing to wait for.
export const cardService: CardService = createCardService({ fetch: pacedCardFetch, checkFetch: pacedCardFetchOnce });

export const imageByName = (name: string, size?: ImageSize) => cardService.imageByName(name, size);
export const imageById = (id: string, size?: ImageSize) => cardService.imageById(id, size);
export const checkCardName = (name: string) => cardService.checkCardName(name);
export const checkCardNames = (names: readonly string[]) => cardService.checkCardNames(names);
export const lookupNamedCards = (names: readonly string[]) => cardService.lookupNamedCards(names);
