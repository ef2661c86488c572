import { describe, expect, it } from "vitest";
import { archetypePlan, colourMask, colourName } from "./colours";
import { card, deck, FIELD_CARDS, resolverOf } from "./fixtures.test-helpers";
import { candidatesForFormat, inferArchetype, inferArchetypeForFormat, inferFallbackOnly, scoreMargin } from "./infer";
import { cardNameKey } from "./nameKey";
import { cardView, colourEvidence } from "./seenCards";
import { maskLetters } from "../shared/colours";
import { peekSeenCard } from "../cards/arena/arenaMeta";
import type { DeckEntry } from "../meta/bundleTypes";
import type { CardResolver } from "./seenCards";

const CARDS = FIELD_CARDS;
const resolve = resolverOf(CARDS);

const AZORIUS = ["Azure Seer", "Dawn Ward", "Tide Ledger", "Sunlit Verdict", "Mirror Query", "Bright Archive"];
const azoriusControl = deck("std-azorius", "Azorius Control", ["W", "U"], AZORIUS, { lands: ["Skyline Citadel"] });
const rakdos = deck("std-rakdos", "Rakdos Midrange", ["B", "R"], ["Gravecaller", "Night Pact", "Cinder Fiend"]);
const golgari = deck("std-golgari", "Golgari Midrange", ["B", "G"], ["Vine Courier", "Gravecaller", "Rot Witch"]);

describe("card name keys", () => {
  it.each([
    ["Fable of the Mirror-Breaker // Reflection of Kiki-Jiki", "fable of the mirror-breaker"],
    ["  Sheoldred,\t the   Apocalypse ", "sheoldred, the apocalypse"],
    ["Dovin\u2019s Veto", "dovin's veto"],
    ["SHOCK", "shock"],
    ["// Back only", ""],
    ["Line\nbreak", "line break"],
  ])("%j → %j", (name, key) => expect(cardNameKey(name)).toBe(key));
});

describe("colour names and plans", () => {
  it.each([
    [["W"], "Mono-White"],
    [["U", "W"], "Azorius"],
    [["R", "U", "W"], "Jeskai"],
    [["G", "R", "U"], "Temur"],
    [["W", "B", "R"], "Mardu"],
    [["W", "U", "B", "G"], "4c"],
    [["W", "U", "B", "R", "G"], "5c"],
    [["C"], undefined],
    [[], undefined],
  ])("%j → %s", (letters, name) => expect(colourName(colourMask(letters))).toBe(name));

  it.each([
    ["Azorius Control", "Control"],
    ["Mono-Red Aggro", "Aggro"],
    ["four-color Legends Ramp", "Legends Ramp"],
    ["4c Omnath", "Omnath"],
    ["Rakdos", undefined],
    ["Domain Ramp", undefined],
    ["Izzet", undefined],
    ["  ", undefined],
  ])("plan of %j is %j", (name, plan) => expect(archetypePlan(name)).toBe(plan));
});

