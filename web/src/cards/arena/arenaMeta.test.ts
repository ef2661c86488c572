import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ARENA_META_KEY,
  ARENA_META_SAVE_DELAY_MS,
  ARENA_META_STORED_MAX,
  createArenaMetaCache,
  parseArenaMetaStore,
  type ArenaMetaDeps,
} from "./arenaMeta";
import { parseArenaNameTable, type ArenaNameTable } from "./nameTable";
import { createCardPacer } from "./pacer";
import { FABLE_ID, memoryStorage, serviceCard, serviceDouble, type MemoryStorage, type ServiceAnswer } from "./testDoubles.test-helpers";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

const TABLE = parseArenaNameTable({
  500: { n: "Table Only", t: "Land — Forest", i: "G", s: FABLE_ID, c: 0 },
  501: "Bare Name",
});

function setUp(
  answers: Record<number, ServiceAnswer> = {},
  deps: Partial<Omit<ArenaMetaDeps, "storage">> & { table?: ArenaNameTable; storage?: MemoryStorage } = {},
) {
  const service = serviceDouble(answers);
  const storage = deps.storage ?? memoryStorage();
  const pauses: number[] = [];
  const cache = createArenaMetaCache({
    fetch: service.fetch,
    storage,
    nameTable: async () => deps.table ?? TABLE,
    sleep: async (ms) => {
      pauses.push(ms);
    },
    ...deps,
  });
  return { service, storage, pauses, cache };
}

describe("card metadata from the card-data service", () => {
  it("builds the entry from the card object and stores it after the save delay", async () => {
    const { cache, storage } = setUp({
      87001: serviceCard(87001, { id: FABLE_ID, name: "Sunlit Verdict", mana_cost: "{3}{W}{W}", cmc: 5, type_line: "Sorcery", color_identity: ["w", "W", "C"] }),
    });
    const entry = await cache.resolveArenaMeta(87001);
    expect(entry).toEqual({
      name: "Sunlit Verdict",
      typeLine: "Sorcery",
      isLand: false,
      scryfallId: FABLE_ID,
      artUrl: `https://cards.scryfall.io/art_crop/front/a/e/${FABLE_ID}.jpg`,
      cmc: 5,
      manaCost: "{3}{W}{W}",
      colorIdentity: ["W"],
      partial: false,
    });
    expect(cache.peekSeenCard(87001)).toEqual({
      name: "Sunlit Verdict",
      manaCost: "{3}{W}{W}",
      typeLine: "Sorcery",
      isLand: false,
      colorIdentity: ["W"],
    });
    expect(storage.map.has(ARENA_META_KEY)).toBe(false);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    expect(JSON.parse(storage.map.get(ARENA_META_KEY)!)).toEqual({
      "87001": { name: "Sunlit Verdict", typeLine: "Sorcery", isLand: false, scryfallId: FABLE_ID, artUrl: entry!.artUrl, cmc: 5, manaCost: "{3}{W}{W}", colorIdentity: ["W"] },
    });
  });

  it.each([
    ["a two-faced card takes its first face", { name: undefined, mana_cost: undefined, type_line: undefined, card_faces: [{ name: "Front Face", mana_cost: "{2}{R}", type_line: "Enchantment — Saga" }, { name: "Back" }] }, { name: "Front Face", manaCost: "{2}{R}", typeLine: "Enchantment — Saga" }],
    ["a land by its type line", { type_line: "Legendary Land", mana_cost: "" }, { isLand: true, manaCost: null }],
    ["a Landfall creature is no land", { type_line: "Creature — Landfall Elemental" }, { isLand: false }],
    ["a mana value as text is none", { cmc: "3" }, { cmc: null }],
    ["an id that is not a UUID gives no art", { id: "javascript:alert(1)" }, { scryfallId: "", artUrl: null }],
  ])("%s", async (_label, over, expected) => {
    const { cache } = setUp({ 7: serviceCard(7, over) });
    expect(await cache.resolveArenaMeta(7)).toMatchObject(expected);
  });

  it.each([
    ["no name at all", serviceCard(7, { name: undefined })],
    ["empty card faces and a blank name", serviceCard(7, { name: " ", card_faces: [] })],
    ["a body that is not a card", [1, 2]],
  ])("a card with %s gives none, remembered for the page life", async (_label, body) => {
    const { cache, service } = setUp({ 7: body as ServiceAnswer });
    expect(await cache.resolveArenaMeta(7)).toBeNull();
    expect(await cache.resolveArenaMeta(7)).toBeNull();
    expect(cache.peekArenaMeta(7)).toBeNull();
    expect(service.calls).toHaveLength(1);
  });

  it("shares one request among concurrent lookups of an id", async () => {
    const { cache, service } = setUp({ 7: serviceCard(7) });
    const [a, b] = await Promise.all([cache.resolveArenaMeta(7), cache.resolveArenaMeta(7)]);
    expect(a).toBe(b);
    expect(service.calls).toHaveLength(1);
  });

  it("answers ids that are not game card ids with none and asks nothing", async () => {
    const { cache, service } = setUp();
    for (const id of [NaN, -1, 1.5, Infinity, 2 ** 32]) expect(await cache.resolveArenaMeta(id)).toBeNull();
    expect(service.calls).toEqual([]);
  });
});

