import { describe, expect, it } from "vitest";
import type { DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { fixtureBundle } from "../../testing/metaPages";
import { aDeck as deck } from "../../testing/decks";
import { buildSiteFixture } from "../../testing/siteFixture";
import { averageShare, chooseFormat, colorPressure, deckMoves, filterBoard, intelBrief, recordFavor, shareBars, tierMix } from "./boardModel";

describe("chooseFormat", () => {
  const bundle = fixtureBundle(buildSiteFixture({ seed: 3, days: 1 }));
  const standardOnly: MetaBundle = { ...bundle, formats: bundle.formats.filter((f) => f.id === "standard") };
  it.each([
    ["a stored format the bundle lacks", standardOnly, "pioneer", "standard", "standard"],
    ["no stored format", bundle, null, "standard", "standard"],
    ["a stored format the bundle has", bundle, "pioneer", "pioneer", null],
  ])("%s", (_case, b, chosen, shown, replaced) => {
    const choice = chooseFormat(b, chosen);
    expect(choice.format?.id).toBe(shown);
    expect(choice.replaceWith).toBe(replaced);
  });

  it("takes the first format when none is featured", () => {
    const plain = { ...bundle, formats: bundle.formats.map((f) => ({ ...f, featured: false })).reverse() };
    expect(chooseFormat(plain, "modern").format?.id).toBe("pioneer");
  });
});

describe("deckMoves", () => {
  it("marks entered, risen and fallen decks of the shown board only, later lists winning", () => {
    const moves = deckMoves(
      {
        previousDate: "2026-10-10",
        changes: [
          { formatId: "standard", formatName: "Standard", mode: "bo1", rose: ["Izzet Tempo"], fell: ["Boros Burn", "izzet tempo"], entered: ["Dimir Control", "Boros Burn"], left: ["Gone"] },
          { formatId: "standard", formatName: "Standard", mode: "bo3", rose: ["Other Mode"], fell: [], entered: [], left: [] },
          { formatId: "pioneer", formatName: "Pioneer", mode: "bo1", rose: ["Other Format"], fell: [], entered: [], left: [] },
        ],
      },
      "standard",
      "bo1",
    );
    expect(Object.fromEntries(moves)).toEqual({ "dimir control": "new", "boros burn": "down", "izzet tempo": "down" });
  });
});

describe("filterBoard", () => {
  const board = [
    deck("a", { name: "Izzet Control", colors: ["U", "R"], tier: 2 }),
    deck("b", { name: "Mono-Red", colors: ["R"], tier: 2, description: "Burn them out" }),
    deck("c", { name: "Azorius Midrange", colors: ["W", "U"], tier: 2, archetype: "Control shell" }),
    deck("d", { name: "Jeskai Control", colors: ["W", "U", "R"], tier: 1 }),
  ];
  it.each([
    ["U and R", { query: "", tier: 0, colors: ["U", "R"] }, ["a", "d"]],
    ["T2 with a query", { query: "  CONTROL ", tier: 2, colors: [] }, ["a", "c"]],
    ["a description match", { query: "burn", tier: 0, colors: [] }, ["b"]],
    ["nothing left", { query: "", tier: 3, colors: [] }, []],
  ])("%s", (_case, filter, ids) => {
    expect(filterBoard(board, filter).map((d) => d.id)).toEqual(ids);
  });
});

describe("record favour and the board's figures", () => {
  it.each([
    [11, 9, "favored"],
    [9, 11, "even"],
    [4, 5, "unfavored"],
    [0, 0, "unfavored"],
  ])("%i–%i is %s", (w, l, favor) => {
    expect(recordFavor(w, l)).toBe(favor);
  });

  it.each([
    [[8, 8, 8, 8, 8, 8, 8, 8], "spread-out / diverse field", "8.0"],
    [[8.8, 8, 8, 8, 8, 8, 8, 8], "concentrated top-heavy meta", "8.1"],
  ])("an average share of %s reads %s", (shares, words, shown) => {
    const board = shares.map((s, i) => deck(`d${i}`, { metaShare: s }));
    expect(averageShare(board).toFixed(1)).toBe(shown);
    expect(intelBrief(board, "bo1")[2]).toBe(`Average listed share across the 8: ${shown}% — ${words}.`);
  });

  it("counts field texture words in name and archetype, a deck in both groups when it matches both", () => {
    const board = [deck("Boros Aggro"), deck("Domain Control"), deck("Prowess", { archetype: "Izzet Midrange" }), deck("Golgari Ramp")];
    expect(intelBrief(board, "bo3")).toEqual([
      "Boros Aggro leads today’s BO3 board.",
      "Field texture: ~2 linear/aggro-leaning vs ~2 midrange/control shells in the top 8.",
      "Average listed share across the 8: 0.0% — spread-out / diverse field.",
      "Bo3 rewards interaction and sideboards — control and midrange climb when they have answers.",
    ]);
  });

  it("scales share bars to the largest share (at least 1) and counts tiers and colours", () => {
    const board = [deck("a", { metaShare: 0.5, tier: 1, colors: ["W"] }), deck("b", { tier: 3 }), deck("c", { metaShare: 0.25, tier: 1, colors: ["W", "B"] })];
    expect(shareBars(board).map((b) => b.widthPct)).toEqual([50, 0, 25]);
    expect(tierMix(board)).toEqual([2, 0, 1]);
    expect(colorPressure(board)).toEqual({ W: 2, U: 0, B: 1, R: 0, G: 0, C: 1 });
  });
});