describe("colour evidence", () => {
  const evidenceOf = (cards: Parameters<typeof cardView>[0][], basics: string[] = []) => {
    const e = colourEvidence(cards.map((c) => cardView(c)!), basics);
    return { required: maskLetters(e.required), soft: maskLetters(e.soft), evidenced: maskLetters(e.evidenced), mass: e.mass };
  };

  it.each([
    ["a basic land type seen makes its colour required", [], ["SubType_Island", "subtype_MOUNTAIN", "Wastes"], ["U", "R"], []],
    ["a non-basic land of one colour is required", [card("Ferrous Lake", "", "Land", ["U"])], [], ["U"], []],
    ["a dual land is soft", [card("Skyline Citadel", "", "Land", ["W", "U"])], [], [], ["W", "U"]],
    ["a basic land card is soft", [card("Forest", "", "Basic Land — Forest", ["G"])], [], [], ["G"]],
    ["a basic named without type line is soft", [{ name: "Snow-Covered Island", isLand: true, colorIdentity: ["U"] }], [], [], ["U"]],
    ["hybrid and Phyrexian symbols are soft", [card("Split Hex", "{W/U}{G/P}{2/B}", "Instant", ["W", "U", "G", "B"])], [], [], ["W", "U", "B", "G"]],
    ["a colourless cost gives its identity as soft", [card("Relic Engine", "{3}", "Artifact", ["R"])], [], [], ["R"]],
    ["required colours leave the soft ones", [card("Dawn Ward", "{1}{W}", "Instant", ["W"]), card("Split Hex", "{W/U}", "Instant", ["W", "U"])], [], ["W"], ["U"]],
  ])("%s", (_label, cards, basics, required, soft) => {
    const e = evidenceOf(cards, basics);
    expect(e.required).toEqual(required);
    expect(e.soft).toEqual(soft);
  });

  it("weighs lands and other cards into the evidence mass, up to 1", () => {
    expect(evidenceOf([CARDS[16], CARDS[10]]).mass).toBeCloseTo(0.36);
    expect(evidenceOf([card("Name Only", "", "")]).mass).toBe(0);
    expect(evidenceOf([1, 2, 3, 4, 10, 11, 12, 13].map((id) => CARDS[id as keyof typeof CARDS])).mass).toBe(1);
  });
});

describe("the margin between the best two archetypes", () => {
  it.each([
    [10, 9, 0.1],
    [5, undefined, 1],
    [-5, undefined, 1],
    // A near tie of scores at or below 0 is no lead at all.
    [-1.0, -1.05, 0],
    [0, -3, 0],
  ])("best %d over %s gives %d", (best, runnerUp, margin) => expect(scoreMargin(best, runnerUp)).toBeCloseTo(margin));
});

