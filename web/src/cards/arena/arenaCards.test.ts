import { describe, expect, it } from "vitest";
import {
  ARENA_CARDS_KEY,
  cardNameOrPlaceholder,
  unnamedCardIds,
  ARENA_CARDS_STORED_MAX,
  ARENA_CARDS_WORKERS,
  createArenaCardsCache,
  parseArenaCardStore,
  type ArenaCardsDeps,
} from "./arenaCards";
import { parseArenaNameTable } from "./nameTable";
import { FABLE_ID, memoryStorage, serviceCard, serviceDouble, type MemoryStorage, type ServiceAnswer } from "./testDoubles.test-helpers";

const TABLE = parseArenaNameTable({
  500: { n: "Table Only", t: "Basic Land — Forest", l: 1, i: "G", s: FABLE_ID },
  501: "Bare Name",
});

function setUp(answers: Record<number, ServiceAnswer> = {}, storage: MemoryStorage = memoryStorage(), deps: Partial<ArenaCardsDeps> = {}) {
  const service = serviceDouble(answers);
  const pauses: number[] = [];
  const cache = createArenaCardsCache({
    fetch: service.fetch,
    storage,
    nameTable: async () => TABLE,
    sleep: async (ms) => {
      pauses.push(ms);
    },
    ...deps,
  });
  return { cache, service, storage, pauses };
}

const stored = (s: MemoryStorage) => JSON.parse(s.map.get(ARENA_CARDS_KEY)!) as Record<string, unknown>;

