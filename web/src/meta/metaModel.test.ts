import { describe, expect, it } from "vitest";
import { readValidMetaBundle } from "./bundleReader";
import type { MetaBundle } from "./bundleTypes";
import { eventFormat, formatLabel, isUntrackedFormat, metaFormatOr, trackedFormatOf } from "./eventFormat";
import {
  allDecksForFormat,
  cleanDeckDescription,
  deckIdsForMode,
  decksForMode,
  inferenceCandidates,
  inferenceCandidatesFromBundle,
  normalizeMetaBundle,
  topDeckForMode,
} from "./metaModel";

function deck(id: string, format: string, mode: string, extra: Record<string, unknown> = {}) {
  return { id, name: `Deck ${id}`, format, mode, mainboard: [], sideboard: [], description: "", ...extra };
}

function model(): MetaBundle {
  const decks: Record<string, unknown> = {};
  for (let i = 1; i <= 10; i++) decks[`s${i}`] = deck(`s${i}`, "standard", i <= 9 ? "bo1" : "bo3");
  decks.s3b = deck("s3b", "standard", "bo3");
  decks.off = deck("off", "standard", "bo1", { offMeta: true });
  decks.p1 = deck("p1", "pioneer", "bo1");
  decks.p2 = deck("p2", "pioneer", "bo3", { listNote: "note", sources: [{ name: "x", url: "y" }], description: "Good deck on MTGO " });
  return normalizeMetaBundle(
    readValidMetaBundle({
      date: "2026-10-11",
      formats: [
        { id: "standard", name: "Standard", bo1DeckIds: ["s1", "s2", "missing", "s3", "s4", "s5", "s6", "s7", "s8", "s9"], bo3DeckIds: ["s10", "s3b", "s1"] },
        { id: "pioneer", name: "Pioneer", bo1DeckIds: [], bo1: { deckId: "p1" }, bo3: { deckId: "p2" } },
      ],
      decks,
    })!,
  );
}

describe("boards", () => {
  it("takes the first eight ids of a mode's list, skipping ids that name no deck", () => {
    const m = model();
    const std = m.formats[0];
    expect(deckIdsForMode(std, "bo1")).toEqual(["s1", "s2", "missing", "s3", "s4", "s5", "s6", "s7"]);
    expect(decksForMode(std, "bo1", m.decks).map((d) => d.id)).toEqual(["s1", "s2", "s3", "s4", "s5", "s6", "s7"]);
    expect(topDeckForMode(std, "bo3", m.decks)?.id).toBe("s10");
    expect(deckIdsForMode(std, "best-of-seven")).toEqual(["s10", "s3b", "s1"]);
  });

  it("fills an empty id list from the single-deck form and sets the single-deck form from the list", () => {
    const m = model();
    const pio = m.formats[1];
    expect(pio.bo1DeckIds).toEqual(["p1"]);
    expect(pio.bo3DeckIds).toEqual(["p2"]);
    expect(m.formats[0].bo1).toEqual({ deckId: "s1" });
    expect(decksForMode(pio, "bo1", m.decks).map((d) => d.id)).toEqual(["p1"]);
    expect(m.decksPerFormat).toBe(8);
  });

  it("cleans descriptions and drops producer notes and sources on normalising", () => {
    const p2 = model().decks.p2;
    expect(p2.description).toBe("Good deck.");
    expect(p2.listNote).toBeUndefined();
    expect(p2.sources).toEqual([]);
  });

  it("leaves the bundle it normalises untouched and gives the same result twice", () => {
    const raw = readValidMetaBundle({
      date: "2026-10-11",
      formats: [{ id: "standard", bo1: { deckId: "a" } }],
      decks: { a: deck("a", "standard", "bo1", { description: "Fine on Scryfall", listNote: "n", sources: [{ name: "x", url: "y" }] }) },
    })!;
    const before = structuredClone(raw);
    const once = normalizeMetaBundle(raw);
    expect(raw).toEqual(before);
    expect(normalizeMetaBundle(once)).toEqual(once);
    expect(once.decks.a).not.toHaveProperty("listNote");
  });

  it("lists a format's decks: bo1 board, bo3 board, then the rest, each once", () => {
    const m = model();
    expect(allDecksForFormat(m.formats[0], m.decks).map((d) => d.id)).toEqual([
      "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s10", "s3b", "s8", "s9", "off",
    ]);
  });

  it("orders inference candidates by the asked mode's board first", () => {
    const m = model();
    const std = m.formats[0];
    expect(inferenceCandidates(m.decks, { format: std, mode: "bo3", bothModes: false }).map((d) => d.id).slice(0, 3)).toEqual(["s10", "s3b", "s1"]);
    expect(inferenceCandidates(m.decks, { format: std, mode: "bo3" }).map((d) => d.id).slice(0, 5)).toEqual(["s10", "s3b", "s1", "s2", "s3"]);
    expect(inferenceCandidates(m.decks).length).toBe(Object.keys(m.decks).length);
    const all = inferenceCandidatesFromBundle(m, "bo1").map((d) => d.id);
    expect(all.slice(-2)).toEqual(["p1", "p2"]);
    expect(new Set(all).size).toBe(all.length);
    expect(inferenceCandidatesFromBundle(null)).toEqual([]);
  });

  it("falls back to every deck when no format's candidates remain", () => {
    const m = model();
    const orphan = { ...m, formats: [{ ...m.formats[0], id: "alchemy", bo1DeckIds: [], bo3DeckIds: [], bo1: { deckId: "" }, bo3: { deckId: "" } }] };
    expect(inferenceCandidatesFromBundle(orphan).length).toBe(Object.keys(m.decks).length);
  });
});

