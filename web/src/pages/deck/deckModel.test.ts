import { describe, expect, it } from "vitest";
import type { DeckCard, DeckEntry } from "../../meta/bundleTypes";
import { fixtureBundle, fixtureSets } from "../../testing/metaPages";
import { buildSiteFixture } from "../../testing/siteFixture";
import {
  averageManaValue,
  diffMainboards,
  galaxyQuery,
  groupDeckCards,
  manaCurve,
  previousMetaDay,
  rotationDateLabel,
  rotationExposure,
  sameDeckIn,
} from "./deckModel";

const c = (count: number, name: string, extra: Partial<DeckCard> = {}): DeckCard => ({ count, name, ...extra });
const rotation = (names: string[]) => ({ nextDate: "2027-01-29", roughLabel: "Q1 2027", setCodes: [], cardNames: names });

describe("rotation exposure", () => {
  const deck = {
    format: "standard",
    mainboard: [c(4, "Island"), c(2, "Snow-Covered Island"), c(3, "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki"), c(1, "Opt"), c(4, "Shock")],
    sideboard: [c(2, "Opt"), c(1, "Duress")],
  };
  const names = ["island", "snow-covered island", "fable of the mirror-breaker", "opt", "duress"];

  it("marks front faces and both boards, never basic lands, sorted by count then name", () => {
    const exposure = rotationExposure(deck, rotation(names))!;
    expect(exposure.hits).toEqual([
      { name: "Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", count: 3, board: "main" },
      { name: "Opt", count: 2, board: "side" },
      { name: "Duress", count: 1, board: "side" },
      { name: "Opt", count: 1, board: "main" },
    ]);
    expect([exposure.mainCopies, exposure.sideCopies, exposure.distinct]).toEqual([4, 3, 4]);
  });

  it.each([
    ["a Pioneer deck", { ...deck, format: "pioneer" }, rotation(names)],
    ["a rotation without names", deck, rotation([])],
    ["no rotation", deck, undefined],
  ])("is none for %s", (_case, d, r) => {
    expect(rotationExposure(d, r)).toBeUndefined();
  });

  it("finds the generated rotation's cards in the generated Standard decks", () => {
    const fixture = buildSiteFixture({ seed: 11, days: 1 });
    const bundle = fixtureBundle(fixture);
    const rot = fixtureSets(fixture).formats!.standard!.rotation!;
    const exposed = Object.values(bundle.decks)
      .map((d) => [d, rotationExposure(d, rot)] as const)
      .filter(([, e]) => e && e.distinct > 0);
    expect(exposed.length).toBeGreaterThan(0);
    for (const [d, e] of exposed) {
      expect(d.format).toBe("standard");
      for (const hit of e!.hits) expect(rot.cardNames).toContain(hit.name.toLowerCase());
    }
  });

  it.each([
    [{ nextDate: "2027-01-29", roughLabel: "Q1 2027" }, /2027/],
    [{ nextDate: null, roughLabel: "Q1 2027" }, /^Q1 2027$/],
    [{ nextDate: null, roughLabel: "" }, /^next rotation$/],
  ])("labels the rotation date %j", (exposure, shown) => {
    expect(rotationDateLabel(exposure, "en-US")).toMatch(shown);
  });

  it("writes the rotation's own day whatever the zone", () => {
    expect(rotationDateLabel({ nextDate: "2027-01-29", roughLabel: "" }, "en-US")).toBe("Jan 29, 2027");
  });
});

describe("mana curve", () => {
  const main = [c(4, "Big Thing", { cmc: 9.5, type: "creature" }), c(20, "Mountain", { cmc: 0, land: true }), c(2, "Free", { cmc: 0, type: "instant" }), c(3, "Two", { cmc: 2.4, type: "sorcery" }), c(1, "Odd", { type: "artifact" }), c(4, "Blood Crypt", { cmc: 0 })];
  it("buckets non-land cards with a value, 7 and more together", () => {
    expect(manaCurve(main)).toEqual([2, 0, 3, 0, 0, 0, 0, 4]);
  });
  it("averages over those same cards", () => {
    expect(averageManaValue(main)).toBeCloseTo((9.5 * 4 + 0 + 2.4 * 3) / 9, 10);
    expect(averageManaValue([c(20, "Mountain", { land: true })])).toBeUndefined();
  });
});