describe("card records", () => {
  it("fetches missing ids, stores what was found and answers the whole cache", async () => {
    const storage = memoryStorage({ [ARENA_CARDS_KEY]: JSON.stringify({ 3: { name: "Cached", typeLine: "Instant" } }) });
    const { cache, service, pauses } = setUp(
      { 1: serviceCard(1, { id: FABLE_ID, name: "Fable // Back", mana_cost: undefined, type_line: undefined, cmc: "3", card_faces: [{ name: "Fable", mana_cost: "{2}{R}", type_line: "Enchantment — Saga" }] }) },
      storage,
    );
    const records = await cache.resolveArenaCards([1, 1, 3, NaN, -5]);
    expect(service.calls.map((u) => u.split("/").pop())).toEqual(["1"]);
    expect(pauses).toEqual([50]);
    expect(Object.fromEntries(records)).toEqual({
      1: { name: "Fable // Back", scryfallId: FABLE_ID, typeLine: "Enchantment — Saga", manaCost: "{2}{R}" },
      3: { name: "Cached", typeLine: "Instant" },
    });
    expect(Object.keys(stored(storage))).toEqual(["1", "3"]);
    expect(Object.fromEntries(await cache.resolveArenaCardNames([1]))).toEqual({ 1: "Fable // Back", 3: "Cached" });
    expect(service.calls).toHaveLength(1);
  });

  it("takes the name from `name` alone: a card with faces but no name gives nothing", async () => {
    const { cache } = setUp({ 2: serviceCard(2, { name: undefined, card_faces: [{ name: "Face" }] }) });
    expect((await cache.resolveArenaCards([2])).has(2)).toBe(false);
  });

  it("remembers a 404 for the page life, but asks again after a rate limit, an outage or a failure", async () => {
    const { cache, service } = setUp({ 7: 404, 8: 429, 9: 502, 10: new TypeError("offline") });
    await cache.resolveArenaCards([7, 8, 9, 10]);
    await cache.resolveArenaCards([7, 8, 9, 10]);
    const asked = (id: number) => service.calls.filter((u) => u.endsWith(`/${id}`)).length;
    expect([asked(7), asked(8), asked(9), asked(10)]).toEqual([1, 2, 2, 2]);
  });

  it.each<[string, ServiceAnswer, boolean]>([
    ["no connection", new TypeError("offline"), true],
    ["a rate limit that outlasted its retries", 429, true],
    ["a server error for one card", 503, false],
    ["a card the service does not know", 404, false],
  ])("with %s for the first card, the service counts as out: %s", async (_name, first, out) => {
    const ids = Array.from({ length: 12 }, (_, i) => i + 1);
    const { cache, service } = setUp({ 1: first, ...Object.fromEntries(ids.slice(1).map((id) => [id, serviceCard(id)])) });
    const lookup = await cache.lookupArenaCards(ids);
    expect(lookup.unavailable).toBe(out);
    // An outage ends the call after the lookups already under way; one card's trouble asks every other.
    if (out) expect(service.calls.length).toBeLessThanOrEqual(ARENA_CARDS_WORKERS);
    else expect(service.calls).toHaveLength(12);
    expect(lookup.records.size).toBe(service.calls.length - 1);
  });

  it("answers cached records at once without asking, and nothing for ids it never saw", () => {
    const storage = memoryStorage({ [ARENA_CARDS_KEY]: JSON.stringify({ 3: { name: "Cached", typeLine: "Instant", cmc: 1 } }) });
    const { cache, service } = setUp({}, storage);
    expect(Object.fromEntries(cache.peekArenaCards([3, 4, Number.NaN]))).toEqual({ 3: { name: "Cached", typeLine: "Instant", cmc: 1 } });
    expect(service.calls).toEqual([]);
  });

  it("adds fallback records from the card-name table to the answer only", async () => {
    const { cache, storage } = setUp({ 500: 503, 501: 404 });
    const records = await cache.resolveArenaCards([500, 501, 502]);
    expect(records.get(500)).toEqual({ name: "Table Only", isLand: true, partial: true, scryfallId: FABLE_ID, typeLine: "Basic Land — Forest" });
    expect(records.get(501)).toEqual({ name: "Bare Name", isLand: false, partial: true });
    expect(records.has(502)).toBe(false);
    expect(stored(storage)).toEqual({});
  });

  it("with `full` fetches type lines for records that lack one", async () => {
    const storage = memoryStorage({ [ARENA_CARDS_KEY]: JSON.stringify({ 4: { name: "Names Only" }, 5: { name: "Typed", typeLine: "Sorcery" } }) });
    const { cache, service } = setUp({ 4: serviceCard(4, { name: "Names Only", type_line: "Artifact" }) }, storage);
    await cache.resolveArenaCards([4, 5]);
    expect(service.calls).toEqual([]);
    const records = await cache.resolveArenaCards([4, 5], { full: true });
    expect(service.calls.map((u) => u.split("/").pop())).toEqual(["4"]);
    expect(records.get(4)?.typeLine).toBe("Artifact");
  });

  it("runs at most four lookups at once", async () => {
    let open = 0;
    let most = 0;
    const ids = Array.from({ length: 12 }, (_, i) => i + 1);
    const cache = createArenaCardsCache({
      storage: memoryStorage(),
      nameTable: async () => TABLE,
      sleep: async () => {},
      fetch: async (url) => {
        open++;
        most = Math.max(most, open);
        await new Promise((r) => setTimeout(r, 1));
        open--;
        return new Response(JSON.stringify(serviceCard(Number(url.split("/").pop()))));
      },
    });
    expect((await cache.resolveArenaCards(ids)).size).toBe(12);
    expect(most).toBe(ARENA_CARDS_WORKERS);
  });

  it("keeps the 6,000 highest ids in storage and answers every record of the call", async () => {
    const many: Record<string, unknown> = {};
    for (let id = 1; id <= ARENA_CARDS_STORED_MAX; id++) many[id] = { name: `C${id}` };
    const storage = memoryStorage({ [ARENA_CARDS_KEY]: JSON.stringify(many) });
    const { cache } = setUp({ 90000: serviceCard(90000) }, storage);
    const records = await cache.resolveArenaCards([90000]);
    expect(records.get(1)?.name).toBe("C1");
    const kept = Object.keys(stored(storage));
    expect(kept).toHaveLength(ARENA_CARDS_STORED_MAX);
    expect(kept).not.toContain("1");
    expect(kept).toContain("90000");
  });

  it("keeps what concurrent calls found", async () => {
    const { cache, storage } = setUp({ 1: serviceCard(1), 2: serviceCard(2) });
    await Promise.all([cache.resolveArenaCards([1]), cache.resolveArenaCards([2])]);
    expect(Object.keys(stored(storage))).toEqual(["1", "2"]);
  });

  it("asks each id once while concurrent calls need it, and they share its answer", async () => {
    const { cache, service } = setUp({ 1: serviceCard(1), 2: serviceCard(2), 3: 404, 4: new TypeError("offline") });
    const [first, second, third] = await Promise.all([
      cache.lookupArenaCards([1, 2, 3]),
      cache.lookupArenaCards([3, 2, 1]),
      cache.lookupArenaCards([4, 1]),
    ]);
    const asked = service.calls.map((u) => Number(u.split("/").pop()));
    expect(asked.sort()).toEqual([1, 2, 3, 4]);
    for (const lookup of [first, second]) {
      expect([lookup.records.get(1)?.name, lookup.records.get(2)?.name, lookup.records.has(3)]).toEqual(["Card 1", "Card 2", false]);
      expect(lookup.unavailable).toBe(false);
    }
    expect(third.unavailable).toBe(true);
  });

  it("with full storage the cache lives on in memory", async () => {
    const storage = memoryStorage({}, true);
    const { cache, service } = setUp({ 1: serviceCard(1) }, storage);
    await cache.resolveArenaCards([1]);
    expect((await cache.resolveArenaCards([1])).get(1)?.name).toBe("Card 1");
    expect(service.calls).toHaveLength(1);
  });
});