describe("card metadata fallbacks", () => {
  it("takes the card-name table's entry as partial, never stores it, and asks again after a restart", async () => {
    const storage = memoryStorage();
    const first = setUp({}, { storage });
    const entry = await first.cache.resolveArenaMeta(500);
    expect(entry).toEqual({
      name: "Table Only",
      typeLine: "Land — Forest",
      isLand: true,
      scryfallId: FABLE_ID,
      artUrl: `https://cards.scryfall.io/art_crop/front/a/e/${FABLE_ID}.jpg`,
      cmc: 0,
      manaCost: null,
      colorIdentity: ["G"],
      partial: true,
    });
    expect(await first.cache.resolveArenaMeta(500)).toBe(entry);
    expect(first.service.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    expect(JSON.parse(storage.map.get(ARENA_META_KEY)!)).toEqual({});
    const second = setUp({ 500: serviceCard(500, { name: "Table Only" }) }, { storage });
    expect(await second.cache.resolveArenaMeta(500)).toMatchObject({ name: "Table Only", partial: false });
    expect(second.service.calls).toHaveLength(1);
  });

  it.each<[string, ServiceAnswer]>([
    ["a 404", 404],
    ["a 5xx", 503],
    ["a network failure or time-out", new DOMException("no answer", "TimeoutError") as unknown as Error],
    ["a body that is not JSON", { status: 200, body: "<html>busy</html>" }],
  ])("after %s the table answers, else none for the page life", async (_label, answer) => {
    const { cache, service } = setUp({ 501: answer, 9: answer });
    expect(await cache.resolveArenaMeta(501)).toMatchObject({ name: "Bare Name", partial: true, isLand: false, artUrl: null, typeLine: "" });
    expect(await cache.resolveArenaMeta(9)).toBeNull();
    await cache.resolveArenaMeta(9);
    expect(service.calls.filter((u) => u.endsWith("/9"))).toHaveLength(1);
  });

  it("never reads a rate limit as not found: the id stays unlooked-up and is asked again", async () => {
    const { cache, service } = setUp({ 9: 429, 501: 429 });
    expect(await cache.resolveArenaMeta(9)).toBeNull();
    expect(cache.peekArenaMeta(9)).toBeUndefined();
    expect(await cache.resolveArenaMeta(501)).toMatchObject({ name: "Bare Name", partial: true });
    service.answers.set(9, serviceCard(9));
    expect(await cache.resolveArenaMeta(9)).toMatchObject({ name: "Card 9" });
    expect(service.calls.filter((u) => u.endsWith("/9"))).toHaveLength(2);
  });

  it("a body that stalls after the answer began ends in the fallback, never an endless wait", async () => {
    const stalled = () => new Response(new ReadableStream<Uint8Array>({ pull: () => new Promise(() => {}) }), { status: 200 });
    const cache = createArenaMetaCache({ fetch: async () => stalled(), storage: memoryStorage(), nameTable: async () => TABLE });
    const [known, unknown] = [cache.resolveArenaMeta(501), cache.resolveArenaMeta(9)];
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await known).toMatchObject({ name: "Bare Name", partial: true });
    expect(await unknown).toBeNull();
  });

  it("a table that fails to load leaves none", async () => {
    const { cache } = setUp({}, { nameTable: () => Promise.reject(new Error("offline")) });
    expect(await cache.resolveArenaMeta(500)).toBeNull();
  });
});

