import { describe, expect, it } from "vitest";
import { metaCardIndex } from "../meta/cardIndex";
import { paletteBundle } from "../testing/paletteBundle";
import { moveSelection, occurrenceLine, paletteResults, searchCards, searchDecks, searchPages } from "./palette";

const labels: Record<string, string> = {
  "nav.decks": "Decks", "nav.stats": "My Stats", "nav.climb": "Climb", "nav.matchups": "Matchups", "nav.sets": "Sets",
  "nav.formats": "Format Hub", "nav.events": "Events", "nav.settings": "Settings", "glimmerfen.title": "Glimmerfen",
};
const label = (key: string) => labels[key] ?? key;

// "Sheoldred" sits in decks of both formats and both modes, at several ranks, main and side.
const bundle = paletteBundle({
  "pio-bo3-2": { name: "Rakdos Midrange", format: "pioneer", mode: "bo3", rank: 2, main: [[2, "Sheoldred, the Apocalypse"]] },
  "std-bo3-1": { name: "Esper Control", format: "standard", mode: "bo3", rank: 1, main: [[1, "Sheoldred, the Apocalypse"]] },
  "std-bo1-3": { name: "Golgari Midrange", format: "standard", mode: "bo1", rank: 3, main: [[4, "  Sheoldred, the Apocalypse  "]], side: [[1, "Sheoldred, the Apocalypse"]] },
  "std-bo1-x": { name: "<b>Mono Black</b> ‏مظلم", format: "standard", mode: "bo1", main: [[3, "Sheoldred, the Apocalypse"], [4, "Cut Down"], [2, "   "]] },
  "std-bo1-1": { name: "Boros Convoke", format: "standard", mode: "bo1", rank: 1, archetype: "Convoke", main: [[4, "Gleeful Demolition"], [4, "Sheoldred's Edict"]] },
  "pio-bo1-1": { name: "Izzet Phoenix", format: "pioneer", mode: "bo1", rank: 1, archetype: "Phoenix", main: [[4, "Arclight Phoenix"], [1, "Phoenix Chick"], [1, "Phoenix"]] },
});
const index = metaCardIndex(bundle);

describe("the card index", () => {
  it("lists a card's decks by format, then Bo1 before Bo3, then rank, main deck before sideboard", () => {
    const rows = index.get("sheoldred, the apocalypse")!.map((o) => [o.formatId, o.mode, o.rank, o.deckId, o.board, o.count]);
    expect(rows).toEqual([
      ["pioneer", "bo3", 2, "pio-bo3-2", "main", 2],
      // No rank in the feed: its place on the Bo1 board (the second) stands in.
      ["standard", "bo1", 2, "std-bo1-x", "main", 3],
      ["standard", "bo1", 3, "std-bo1-3", "main", 4],
      ["standard", "bo1", 3, "std-bo1-3", "side", 1],
      ["standard", "bo3", 1, "std-bo3-1", "main", 1],
    ]);
    expect(index.get("sheoldred, the apocalypse")![2]!.cardName).toBe("  Sheoldred, the Apocalypse  ".trim());
  });

  it("skips entries without a name and is built once per feed object", () => {
    expect(index.has("")).toBe(false);
    expect(metaCardIndex(bundle)).toBe(index);
    expect(metaCardIndex({ ...bundle })).not.toBe(index);
  });
});