describe("card groups", () => {
  it.each([
    ["no types and no land flags: one group without heading", [c(4, "B"), c(20, "A")], [[null, ["B", "A"].sort(), 24]]],
    ["land flags only: spells then lands", [c(20, "Mountain", { land: true }), c(4, "Bolt", { cmc: 1 })], [["Spells", ["Bolt"], 4], ["Lands", ["Mountain"], 20]]],
    [
      "types: kinds in order, unknown types as other, by value then name",
      [c(4, "Zap", { type: "instant", cmc: 1 }), c(2, "Ape", { type: "creature", cmc: 3 }), c(2, "Bear", { type: "creature", cmc: 2 }), c(1, "Odd", { type: "conspiracy" }), c(3, "Aardvark", { type: "creature" }), c(20, "Mountain", { land: true })],
      [["Creatures", ["Bear", "Ape", "Aardvark"], 7], ["Instants", ["Zap"], 4], ["Other", ["Odd"], 1], ["Lands", ["Mountain"], 20]],
    ],
  ])("%s", (_case, main, groups) => {
    expect(groupDeckCards(main).map((g) => [g.label, g.cards.map((x) => x.name), g.count])).toEqual(groups);
  });
});

describe("archetype diff", () => {
  it("finds one changed count", () => {
    const diff = diffMainboards([c(3, "Opt"), c(4, "Shock")], [c(4, "Opt "), c(4, "Shock")]);
    expect(diff).toEqual({ added: [], removed: [], changed: [{ name: "Opt", from: 3, to: 4 }], identical: false });
  });
  it("adds, removes and sums repeated names, ignoring non-positive counts", () => {
    const diff = diffMainboards([c(2, "Opt"), c(2, "Opt"), c(1, "Gone"), c(0, "Ghost")], [c(4, "Opt"), c(2, "Fresh")]);
    expect(diff).toEqual({ added: [{ name: "Fresh", from: 0, to: 2 }], removed: [{ name: "Gone", from: 1, to: 0 }], changed: [], identical: false });
    expect(diffMainboards([c(4, "Opt")], [c(4, "Opt")]).identical).toBe(true);
  });
  it.each([
    [null, "2026-10-11", "2026-10-10"],
    [null, "2026-03-01", "2026-02-28"],
    ["2026-10-08", "2026-10-11", "2026-10-08"],
    [null, "soon", undefined],
  ])("the previous day of a stored %s and a bundle of %s is %s", (stored, date, day) => {
    expect(previousMetaDay(stored, date)).toBe(day);
  });

  it("finds the same deck in the previous day's generated bundle by format, mode and name", () => {
    const fixture = buildSiteFixture({ seed: 4, days: 2 });
    const today = fixtureBundle(fixture);
    const earlier = fixtureBundle(fixture, `/meta/${fixture.dates[fixture.dates.length - 2]}.json`);
    const deck = Object.values(today.decks).find((d) => sameDeckIn(earlier, d))!;
    expect(sameDeckIn(earlier, { ...deck, name: `  ${deck.name.toUpperCase()} ` })?.id).toBe(deck.id);
    expect(sameDeckIn(earlier, { ...deck, mode: deck.mode === "bo1" ? "bo3" : "bo1" })?.id).not.toBe(deck.id);
  });
});

describe("galaxy query", () => {
  it("encodes each distinct name once and keeps line breaks out", () => {
    const deck: Pick<DeckEntry, "mainboard" | "sideboard" | "commander"> = {
      mainboard: [c(4, "Fire // Ice"), c(2, "Opt")],
      sideboard: [c(1, "Opt"), c(1, "Bad,\nName&x")],
      commander: "",
    };
    expect(galaxyQuery(deck)).toBe("shell=play&cards=Fire%20%2F%2F%20Ice,Opt,Bad%2C%20Name%26x");
  });
});
