import { describe, expect, it } from "vitest";
import type { DeckCard, DeckEntry, FormatEntry, MetaBundle } from "../meta/bundleTypes";
import {
  boardDifference,
  cardsOffLabel,
  clinicDiffText,
  clinicResult,
  closestRankedList,
  namedMatch,
  NO_MAIN,
  NO_META,
  NO_RANKED,
  type ClinicEntry,
} from "./clinic";
import { metaListForName } from "./metaList";

const e = (count: number, name: string): ClinicEntry => ({ name, count, land: false });
const c = (count: number, name: string): DeckCard => ({ count, name });

function deck(id: string, name: string, format: string, main: DeckCard[], side: DeckCard[] = [], fields: Partial<DeckEntry> = {}): DeckEntry {
  return { id, name, format, mode: "bo1", colors: [], archetype: name, description: "", mainboard: main, sideboard: side, matchups: [], sideboardGuide: [], sources: [], ...fields };
}

function bundle(formats: { id: string; bo1: DeckEntry[]; bo3?: DeckEntry[]; featured?: boolean }[]): MetaBundle {
  const decks: Record<string, DeckEntry> = Object.create(null);
  const entries: FormatEntry[] = formats.map((f) => {
    for (const d of [...f.bo1, ...(f.bo3 ?? [])]) decks[d.id] = d;
    return { id: f.id, name: f.id, featured: f.featured ?? false, shortLabel: f.id, bo1DeckIds: f.bo1.map((d) => d.id), bo3DeckIds: (f.bo3 ?? []).map((d) => d.id), metaNotes: "" };
  });
  return { date: "2026-06-10", decksPerFormat: 8, formats: entries, decks, tournaments: [], sources: [] };
}

const sixty = (prefix: string) => Array.from({ length: 15 }, (_, i) => c(4, `${prefix} ${i}`));
const fifteen = Array.from({ length: 5 }, (_, i) => c(3, `Side ${i}`));

describe("board difference", () => {
  it("counts half the differences, by name key, with rows in name order", () => {
    const d = boardDifference([e(4, "Opt"), e(2, "  SHOCK "), e(1, "Duress")], [c(4, "opt"), c(4, "Shock"), c(2, "Cut Down")]);
    expect(d).toMatchObject({ cardsOff: 2.5, yoursTotal: 7, rankedTotal: 10, identical: false });
    expect(d.extras).toEqual([{ name: "Duress", yours: 1, ranked: 0 }]);
    expect(d.missing).toEqual([{ name: "Cut Down", yours: 0, ranked: 2 }]);
    expect(d.counts).toEqual([{ name: "SHOCK", yours: 2, ranked: 4 }]);
  });

  it("reads counts that are not whole positive numbers as 0 or their whole part", () => {
    const d = boardDifference([e(-3, "Opt"), e(2.7, "Shock"), e(Number.NaN, "Duress")], []);
    expect([d.yoursTotal, d.cardsOff]).toEqual([2, 1]);
  });

  it.each([
    [1, "1 card off"],
    [2, "2 cards off"],
    [1.5, "1.5 cards off"],
    [0, "0 cards off"],
  ])("labels %d as %s", (n, label) => expect(cardsOffLabel(n)).toBe(label));
});