describe("archetype inference", () => {
  const field = [azoriusControl, rakdos, golgari];

  it("names the deck whose distinctive cards were seen, with its own spelling of the hits", () => {
    const guess = inferArchetype([10, 10, 11, 12, 14, 16], resolve, field);
    expect(guess).toMatchObject({
      archetype: "Azorius Control",
      baseArchetype: "Azorius Control",
      colorAdjusted: false,
      deckId: "std-azorius",
      hits: ["Azure Seer", "Dawn Ward", "Tide Ledger", "Mirror Query", "Skyline Citadel"],
      distinctiveHits: 4,
      poolSize: 6,
      observedColors: ["W", "U"],
    });
    expect(guess!.macroFallback).toBeUndefined();
    expect(guess!.confidence).toBeGreaterThan(0.35);
  });

  it("falls back to colour and plan when no candidate holds the cards: Mono-Red Aggro at 0.42", () => {
    const guess = inferArchetype([1, 2, 3, 4], resolve, field);
    expect(guess).toEqual({
      archetype: "Mono-Red Aggro",
      baseArchetype: "Mono-Red Aggro",
      colorAdjusted: false,
      observedColors: ["R"],
      deckId: "",
      hits: [],
      distinctiveHits: 0,
      confidence: 0.42,
      poolSize: 0,
      macroFallback: true,
    });
    expect(inferArchetype([1, 2, 3, 4], resolve, field, { macroFallback: false })).toBeNull();
    expect(inferArchetype([1, 2, 3], resolve, field)).toBeNull();
  });

  it("renames a plan for a required colour the deck lacks and caps its confidence: Jeskai Control", () => {
    const seen = [10, 11, 12, 13, 14, 15, 16];
    const plain = inferArchetype(seen, resolve, field)!;
    const adjusted = inferArchetype(seen, resolve, field, { basicLandTypes: ["SubType_Mountain"] })!;
    expect(plain.confidence).toBe(1);
    expect(adjusted).toMatchObject({
      archetype: "Jeskai Control",
      baseArchetype: "Azorius Control",
      colorAdjusted: true,
      observedColors: ["W", "U", "R"],
      confidence: 0.8,
    });
    // Below the cap the confidence is scaled by 0.8.
    const fewer = [10, 11, 12, 14];
    const fewerPlain = inferArchetype(fewer, resolve, field)!;
    const fewerAdjusted = inferArchetype(fewer, resolve, field, { basicLandTypes: ["Mountain"] })!;
    expect(fewerPlain.confidence).toBeLessThan(1);
    expect(fewerAdjusted.confidence).toBe(Math.round(fewerPlain.confidence * 0.8 * 1000) / 1000);
  });

  it("keeps a name without a plan as it is, and a red deck seen with an Island becomes Izzet", () => {
    const rakdosOnly = deck("r", "Rakdos", ["B", "R"], ["Gravecaller", "Night Pact"]);
    expect(inferArchetype([20, 21], resolve, [rakdosOnly, golgari], { basicLandTypes: ["Island"] })).toMatchObject({
      archetype: "Rakdos",
      colorAdjusted: false,
    });
    const monoRed = deck("mr", "Mono-Red Aggro", ["R"], ["Ember Pup", "Ridge Raider", "Shock", "Play with Fire"]);
    expect(inferArchetype([1, 2, 3, 4], resolve, [monoRed, golgari], { basicLandTypes: ["SubType_Island"] })).toMatchObject({
      archetype: "Izzet Aggro",
      baseArchetype: "Mono-Red Aggro",
    });
  });

  it("counts two lists of one archetype once, so they never make each other ambiguous", () => {
    const second = deck("std-azorius-2", "Azorius Control", ["W", "U"], [...AZORIUS, "Extra Card"]);
    const guess = inferArchetype([10, 11, 12, 14], resolve, [azoriusControl, second, rakdos]);
    expect(guess).toMatchObject({ archetype: "Azorius Control", deckId: "std-azorius" });
    expect(guess!.macroFallback).toBeUndefined();
  });

  it("turns a close runner-up of another archetype into the fallback", () => {
    const flash = deck("std-flash", "Azorius Flash", ["W", "U"], AZORIUS.slice(0, 5));
    const guess = inferArchetype([10, 11, 12, 14], resolve, [azoriusControl, flash], { macroFallback: false });
    expect(guess).toBeNull();
  });

  it("reads a near tie below zero as ambiguous, not as a clear lead", () => {
    // Both decks hold the same two cards; the basics seen contradict both, so both scores are negative.
    const a = deck("a", "Azorius Control", ["W", "U"], ["Azure Seer", "Dawn Ward"]);
    const b = deck("b", "Azorius Flash", ["W", "U"], ["Azure Seer", "Dawn Ward", "Other Card"]);
    const basicLandTypes = ["Swamp", "Mountain", "Forest"];
    expect(inferArchetype([10, 11], resolve, [a, b], { basicLandTypes })).toBeNull();
    // Alone, the same deck with the same negative score is named.
    expect(inferArchetype([10, 11], resolve, [a], { basicLandTypes })).toMatchObject({ baseArchetype: "Azorius Control" });
  });

  it("drops a candidate with too few distinctive hits unless one of them is exclusive", () => {
    const shared = deck("s", "Simic Tempo", ["U", "G"], ["Azure Seer", "Vine Courier"]);
    const alsoShared = deck("t", "Mono-Blue Tempo", ["U"], ["Azure Seer"]);
    // One non-exclusive hit for each: nothing; Vine Courier alone is exclusive to Simic.
    expect(inferArchetype([10], resolve, [shared, alsoShared], { macroFallback: false })).toBeNull();
    expect(inferArchetype([30], resolve, [shared, alsoShared], { macroFallback: false, minConfidence: 0 })).toMatchObject({
      archetype: "Simic Tempo",
      distinctiveHits: 1,
    });
  });

  it("infers nothing without seen cards or without candidates, fallback included", () => {
    expect(inferArchetype([], resolve, field)).toBeNull();
    expect(inferArchetype(undefined, resolve, field)).toBeNull();
    expect(inferArchetype([1, 2, 3, 4], resolve, [])).toBeNull();
    expect(inferArchetype([1, 2, 3, 4], resolve, null)).toBeNull();
    expect(inferArchetype([999], resolve, field)).toBeNull();
  });

  it("reads meta decks with empty lists, duplicate names, key cards that are not a list and colourless colours", () => {
    const odd = [
      { id: "empty", name: "Empty", colors: ["W"], mainboard: [], sideboard: [] },
      { id: "nolists", archetype: "No Lists", mainboard: "nope", sideboard: null, keyCards: "Azure Seer" },
      { id: "dup", name: "Dup", archetype: "Dimir Control", colors: ["U", "B", "C"], mainboard: [{ name: "Azure Seer" }, { name: "azure seer" }, null, 7, { name: 12 }], keyCards: [3, "Gravecaller", ""] },
      { id: "dup2", name: "Dup", archetype: "Dimir Control", colors: ["C"], mainboard: [{ name: "Gravecaller" }] },
      null,
      "not a deck",
      { id: "anon", colors: ["R"], mainboard: [{ name: "Shock" }] },
    ];
    const guess = inferArchetype([10, 20], resolve, odd);
    expect(guess).toMatchObject({ archetype: "Dimir Control", deckId: "dup", distinctiveHits: 2, poolSize: 2 });
    expect(guess!.hits).toEqual(["Azure Seer", "Gravecaller"]);
  });

  it("accepts bare names and skips ids the resolver cannot answer or that throw", () => {
    const names = resolverOf({ 1: "Azure Seer", 2: "Dawn Ward", 3: "Tide Ledger", 4: "" });
    const throwing = (id: number) => {
      if (id === 5) throw new Error("bad");
      return names(id);
    };
    expect(inferArchetype([1, 2, 3, 4, 5, 6], throwing, [azoriusControl, rakdos])).toMatchObject({
      archetype: "Azorius Control",
      distinctiveHits: 3,
    });
  });
});

