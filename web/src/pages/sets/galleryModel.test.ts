import { describe, expect, it } from "vitest";
import type { CardRecord, FreshSpoiler } from "../../meta/setsReader";
import {
  cardKind,
  chooseColour,
  filterCards,
  freshList,
  galleryCounts,
  legalityLine,
  legalityState,
  NO_COLOURS,
  passesColour,
  passesDate,
  sortCards,
  spoilDates,
  startingFilter,
  stepIndex,
  type ColourChoice,
  type ColourFilter,
  type GalleryFilter,
} from "./galleryModel";

let n = 0;
const card = (over: Partial<CardRecord> = {}): CardRecord => ({
  name: `Card ${++n}`,
  scryfallId: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
  rarity: "common",
  collectorNumber: String(n),
  typeLine: "Creature — Elf",
  manaCost: "{G}",
  colors: [],
  oracleText: "",
  legalities: {},
  ...over,
});
const filter = (over: Partial<GalleryFilter> = {}): GalleryFilter => ({ ...startingFilter({ status: "live_on_arena" }, false), ...over });
const names = (cards: CardRecord[]) => cards.map((c) => c.name);

describe("card kinds", () => {
  it.each<[string, Partial<CardRecord>, string]>([
    ["an artifact creature", { typeLine: "Artifact Creature — Golem" }, "creature"],
    ["an enchantment creature", { typeLine: "Enchantment Creature — God" }, "creature"],
    ["a planeswalker", { typeLine: "Legendary Planeswalker — Vessa" }, "planeswalker"],
    ["a kindred instant", { typeLine: "Kindred Instant — Elf" }, "instant"],
    ["a land", { typeLine: "Land — Town" }, "land"],
    ["a battle", { typeLine: "Battle — Siege" }, "other"],
    ["a token by its type line", { typeLine: "Token Creature — Bat" }, "token"],
    ["a token by its flag", { typeLine: "Creature — Bat", isToken: true }, "token"],
    ["a word that only contains token", { typeLine: "Tokenless Horror" }, "other"],
  ])("%s is a %s", (_, over, kind) => {
    expect(cardKind(card(over))).toBe(kind);
  });
});

describe("the colour filter", () => {
  const press = (...choices: ColourChoice[]) => choices.reduce<ColourFilter>(chooseColour, NO_COLOURS);
  const w = card({ colors: ["W"] });
  const wg = card({ colors: ["W", "G"] });
  const ub = card({ colors: [], colorIdentity: ["U", "B"] });
  const colourless = card({ colors: [] });
  const wug = card({ colors: ["W", "U", "G"] });
  const all = [w, wg, ub, colourless, wug];
  const passing = (f: ColourFilter) => all.filter((c) => passesColour(c, f)).map((c) => all.indexOf(c));

  it.each<[string, ColourChoice[], number[]]>([
    ["nothing chosen", [], [0, 1, 2, 3, 4]],
    ["W", ["W"], [0]],
    ["W then G: exactly white and green", ["W", "G"], [1]],
    ["W, G, then Multi: two colours or more", ["W", "G", "multi"], [1, 2, 4]],
    ["Multi twice clears it", ["multi", "multi"], [0, 1, 2, 3, 4]],
    ["C: colourless only", ["C"], [3]],
    ["C then W: the letter alone", ["C", "W"], [0]],
    ["W twice clears the letter", ["W", "W"], [0, 1, 2, 3, 4]],
    ["U then B: the colour identity counts without colours", ["B", "U"], [2]],
    ["any clears", ["W", "G", "any"], [0, 1, 2, 3, 4]],
  ])("%s", (_, choices, expected) => {
    expect(passing(press(...choices))).toEqual(expected);
  });

  it("keeps the letters in W-U-B-R-G order however they were pressed", () => {
    expect(press("G", "W").letters).toEqual(["W", "G"]);
  });
});

describe("the date filter", () => {
  const today = "2026-10-11";
  it.each<[string, string | undefined, Record<string, boolean>]>([
    ["today", "2026-10-11", { all: true, today: true, yesterday: false, last3: true, week: true, "on:2026-10-11": true }],
    ["yesterday, written with a time", "2026-10-10T08:00:00Z", { today: false, yesterday: true, last3: true, week: true }],
    ["two days back", "2026-10-09", { last3: true, week: true, "on:2026-10-09": true }],
    ["three days back", "2026-10-08", { last3: false, week: true }],
    ["seven days back", "2026-10-04", { week: false }],
    ["tomorrow", "2026-10-12", { today: false, last3: false, week: false }],
    ["no date", undefined, { all: true, today: false, last3: false, week: false }],
    ["an impossible date", "2026-02-30", { all: true, week: false }],
  ])("a card spoiled %s", (_, spoiledAt, expected) => {
    for (const [date, passes] of Object.entries(expected)) expect(passesDate(spoiledAt, date as GalleryFilter["date"], today), date).toBe(passes);
  });

  it("lists every spoil date of cards and fresh spoilers once, newest first", () => {
    expect(spoilDates([card({ spoiledAt: "2026-10-09" }), card({ spoiledAt: "2026-10-11" }), card()], [{ spoiledAt: "2026-10-09" }, { spoiledAt: "2026-10-10" }])).toEqual([
      "2026-10-11",
      "2026-10-10",
      "2026-10-09",
    ]);
  });
});

