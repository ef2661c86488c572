import { describe, expect, it } from "vitest";
import { isValidMetaBundle, readMetaBundle, readValidMetaBundle } from "./bundleReader";
import { deckById } from "./metaModel";

const ID = "aec5d380-d354-4750-931a-6c91853e2edc";

function deck(overrides: Record<string, unknown> = {}) {
  return {
    id: "d1",
    name: "Izzet Prowess",
    format: "standard",
    mode: "bo1",
    rank: 1,
    tier: 1,
    colors: ["U", "R"],
    archetype: "Izzet Prowess",
    description: "Fast.",
    mainboard: [{ count: 4, name: "Bolt", scryfallId: ID, cmc: 1, type: "instant" }],
    sideboard: [],
    matchups: [],
    sideboardGuide: [],
    metaShare: 12.5,
    ...overrides,
  };
}

function bundle(decks: Record<string, unknown>, formats: unknown = [{ id: "standard", name: "Standard", bo1DeckIds: Object.keys(decks) }]) {
  return { date: "2026-10-11", formats, decks, tournaments: [], sources: [] };
}

describe("meta bundle validity", () => {
  it.each<[string, unknown]>([
    ["not an object", "latest"],
    ["a list", [1, 2]],
    ["no formats", { date: "2026-10-11", decks: { d1: deck() } }],
    ["an empty format list", bundle({ d1: deck() }, [])],
    ["no decks", { date: "2026-10-11", formats: [{ id: "standard" }] }],
    ["an empty deck object", bundle({})],
    ["decks as a list", { date: "2026-10-11", formats: [{ id: "standard" }], decks: [deck()] }],
    ["only decks without a name", bundle({ d1: { ...deck(), name: 7 }, d2: "deck" })],
    ["only formats without an id", bundle({ d1: deck() }, [{ name: "Standard" }, null, { id: 4 }])],
    ["only prototype names as deck ids", JSON.parse(`{"date":"x","formats":[{"id":"standard"}],"decks":{"__proto__":${JSON.stringify(deck())},"constructor":${JSON.stringify(deck())}}}`)],
  ])("counts as missing with %s", (_, raw) => {
    expect(readValidMetaBundle(raw)).toBeUndefined();
  });

  it("counts with one readable deck among broken ones, which are dropped", () => {
    const read = readValidMetaBundle(bundle({ bad: { name: "" }, worse: 5, d1: deck() }));
    expect(read).toBeDefined();
    expect(Object.keys(read!.decks)).toEqual(["d1"]);
    expect(isValidMetaBundle(read)).toBe(true);
  });
});

describe("deck entries", () => {
  it.each<[string, unknown, number | undefined]>([
    ["a whole count", 4, 4],
    ["zero", 0, undefined],
    ["a negative count", -1, undefined],
    ["a fraction", 2.5, undefined],
    ["a numeric text", "4", undefined],
    ["infinity (as a huge number)", 1e309, undefined],
  ])("a card line with %s", (_, count, kept) => {
    const read = readMetaBundle(bundle({ d1: deck({ mainboard: [{ count, name: "Bolt" }, { count: 1, name: "Shock" }] }) }))!;
    const names = read.decks.d1.mainboard.map((c) => `${c.count} ${c.name}`);
    expect(names).toEqual(kept === undefined ? ["1 Shock"] : [`${kept} Bolt`, "1 Shock"]);
  });

  it("reads wrong-typed and out-of-range fields as absent", () => {
    const read = readMetaBundle(
      bundle({
        d1: deck({
          rank: 0,
          tier: "1",
          metaShare: 140,
          colors: "UR",
          keyCards: "Bolt",
          offMeta: "yes",
          commander: 12,
          mainboard: [{ count: 2, name: "Bolt", scryfallId: "not-a-uuid", cmc: -1, type: 5, land: "true" }],
        }),
      }),
    )!;
    const d = read.decks.d1;
    expect([d.rank, d.tier, d.metaShare, d.keyCards, d.offMeta, d.commander]).toEqual(Array(6).fill(undefined));
    expect(d.colors).toEqual([]);
    expect(d.mainboard).toEqual([{ count: 2, name: "Bolt" }]);
  });

  it("puts names on one line, so a line break adds no line to an import text", () => {
    const read = readMetaBundle(bundle({ d1: deck({ name: "Izzet\nProwess", mainboard: [{ count: 1, name: "Bolt\n1 Black Lotus" }] }) }))!;
    expect(read.decks.d1.name).toBe("Izzet Prowess");
    expect(read.decks.d1.mainboard[0].name).toBe("Bolt 1 Black Lotus");
  });

  it("lets no inherited name act as a deck id", () => {
    const raw = JSON.parse(
      `{"date":"2026-10-11","formats":[{"id":"standard","bo1DeckIds":["__proto__","constructor","toString","d1"]}],"decks":{"__proto__":{"name":"Evil"},"d1":${JSON.stringify(deck())}}}`,
    );
    const read = readValidMetaBundle(raw)!;
    expect(Object.keys(read.decks)).toEqual(["d1"]);
    for (const id of ["__proto__", "constructor", "toString", "hasOwnProperty"]) expect(deckById(read.decks, id)).toBeUndefined();
    expect(Object.getPrototypeOf(read.decks)).toBeNull();
  });

  it("keeps colours in W U B R G order and upper-case card ids lower-cased", () => {
    const read = readMetaBundle(bundle({ d1: deck({ colors: ["G", "w", "X", "U", "G"], mainboard: [{ count: 1, name: "A", scryfallId: ID.toUpperCase() }] }) }))!;
    expect(read.decks.d1.colors).toEqual(["W", "U", "G"]);
    expect(read.decks.d1.mainboard[0].scryfallId).toBe(ID);
  });
});

describe("tournament entries", () => {
  it("normalises the format on read and drops entries without a name", () => {
    const read = readMetaBundle({
      ...bundle({ d1: deck() }),
      tournaments: [
        { id: "a", name: "Open", format: " Explorer ", platform: "MTGA", date: "2026-10-01", url: "https://melee.gg/x", players: 1.5 },
        { id: "b", name: "Cup", format: "std", date: "2026-10-01" },
        { id: "c", name: "Other", format: "Modern" },
        { id: "d", format: "standard" },
        "junk",
      ],
    })!;
    expect(read.tournaments.map((t) => [t.id, t.formatId, t.platform, t.players])).toEqual([
      ["a", "pioneer", "mtga", undefined],
      ["b", "standard", "", undefined],
      ["c", null, "", undefined],
    ]);
  });
});
