import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../testing/memoryStorage";
import { startSiteDouble, type SiteDouble } from "../testing/siteDouble";
import { buildSiteFixture } from "../testing/siteFixture";
import { createCardService, NAMED_CARDS_KEY, NOT_FOUND_RETRY_MS, namedCardKey } from "./cardService";

const fixture = buildSiteFixture({ seed: 21, days: 0 });
const cards = [...fixture.cards.values()];
const single = cards.find((c) => !c.name.includes(" // ") && !c.land)!;
const twoFace = cards.find((c) => c.name.includes(" // "))!;
let double: SiteDouble;
let storage: MemoryStorage;

beforeAll(async () => {
  double = await startSiteDouble(fixture);
});
afterAll(async () => {
  await double.close();
});
beforeEach(() => {
  storage = installMemoryStorage();
  double.resetModes();
  double.log.length = 0;
});

const service = (now?: () => number) => createCardService({ apiOrigin: double.cardApi, now });
const cardRequests = () => double.log.filter((r) => r.host === "cards");

describe("image lookups", () => {
  it("finds an image by exact name, a two-face card's on its face, and caches both answers", async () => {
    const s = service();
    expect(await s.imageByName(single.name, "art_crop")).toBe(
      `https://cards.scryfall.io/art_crop/front/${single.scryfallId[0]}/${single.scryfallId[1]}/${single.scryfallId}.jpg`,
    );
    expect(await s.imageByName(twoFace.name)).toContain(twoFace.scryfallId);
    expect(await s.imageByName("No Such Card & Co")).toBeNull();
    expect(await s.imageByName(` ${single.name.toUpperCase()} `, "art_crop")).toContain(single.scryfallId);
    expect(await s.imageByName("no such card & co")).toBeNull();
    expect(cardRequests().map((r) => r.query)).toEqual([
      `exact=${encodeURIComponent(single.name)}`,
      `exact=${encodeURIComponent(twoFace.name)}`,
      "exact=No%20Such%20Card%20%26%20Co",
    ]);
  });

  it("asks by id only for a card id, never for other text", async () => {
    const s = service();
    expect(await s.imageById(single.scryfallId, "small")).toContain(`/small/front/`);
    expect(await s.imageById("../../cards/collection")).toBeNull();
    expect(cardRequests().map((r) => r.path)).toEqual([`/cards/${single.scryfallId}`]);
  });
});

describe("name checks", () => {
  it("reports only names the service does not know as unknown", async () => {
    const s = service();
    expect(await s.checkCardName(single.name)).toBe(true);
    expect(await s.checkCardName("Totally Made Up")).toBe(false);
    expect(await s.checkCardName("totally made up ")).toBe(false);
    expect(cardRequests()).toHaveLength(2);
  });

  it.each(["429", "503"] as const)("counts a name as known on %s and asks again next time", async (mode) => {
    const s = service();
    double.setMode("cards", mode);
    expect(await s.checkCardName("Totally Made Up")).toBe(true);
    double.resetModes();
    expect(await s.checkCardName("Totally Made Up")).toBe(false);
    expect(cardRequests()).toHaveLength(2);
  });

  it("counts every name as known when the service cannot be reached, and says it was out", async () => {
    const s = createCardService({ apiOrigin: "http://127.0.0.1:9" });
    expect(await s.checkCardNames(["Totally Made Up", "Also Fake"])).toEqual({ unknown: [], checked: 2, unavailable: true });
  });

  it.each([
    ["a rate limit", "429", true, 2],
    ["a server error", "503", false, 40],
  ] as const)("on %s a deck's check ends early: %s", async (_name, mode, ends, asked) => {
    const s = service();
    double.setMode("cards", mode);
    const names = Array.from({ length: 40 }, (_, i) => `Fake Card ${i}`);
    const result = await s.checkCardNames(names);
    expect(result).toEqual(ends ? { unknown: [], checked: 40, unavailable: true } : { unknown: [], checked: 40 });
    // The two checks in flight when the service said no are the only ones sent.
    expect(cardRequests()).toHaveLength(asked);
    // Nothing was learnt about the names: the next check asks again.
    double.resetModes();
    expect((await s.checkCardNames(names.slice(0, 1))).unknown).toEqual(["Fake Card 0"]);
  });

  it("checks at most forty distinct names of a deck", async () => {
    const s = service();
    const names = [...Array.from({ length: 50 }, (_, i) => `Fake Card ${i}`), " Fake Card 1 ", ""];
    const result = await s.checkCardNames(names);
    expect(result.checked).toBe(40);
    expect(result.unknown).toEqual(Array.from({ length: 40 }, (_, i) => `Fake Card ${i}`));
    expect(cardRequests()).toHaveLength(40);
  });
});