describe("palette search", () => {
  it("puts the exact name first, then names that begin with the query, then names that contain it", () => {
    expect(searchCards(index, " PHOENIX ").map((c) => c.name)).toEqual(["Phoenix", "Phoenix Chick", "Arclight Phoenix"]);
    expect(searchCards(index, "she").map((c) => c.name)).toEqual(["Sheoldred's Edict", "Sheoldred, the Apocalypse"]);
  });

  it("answers at most five cards and five decks", () => {
    const many = paletteBundle(
      Object.fromEntries(
        Array.from({ length: 8 }, (_, i) => [`d${i}`, { name: `Deck ${i}`, format: "standard", mode: "bo1", rank: i + 1, main: [[1, `Card ${i}`] as [number, string]] }]),
      ),
    );
    expect(searchCards(metaCardIndex(many), "card").map((c) => c.name)).toEqual(["Card 0", "Card 1", "Card 2", "Card 3", "Card 4"]);
    expect(searchDecks(many, "deck")).toHaveLength(5);
  });

  it("ranks decks by how their name or archetype matches, then by name, format and mode", () => {
    expect(searchDecks(bundle, "midrange").map((d) => [d.deckName, d.formatId, d.rank])).toEqual([
      ["Golgari Midrange", "standard", 3],
      ["Rakdos Midrange", "pioneer", 2],
    ]);
    // The archetype "Convoke" equals the query, which beats "Boros Convoke" merely containing it.
    expect(searchDecks(bundle, "convoke")[0]).toMatchObject({ deckName: "Boros Convoke", formatName: "Standard", mode: "bo1", rank: 1 });
    expect(searchDecks(bundle, "phoenix").map((d) => d.deckId)).toEqual(["pio-bo1-1"]);
  });

  it("finds pages by their label", () => {
    expect(searchPages("sta", label).map((p) => p.id)).toEqual(["stats"]);
    expect(searchPages("e", label).map((p) => p.id)).toEqual(["daily", "sets", "meta", "settings", "glimmerfen"]);
  });

  it.each([
    ["nothing", ""],
    ["only blanks", "   \t "],
  ])("finds nothing for %s, although every deck begins with and every page contains the empty text", (_name, query) => {
    expect(paletteResults(index, bundle, query, label)).toEqual({ cards: [], decks: [], pages: [], rows: [] });
  });

  it.each([
    ["a very long query", "sheoldred".repeat(112)],
    ["regular-expression characters", ".*"],
    ["brackets", "(["],
    ["markup", "<b>"],
  ])("reads %s as plain text", (_name, query) => {
    expect(() => paletteResults(index, bundle, query, label)).not.toThrow();
    expect(paletteResults(index, bundle, ".*", label).rows).toEqual([]);
  });

  it("finds names with markup and right-to-left text as the text they are", () => {
    const [deck] = searchDecks(bundle, "<b>mono");
    expect(deck!.deckName).toBe("<b>Mono Black</b> ‏مظلم");
  });

  it("keeps six rows per card, then the decks, then the pages, and the selection within them", () => {
    const nine = paletteBundle(
      Object.fromEntries(
        Array.from({ length: 9 }, (_, i) => [`d${i}`, { name: `Deck ${i}`, format: "standard", mode: "bo1", rank: i + 1, main: [[1, "Cut Down"] as [number, string]] }]),
      ),
    );
    const results = paletteResults(metaCardIndex(nine), nine, "cut down", label);
    expect(results.cards[0]!.occurrences).toHaveLength(9);
    expect(results.rows.map((r) => (r.kind === "occurrence" ? r.occurrence.deckId : r.kind))).toEqual(["d0", "d1", "d2", "d3", "d4", "d5"]);
    const withPages = paletteResults(index, bundle, "s", label);
    const kinds = withPages.rows.map((r) => r.kind);
    expect(kinds.indexOf("deck")).toBeGreaterThan(kinds.lastIndexOf("occurrence"));
    expect(kinds.indexOf("page")).toBeGreaterThan(kinds.lastIndexOf("deck"));
    expect(moveSelection(2, 1, 3)).toBe(2);
    expect(moveSelection(0, -1, 3)).toBe(0);
    expect(moveSelection(0, 1, 0)).toBe(0);
  });

  it("writes an occurrence as format, mode, rank and deck, board and count", () => {
    expect(occurrenceLine(index.get("cut down")![0]!)).toBe("Standard · Bo1 · #2 <b>Mono Black</b> ‏مظلم · main · 4×");
  });
});