describe("closest ranked list and named match", () => {
  const mono = deck("s-red", "Mono-Red Aggro", "standard", sixty("Red"), fifteen);
  const near = deck("s-near", "Red Deck Wins", "standard", [...sixty("Red").slice(0, 14), c(4, "Other")]);
  const pioneerTwin = deck("p-red", "Mono-Red Aggro", "pioneer", sixty("Red"));
  const meta = bundle([
    { id: "standard", bo1: [mono, near], featured: true },
    { id: "pioneer", bo1: [pioneerTwin, deck("p-empty", "Empty", "pioneer", [])] },
  ]);

  it("takes the fewest cards off, then the name score, then the preferred format", () => {
    const main = sixty("Red").map((x) => e(x.count, x.name));
    expect(closestRankedList(main, meta, "bo1")?.deck.id).toBe("s-red");
    expect(closestRankedList(main, meta, "bo1", "pioneer")?.deck.id).toBe("p-red");
    expect(closestRankedList(main, meta, "bo1", null, "Red Deck Wins")?.deck.id).toBe("s-red");
    expect(closestRankedList([e(4, "Other"), ...main.slice(0, 14)], meta, "bo1", "pioneer")?.deck.id).toBe("s-near");
  });

  it("has no closest list without decks of the mode with a mainboard", () => {
    expect(closestRankedList([e(4, "Opt")], meta, "bo3")).toBeNull();
    expect(closestRankedList([e(4, "Opt")], bundle([{ id: "standard", bo1: [deck("x", "X", "standard", [])] }]), "bo1")).toBeNull();
  });

  it("names the first deck with the best positive name score", () => {
    expect(namedMatch("red deck", meta, "bo1")).toEqual({ name: "Red Deck Wins", formatId: "standard" });
    expect(namedMatch("mono-red aggro", meta, "bo1")).toEqual({ name: "Mono-Red Aggro", formatId: "standard" });
    expect(namedMatch("Azorius", meta, "bo1")).toBeNull();
  });

  it("prefers an exact meta name over a longer one that holds it, in the preferred mode first", () => {
    const control = deck("az", "Azorius Control", "standard", [c(4, "Opt")]);
    const tempo = deck("azt", "Azorius Control Tempo", "standard", [c(4, "Opt")]);
    const m = bundle([{ id: "standard", bo1: [tempo, control], bo3: [deck("az3", "Azorius Control", "standard", [c(1, "Opt")])] }]);
    expect(metaListForName("  azorius   CONTROL ", m)?.deckId).toBe("az");
    expect(metaListForName("Azorius Control", m, { mode: "bo3" })).toMatchObject({ deckId: "az3", mode: "bo3" });
    expect(metaListForName("Control", m)?.deckId).toBe("azt");
    expect(metaListForName("", m)).toBeNull();
    // The same name in two formats: the first format's deck, or the one of the format asked for.
    const twins = bundle([
      { id: "standard", bo1: [deck("s-az", "Azorius Control", "standard", [])] },
      { id: "pioneer", bo1: [deck("p-az", "Azorius Control", "pioneer", [])] },
    ]);
    expect(metaListForName("Azorius Control", twins)?.deckId).toBe("s-az");
    expect(metaListForName("Azorius Control", twins, { formatId: "pioneer" })?.deckId).toBe("p-az");
    expect(metaListForName("Azorius Control", null)).toBeNull();
  });
});

describe("clinic result and its text", () => {
  const ranked = deck("s-red", "Mono-Red Aggro", "standard", sixty("Red"), fifteen);
  const meta = bundle([{ id: "standard", bo1: [ranked, deck("s-dup", "Red Deck", "standard", sixty("Other"))] }]);
  const main = sixty("Red").map((x) => e(x.count, x.name));
  const side = fifteen.map((x) => e(x.count, x.name));

  it.each([
    ["no meta", null, main, NO_META],
    ["an empty main", meta, [], NO_MAIN],
    ["no board of the mode", bundle([{ id: "standard", bo1: [] }]), main, NO_RANKED],
  ])("gives the empty reason for %s", (_, m, list, reason) => {
    const r = clinicResult("Burn", list as ClinicEntry[], [], m as MetaBundle | null, "bo1");
    expect(r.emptyReason).toBe(reason);
    expect(clinicDiffText("Burn", r)).toBe(`Burn vs today’s ranked board\n${reason}\n— Marrowlight · real ranked lists only, no invented cards`);
  });

  it("compares an identical 60 and 15 as the same", () => {
    const r = clinicResult("Red Deck", main, side, meta, "bo1");
    expect(r).toMatchObject({ rankedName: "Mono-Red Aggro", formatId: "standard", nameWasOverridden: true, namedMatch: { name: "Red Deck" } });
    expect([r.main?.identical, r.side?.identical]).toEqual([true, true]);
    expect(clinicDiffText("Red Deck", r)).toBe(
      "Red Deck vs Mono-Red Aggro (standard BO1)\nMain: same 60\nSide: same 15\n— Marrowlight · real ranked lists only, no invented cards",
    );
  });

  it("writes each kind of row in the diff text", () => {
    const mine = [...main.slice(1, 14), e(3, "Red 0"), e(2, "Shock"), ...main.slice(1, 2).map((x) => ({ ...x, count: 1 }))];
    const r = clinicResult("Burn", mine, [], meta, "bo1");
    expect(r.side).toBeNull();
    expect(clinicDiffText("Burn", r).split("\n")).toEqual([
      "Burn vs Mono-Red Aggro (standard BO1)",
      "Main: 4 cards off the ranked 60",
      "  + you 2 Shock (ranked 0)",
      "  − Red 0 — you 3, ranked 4",
      "  + Red 1 — you 5, ranked 4",
      "  − ranked 4 Red 14 (you 0)",
      "— Marrowlight · real ranked lists only, no invented cards",
    ]);
  });
});