describe("the stored record cache", () => {
  it("drops corrupt entries and keys that are not game card ids", () => {
    const text = JSON.stringify({
      "1": { name: "Good", scryfallId: FABLE_ID, typeLine: "Instant", manaCost: "{U}", cmc: 1 },
      "2": { name: "" },
      "3": { name: "Bad cmc", cmc: "1" },
      "4": { name: "Bad type", typeLine: 4 },
      "5": { name: "Partial", partial: true },
      "6": ["Listed"],
      "7": { name: "Bad id", scryfallId: "<script>" },
      x: { name: "Letters" },
    }).replace('"x"', '"__proto__"');
    const records = parseArenaCardStore(text);
    expect(Object.fromEntries(records)).toEqual({
      1: { name: "Good", scryfallId: FABLE_ID, typeLine: "Instant", manaCost: "{U}", cmc: 1 },
      7: { name: "Bad id" },
    });
    expect(parseArenaCardStore("[]").size).toBe(0);
    expect(parseArenaCardStore("not json").size).toBe(0);
  });

  it.each([
    ["kst.arenaCards.v2", { 1: { name: "Old", scryfallId: FABLE_ID, typeLine: "dropped" }, 2: "Text Name", x: "Letters", 3: { name: "" } }],
    ["kst.arenaCardNames", { 1: { name: "Old", scryfallId: FABLE_ID }, 2: "Text Name" }],
  ])("migrates %s when the current cache is missing, and leaves the old key", async (key, old) => {
    const storage = memoryStorage({ [key]: JSON.stringify(old) });
    const { cache, service } = setUp({}, storage);
    const records = await cache.resolveArenaCards([1, 2]);
    expect(service.calls).toEqual([]);
    expect(Object.fromEntries(records)).toEqual({ 1: { name: "Old", scryfallId: FABLE_ID }, 2: { name: "Text Name" } });
    expect(stored(storage)).toEqual({ 1: { name: "Old", scryfallId: FABLE_ID }, 2: { name: "Text Name" } });
    expect(storage.map.has(key)).toBe(true);
  });

  it("migrates the first old key that parses, and never over a current cache that is corrupt", async () => {
    const storage = memoryStorage({ "kst.arenaCards.v2": "{broken", "kst.arenaCardNames": JSON.stringify({ 1: "From Names" }) });
    expect((await setUp({}, storage).cache.resolveArenaCards([])).get(1)?.name).toBe("From Names");
    const corrupt = memoryStorage({ [ARENA_CARDS_KEY]: "[1]", "kst.arenaCardNames": JSON.stringify({ 1: "From Names" }) });
    expect((await setUp({}, corrupt).cache.resolveArenaCards([])).size).toBe(0);
  });
});

describe("names for the pages", () => {
  it("shows a placeholder for ids that stayed unnamed once the lookups ended", async () => {
    const { cache } = setUp({ 1: serviceCard(1), 2: 404, 3: 429 });
    const records = await cache.resolveArenaCards([1, 2, 3, 501]);
    expect([1, 2, 3, 501].map((id) => cardNameOrPlaceholder(id, records))).toEqual(["Card 1", "Card #2", "Card #3", "Bare Name"]);
    expect(unnamedCardIds([1, 2, 2, 3, 501], records)).toEqual([2, 3]);
  });
});