describe("inference by the match's format", () => {
  const pioneerRed = deck("pio-red", "Mono-Red Aggro", ["R"], ["Ember Pup", "Ridge Raider", "Shock"], { format: "pioneer" });
  const standardAzorius = { ...azoriusControl, format: "standard" };
  const all = [standardAzorius, pioneerRed];

  it.each([
    ["a Pioneer match against Pioneer lists", "pioneer", "Mono-Red Aggro", "pio-red"],
    ["a Standard match only against Standard lists", "standard", "Mono-Red Aggro", ""],
    ["another known format by colour and plan alone", null, "Mono-Red Aggro", ""],
    ["an unlisted format by colour and plan alone", "historic", "Mono-Red Aggro", ""],
    ["no format by colour and plan alone", undefined, "Mono-Red Aggro", ""],
  ])("%s", (_label, format, archetype, deckId) => {
    const guess = inferArchetypeForFormat([1, 2, 3, 4], resolve, all, format as string | null | undefined);
    expect(guess).toMatchObject({ archetype, deckId });
    // Every list at once would name the Pioneer deck for any match.
    expect(inferArchetype([1, 2, 3, 4], resolve, all)).toMatchObject({ deckId: "pio-red" });
  });

  it("filters once per list and format, and gives no list for other formats", () => {
    expect(candidatesForFormat(all, "Standard")).toBe(candidatesForFormat(all, "standard"));
    expect(candidatesForFormat(all, "pioneer")).toEqual([pioneerRed]);
    expect(candidatesForFormat(all, null)).toBeNull();
    expect(candidatesForFormat(all, "brawl")).toBeNull();
    expect(candidatesForFormat(all, undefined)).toBeNull();
    expect(candidatesForFormat(null, "standard")).toEqual([]);
  });

  it("a Standard match with no Standard list in the meta infers nothing", () => {
    expect(inferArchetypeForFormat([1, 2, 3, 4], resolve, [pioneerRed], "standard")).toBeNull();
    expect(inferFallbackOnly([1, 2, 3, 4], resolve, { macroFallback: false })).toBeNull();
  });
});

describe("the pages' inputs", () => {
  it("take the metadata cache's resolver and the meta bundle's decks as they are", () => {
    const pageResolver: CardResolver = peekSeenCard;
    const bundleDecks: readonly DeckEntry[] = [];
    expect(inferArchetype([1], pageResolver, bundleDecks)).toBeNull();
  });
});