describe("batch lookups", () => {
  it("asks new names in chunks of 75 and answers facts or null per normalised name", async () => {
    const s = service();
    const known = cards.slice(0, 78).map((c) => c.name);
    const asked = [...known, "Fake  One", "fake two"];
    const answer = await s.lookupNamedCards(asked);
    const posts = cardRequests().filter((r) => r.method === "POST");
    expect(posts).toHaveLength(2);
    expect(answer[namedCardKey(known[0])]).toMatchObject({ name: known[0], scryfallId: cards[0].scryfallId });
    expect(answer["fake one"]).toBeNull();
    expect(Object.keys(answer)).toHaveLength(80);
    // A second call asks nothing: found and not-found names are both cached.
    await s.lookupNamedCards(asked);
    expect(cardRequests().filter((r) => r.method === "POST")).toHaveLength(2);
  });

  it("lets a two-face card answer its front face's name", async () => {
    const front = twoFace.name.split(" // ")[0];
    const answer = await service().lookupNamedCards([front]);
    expect(answer[namedCardKey(front)]).toMatchObject({ name: twoFace.name, scryfallId: twoFace.scryfallId, typeLine: expect.any(String) });
  });

  it("asks a not-found name again after a day but keeps found facts", async () => {
    let now = 1_000_000;
    const s = service(() => now);
    await s.lookupNamedCards([single.name, "Future Card"]);
    now += NOT_FOUND_RETRY_MS - 1;
    await s.lookupNamedCards([single.name, "Future Card"]);
    expect(cardRequests()).toHaveLength(1);
    now += 1;
    await s.lookupNamedCards([single.name, "Future Card"]);
    const posts = cardRequests();
    expect(posts).toHaveLength(2);
    // A fresh page reads the stored cache: the found card is not asked again.
    double.log.length = 0;
    await service(() => now).lookupNamedCards([single.name]);
    expect(cardRequests()).toHaveLength(0);
  });

  it("merges calls made at the same time into one stored cache", async () => {
    const s = service();
    const [a, b] = await Promise.all([s.lookupNamedCards([cards[0].name]), s.lookupNamedCards([cards[1].name, cards[0].name])]);
    expect(a[namedCardKey(cards[0].name)]).not.toBeNull();
    expect(b[namedCardKey(cards[1].name)]).not.toBeNull();
    const stored = JSON.parse(storage.getItem(NAMED_CARDS_KEY)!) as Record<string, unknown>;
    expect(Object.keys(stored).sort()).toEqual([namedCardKey(cards[0].name), namedCardKey(cards[1].name)].sort());
    expect(cardRequests()).toHaveLength(2);
  });

  it("skips a failed chunk and keeps working when the cache cannot be stored", async () => {
    storage.refusing.add(NAMED_CARDS_KEY);
    const s = service();
    double.setMode("cards", "503");
    expect(await s.lookupNamedCards([single.name])).toEqual({ [namedCardKey(single.name)]: null });
    double.resetModes();
    const answer = await s.lookupNamedCards([single.name]);
    expect(answer[namedCardKey(single.name)]).toMatchObject({ scryfallId: single.scryfallId });
  });

  it("reads an unreadable stored cache as empty and an old null entry as not found long ago", async () => {
    storage.setItem(NAMED_CARDS_KEY, JSON.stringify({ [namedCardKey(single.name)]: null, junk: 5 }));
    const answer = await service().lookupNamedCards([single.name]);
    expect(answer[namedCardKey(single.name)]).toMatchObject({ scryfallId: single.scryfallId });
    storage.setItem(NAMED_CARDS_KEY, "{broken");
    expect(await service().lookupNamedCards([])).toEqual({});
  });
});