describe("the metadata batch", () => {
  it("a batch of [5, 5, 7] makes two requests and three pauses", async () => {
    const { cache, service, pauses } = setUp({ 5: serviceCard(5), 7: serviceCard(7) });
    await cache.resolveArenaMetaBatch([5, 5, 7]);
    expect(service.calls.map((u) => u.split("/").pop())).toEqual(["5", "7"]);
    expect(pauses).toEqual([100, 100, 100]);
    await cache.resolveArenaMetaBatch([5, 7]);
    expect(service.calls).toHaveLength(2);
  });

  it("runs no more lookups at once than it has workers", async () => {
    let open = 0;
    let most = 0;
    const cache = createArenaMetaCache({
      storage: memoryStorage(),
      nameTable: async () => TABLE,
      fetch: async (url) => {
        open++;
        most = Math.max(most, open);
        await new Promise((r) => setTimeout(r, 30));
        open--;
        return new Response(JSON.stringify(serviceCard(Number(url.split("/").pop()))));
      },
    });
    const batch = cache.resolveArenaMetaBatch([1, 2, 3, 4, 5, 6, 7], 3);
    await vi.advanceTimersByTimeAsync(2000);
    await batch;
    expect(most).toBe(3);
    expect(cache.peekSeenCard(7)?.name).toBe("Card 7");
  });

  it("paces the batch through the shared pacer: worker pauses and the service's 10 a second", async () => {
    const service = serviceDouble({ 1: serviceCard(1), 2: serviceCard(2), 3: serviceCard(3), 4: serviceCard(4) });
    const sent: number[] = [];
    const pacer = createCardPacer({
      fetch: (url, init) => {
        sent.push(Date.now());
        return service.fetch(url, init);
      },
    });
    const cache = createArenaMetaCache({ fetch: pacer.fetch, storage: memoryStorage(), nameTable: async () => TABLE });
    const batch = cache.resolveArenaMetaBatch([1, 2, 3, 4]);
    await vi.advanceTimersByTimeAsync(1000);
    await batch;
    expect(sent).toEqual([0, 100, 200, 300]);
  });

  it("writes a waiting save at once when flushed, and nothing when none waits", async () => {
    const { cache, storage } = setUp({ 1: serviceCard(1) });
    cache.flush();
    await cache.resolveArenaMeta(1);
    cache.flush();
    expect(Object.keys(JSON.parse(storage.map.get(ARENA_META_KEY)!))).toEqual(["1"]);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    cache.flush();
    expect(storage.writes).toEqual([ARENA_META_KEY]);
  });

  it("saves once per burst, 800 ms after the last change", async () => {
    const { cache, storage } = setUp({ 1: serviceCard(1), 2: serviceCard(2) });
    await cache.resolveArenaMeta(1);
    await vi.advanceTimersByTimeAsync(500);
    await cache.resolveArenaMeta(2);
    await vi.advanceTimersByTimeAsync(799);
    expect(storage.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(storage.writes).toEqual([ARENA_META_KEY]);
    expect(Object.keys(JSON.parse(storage.map.get(ARENA_META_KEY)!))).toEqual(["1", "2"]);
  });
});

describe("the stored metadata cache", () => {
  const good = { name: "Stored", typeLine: "Instant", isLand: false, scryfallId: FABLE_ID, artUrl: "https://evil.test/x.jpg", cmc: 1, manaCost: "{U}", colorIdentity: ["U"] };

  it("drops corrupt entries and keeps the rest, art addresses rebuilt from checked ids", () => {
    const text = JSON.stringify({
      "10": good,
      "11": { ...good, isLand: "no" },
      "12": { ...good, partial: true },
      "13": { ...good, cmc: "2" },
      "14": { ...good, colorIdentity: "U" },
      "15": { ...good, scryfallId: "../x" },
      "16": "just text",
      "17": null,
      abc: good,
      "-4": good,
    }).replace('"abc"', '"__proto__"');
    const entries = parseArenaMetaStore(text);
    expect([...entries.keys()]).toEqual([10, 15]);
    expect(entries.get(10)!.artUrl).toBe(`https://cards.scryfall.io/art_crop/front/a/e/${FABLE_ID}.jpg`);
    expect(entries.get(15)).toMatchObject({ scryfallId: "", artUrl: null });
    expect(({} as Record<string, unknown>).name).toBeUndefined();
  });

  it("a dropped stored entry counts as never looked up, a good one answers without a request", async () => {
    const storage = memoryStorage({ [ARENA_META_KEY]: JSON.stringify({ 10: good, 11: { ...good, isLand: 1 } }) });
    const { cache, service } = setUp({ 11: serviceCard(11) }, { storage });
    expect(cache.peekArenaMeta(10)?.name).toBe("Stored");
    expect(cache.peekArenaMeta(11)).toBeUndefined();
    await cache.resolveArenaMetaBatch([10, 11]);
    expect(service.calls.map((u) => u.split("/").pop())).toEqual(["11"]);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    expect(Object.keys(JSON.parse(storage.map.get(ARENA_META_KEY)!))).toEqual(["10", "11"]);
  });

  it.each([["not JSON", "{oops"], ["a list", "[1,2]"], ["a text", '"x"']])("a stored value that is %s is an empty cache", (_l, text) => {
    const { cache } = setUp({}, { storage: memoryStorage({ [ARENA_META_KEY]: text }) });
    expect(cache.peekArenaMeta(10)).toBeUndefined();
  });

  it("stores at most 4,001 entries: the stored ones first, then new ones in the order they came", async () => {
    const stored: Record<string, unknown> = {};
    for (let id = 1; id <= 4000; id++) stored[id] = { ...good, name: `S${id}` };
    const storage = memoryStorage({ [ARENA_META_KEY]: JSON.stringify(stored) });
    const { cache } = setUp({ 9002: serviceCard(9002), 9001: serviceCard(9001), 9003: 404 }, { storage });
    expect(cache.peekArenaMeta(4000)?.name).toBe("S4000");
    await cache.resolveArenaMeta(9003);
    await cache.resolveArenaMeta(9002);
    await cache.resolveArenaMeta(9001);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    const saved = Object.keys(JSON.parse(storage.map.get(ARENA_META_KEY)!));
    expect(saved).toHaveLength(ARENA_META_STORED_MAX);
    expect(saved).toContain("9002");
    expect(saved).not.toContain("9001");
    expect(cache.peekArenaMeta(9001)?.name).toBe("Card 9001");
  });

  it("keeps what another window stored since this page read the cache, unless it knows better", async () => {
    const storage = memoryStorage();
    const main = setUp({ 1: serviceCard(1), 3: 502, 4: serviceCard(4, { name: "Main Four" }) }, { storage });
    const overlay = setUp({ 2: serviceCard(2), 3: serviceCard(3), 4: serviceCard(4, { name: "Overlay Four" }) }, { storage });
    expect([main.cache.peekArenaMeta(1), overlay.cache.peekArenaMeta(2)]).toEqual([undefined, undefined]);
    await overlay.cache.resolveArenaMetaBatch([2, 3, 4]);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    // The main window's lookup of 3 fails; its 4 is its own.
    await main.cache.resolveArenaMetaBatch([1, 3, 4]);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    const saved = JSON.parse(storage.map.get(ARENA_META_KEY)!) as Record<string, { name: string }>;
    expect(Object.fromEntries(Object.entries(saved).map(([id, e]) => [id, e.name]))).toEqual({ 1: "Card 1", 2: "Card 2", 3: "Card 3", 4: "Main Four" });
  });

  it("with full storage the cache lives on in memory", async () => {
    const storage = memoryStorage({}, true);
    const { cache } = setUp({ 1: serviceCard(1) }, { storage });
    await cache.resolveArenaMeta(1);
    await vi.advanceTimersByTimeAsync(ARENA_META_SAVE_DELAY_MS);
    expect(storage.writes).toEqual([ARENA_META_KEY]);
    expect(cache.peekSeenCard(1)?.name).toBe("Card 1");
  });
});