describe("sorting", () => {
  const a = card({ name: "Bolt", cmc: 1, rarity: "rare", spoiledAt: "2026-10-09" });
  const b = card({ name: "axe", cmc: undefined, rarity: "mythic", spoiledAt: "2026-10-11" });
  const c = card({ name: "Card 10", cmc: 1, rarity: "bonus" });
  const d = card({ name: "Card 9", cmc: 0, rarity: "common", spoiledAt: "2026-10-11" });
  const feed = [a, b, c, d];
  it.each<[GalleryFilter["sort"], CardRecord[]]>([
    ["collector", [a, b, c, d]],
    ["name", [b, a, d, c]],
    ["cmc", [d, a, c, b]],
    ["rarity", [b, a, d, c]],
    ["newest", [b, d, a, c]],
  ])("by %s", (sort, expected) => {
    expect(names(sortCards(feed, sort))).toEqual(names(expected));
  });
});

describe("the card list", () => {
  const today = "2026-10-11";
  const mythic = card({ rarity: "mythic", oracleText: "Flying\nWard {2}" });
  const promo = card({ rarity: "promo", typeLine: "Instant" });
  const land = card({ typeLine: "Land" });
  const bat = card({ typeLine: "Token Creature — Bat", isToken: true });
  const cards = [mythic, promo, land, bat];

  it("counts tokens apart and every other card in its rarity", () => {
    expect(galleryCounts(cards)).toEqual({ all: 3, mythic: 1, rare: 0, uncommon: 0, common: 1, special: 1, token: 1 });
  });

  it.each<[string, Partial<GalleryFilter>, CardRecord[]]>([
    ["any type hides tokens", {}, [mythic, promo, land]],
    ["the token chip shows only them", { type: "token" }, [bat]],
    ["the land chip", { type: "land" }, [land]],
    ["other rarities are special", { rarity: "special" }, [promo]],
    ["a query finds oracle text", { query: " WARD " }, [mythic]],
    ["a query finds the type line", { query: "instant" }, [promo]],
    ["new only keeps the new cards", { newOnly: true }, [land]],
  ])("%s", (_, over, expected) => {
    expect(filterCards(cards, filter(over), new Set([land.scryfallId!, bat.scryfallId!]), today)).toEqual(expected);
  });

  it("starts newest first for a set still spoiling, by collector number once released", () => {
    expect([startingFilter({ status: "spoiling" }, false).sort, startingFilter({ status: "announced" }, true).sort, startingFilter({ status: "released" }, false).sort]).toEqual([
      "newest",
      "newest",
      "collector",
    ]);
  });

  it("reads legality for the grid and the drawer", () => {
    const both = card({ legalities: { standard: "legal", pioneer: "restricted" } });
    const pio = card({ legalities: { standard: "banned", pioneer: "legal" } });
    const none = card();
    expect([legalityLine(both, false), legalityLine(pio, false), legalityLine(none, true), legalityLine(none, false)]).toEqual(["Std · Pio", "Pio", "at release", "—"]);
    expect([legalityState(pio, "standard", true), legalityState(pio, "pioneer", false), legalityState(none, "standard", false)]).toEqual(["at release", "legal", "—"]);
  });
});

describe("fresh spoilers", () => {
  const spoiler = (name: string, slug: string, spoiledAt?: string): FreshSpoiler => ({ name, slug, image: "", source: "mythicspoiler", sourceUrl: "", spoiledAt });
  const list = [spoiler("Old", "old-one", "2026-10-05"), spoiler("Undated", "undated"), spoiler("New", "new-one", "2026-10-11")];
  it("follow the date filter and the query, newest first under the spoil-date sort", () => {
    expect(freshList(list, filter({ sort: "newest" }), "2026-10-11").map((s) => s.name)).toEqual(["New", "Old", "Undated"]);
    expect(freshList(list, filter({ sort: "name" }), "2026-10-11").map((s) => s.name)).toEqual(["Old", "Undated", "New"]);
    expect(freshList(list, filter({ query: "ONE" }), "2026-10-11").map((s) => s.name)).toEqual(["Old", "New"]);
    expect(freshList(list, filter({ date: "last3" }), "2026-10-11").map((s) => s.name)).toEqual(["New"]);
  });
});

describe("drawer steps", () => {
  it.each<[number, number, number]>([
    [0, 1, 1],
    [2, 1, 0],
    [0, -1, 2],
    [1, -4, 0],
  ])("from %i by %i lands on %i, wrapping around", (from, delta, to) => {
    const list = ["a", "b", "c"];
    expect(stepIndex(list, list[from], delta)).toBe(to);
  });

  it("steps from a card no longer listed to the first, and nowhere in an empty list", () => {
    expect(stepIndex(["a", "b"], "gone", 1)).toBe(0);
    expect(stepIndex([], "gone", 1)).toBe(-1);
  });
});