describe("description cleaning", () => {
  it.each([
    ["13.7% of tracked Standard decks (163 lists). Representative list from a recent event.", "13.7% of tracked Standard decks (163 lists)."],
    ["Fast   start list  on MTGGoldfish , built around hounds", "Fast start list, built around hounds."],
    ["Tempo shell on untapped.gg and on MAGIC.GG (ladder)", "Tempo shell and (ladder)."],
    ["Won on Goldfish day", "Won day."],
    ["Carried on MTGOld lists", "Carried on MTGOld lists."],
    ["Great deck!", "Great deck!"],
    ["representative", ""],
    ["", ""],
  ])("%j → %j", (input, output) => {
    expect(cleanDeckDescription(input)).toBe(output);
  });
});

describe("event formats", () => {
  it.each([
    ["Ladder", "standard"],
    ["Traditional_Ladder", "standard"],
    ["Play", "standard"],
    ["Traditional_Play", "standard"],
    ["Historic_Ladder", "historic"],
    ["Historic_Traditional_Ladder", "historic"],
    ["Brawl", "brawl"],
    ["Explorer_Ladder", "pioneer"],
    ["QuickDraft_FDN_20260101", "limited"],
    ["Sealed_FDN", "limited"],
    ["Timeless_Play", "timeless"],
    ["Alchemy_Ladder", "alchemy"],
    ["Playtest_Event", "unknown"],
    ["Midweek_Magic", "unknown"],
    [" unknown ", "unknown"],
    ["", "unknown"],
  ])("%j is %s", (id, format) => {
    expect(eventFormat(id)).toBe(format);
  });

  it("maps event formats to the tracked ones", () => {
    expect(metaFormatOr("", "pioneer")).toBe("pioneer");
    expect(metaFormatOr("Historic_Ladder", "pioneer")).toBeUndefined();
    expect(metaFormatOr("Traditional_Explorer_Ladder", "standard")).toBe("pioneer");
    expect(trackedFormatOf("Brawl")).toBeUndefined();
    expect(isUntrackedFormat("Brawl")).toBe(true);
    expect(isUntrackedFormat("Ladder")).toBe(false);
    expect(isUntrackedFormat("Whatever")).toBe(false);
    expect(formatLabel("pioneer")).toBe("Explorer");
    expect(formatLabel("constructor")).toBe("Unknown");
  });
});
