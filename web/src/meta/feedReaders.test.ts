import { describe, expect, it } from "vitest";
import { buildSiteFixture } from "../testing/siteFixture";
import { readMetaHistory } from "./historyReader";
import { readSetGallery, readSetsBundle } from "./setsReader";

const ID = "aec5d380-d354-4750-931a-6c91853e2edc";

describe("history file", () => {
  it("needs a list of points and drops the unreadable ones", () => {
    expect(readMetaHistory({ points: {} })).toBeUndefined();
    expect(readMetaHistory("[]")).toBeUndefined();
    const read = readMetaHistory({
      updated: "2026-10-11T12:00:00.000Z",
      points: [
        { date: "2026-10-11", format: "standard", mode: "BO1", archetype: "Izzet", pct: 12.5 },
        { date: "2026/10/11", format: "standard", mode: "bo1", archetype: "Izzet", pct: 1 },
        { date: "2026-10-11", format: "standard", mode: "bo1", archetype: "Izzet", pct: "12" },
        { date: "2026-10-11", format: "standard", mode: "bo1", archetype: "", pct: 1 },
        null,
      ],
    });
    expect(read).toEqual({ updated: "2026-10-11T12:00:00.000Z", points: [{ date: "2026-10-11", format: "standard", mode: "bo1", archetype: "Izzet", pct: 12.5 }] });
  });
});

describe("sets bundle", () => {
  it.each<[string, unknown]>([
    ["no date", { sets: [{ code: "fra" }] }],
    ["an empty date", { date: " ", sets: [] }],
    ["sets that are no list", { date: "2026-10-11", sets: {} }],
  ])("counts as missing with %s", (_, raw) => {
    expect(readSetsBundle(raw)).toBeUndefined();
  });

  it("reads the generated bundle whole: bans, rotation names and gallery cards", () => {
    const fixture = buildSiteFixture({ seed: 3 });
    const read = readSetsBundle(JSON.parse(fixture.files.get("/meta/sets.json")!))!;
    expect(read.sets.map((s) => s.code)).toEqual(fixture.setCodes);
    expect(read.formats?.standard?.bans?.length).toBe(2);
    expect(read.formats?.standard?.rotation?.cardNames.length).toBe(12);
    expect(read.sets[0].cards?.length).toBe(20);
    expect(read.sets[2].previews?.length).toBe(12);
  });

  it("drops entries without their identifying field and reads odd fields as absent", () => {
    const read = readSetsBundle({
      date: "2026-10-11",
      sets: [
        { name: "No code" },
        { code: "nan" },
        {
          code: "FRA",
          name: " Reality Fracture ",
          cardCount: -3,
          dates: { arena: "soon", tabletop: "2026-11-01" },
          heroScryfallId: "../../etc",
          trailer: { youtubeId: "javascript:x", title: "t" },
          cards: [{ name: "A", scryfallId: ID, imageVersion: "12a", legalities: { standard: "maybe", pioneer: "banned" } }, { name: "" }],
        },
        { code: "fra", name: "The same code again" },
      ],
    })!;
    const set = read.sets[0];
    expect(read.sets).toHaveLength(1);
    expect([set.code, set.name, set.cardCount, set.dates.arena, set.dates.tabletop, set.heroScryfallId, set.trailer]).toEqual(["fra", "Reality Fracture", 0, null, "2026-11-01", undefined, undefined]);
    expect(set.cards).toHaveLength(1);
    expect(set.cards![0]).toMatchObject({ name: "A", scryfallId: ID, legalities: { pioneer: "banned" } });
    expect(set.cards![0]).not.toHaveProperty("imageVersion");
  });
});

describe("set gallery", () => {
  it.each<[string, unknown, boolean]>([
    ["cards", { code: "fra", cards: [{ name: "A" }] }, true],
    ["tokens only", { code: "fra", cards: "none", tokens: [{ name: "Bat", typeLine: "Token Creature — Bat" }] }, true],
    ["both empty", { code: "fra", cards: [], tokens: [] }, false],
    ["only unreadable cards", { code: "fra", cards: [{ name: 3 }, null] }, false],
    ["no object", [{ name: "A" }], false],
  ])("with %s counts: %s", (_, raw, ok) => {
    expect(readSetGallery(raw) !== undefined).toBe(ok);
  });

  it("marks tokens by the flag or by the type line", () => {
    const g = readSetGallery({ code: "x", cards: [{ name: "A", typeLine: "Token Creature — Bat" }, { name: "B", typeLine: "Tokenless Horror" }] })!;
    expect(g.cards.map((c) => c.isToken)).toEqual([true, undefined]);
  });
});
