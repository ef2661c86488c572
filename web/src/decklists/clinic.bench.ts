// The closest ranked list of a 75-card list against a board of 64 decks (goal: under 5 ms).
import { bench, describe } from "vitest";
import type { DeckEntry, FormatEntry, MetaBundle } from "../meta/bundleTypes";
import { clinicResult, closestRankedList, type ClinicEntry } from "./clinic";

const POOL = 400;
const cardName = (i: number) => `Pool Card ${i % POOL}`;

function rankedDeck(d: number): DeckEntry {
  // 15 playsets (and a few singles) drawn from a shared pool, so decks overlap like a real board.
  const main = Array.from({ length: 20 }, (_, i) => ({ count: i < 12 ? 4 : i < 16 ? 2 : 1, name: cardName(d * 7 + i * 13) }));
  const side = Array.from({ length: 8 }, (_, i) => ({ count: 2, name: cardName(d * 11 + i * 17) }));
  return { id: `deck-${d}`, name: `Deck ${d}`, format: d < 32 ? "standard" : "pioneer", mode: "bo1", colors: [], archetype: `Archetype ${d}`, description: "", mainboard: main, sideboard: side, matchups: [], sideboardGuide: [], sources: [] };
}

const decks = Array.from({ length: 64 }, (_, d) => rankedDeck(d));
// Two formats of 32 board decks each (the board reader keeps 8 per mode, so every deck is listed in
// its own format entry here).
const formats: FormatEntry[] = Array.from({ length: 8 }, (_, f) => ({
  id: f < 4 ? "standard" : "pioneer",
  name: `F${f}`,
  featured: f === 0,
  shortLabel: `F${f}`,
  bo1DeckIds: decks.slice(f * 8, f * 8 + 8).map((d) => d.id),
  bo3DeckIds: [],
  metaNotes: "",
}));
const meta: MetaBundle = { date: "2026-06-10", decksPerFormat: 8, formats, decks: Object.fromEntries(decks.map((d) => [d.id, d])), tournaments: [], sources: [] };

// 60 main cards in 15 playsets and a 15-card sideboard.
const main: ClinicEntry[] = Array.from({ length: 15 }, (_, i) => ({ name: cardName(5 + i * 13), count: 4, land: false }));
const side: ClinicEntry[] = Array.from({ length: 5 }, (_, i) => ({ name: cardName(3 + i * 17), count: 3, land: false }));
// The same board in fresh deck objects, so nothing counted for an earlier search is reused.
const freshMeta = (): MetaBundle => ({ ...meta, decks: Object.fromEntries(decks.map((d) => [d.id, { ...d }])) });

describe("deck clinic", () => {
  bench("closest ranked list, 75 cards against 64 decks (goal: under 5 ms)", () => {
    closestRankedList(main, meta, "bo1", "standard", "Deck 3");
  });
  bench("closest ranked list on a board seen for the first time", () => {
    closestRankedList(main, freshMeta(), "bo1", "standard", "Deck 3");
  });
  bench("whole clinic result for the same list", () => {
    clinicResult("Deck 3", main, side, meta, "bo1", "standard");
  });
});
