import { describe, expect, it } from "vitest";
import type { ArchetypeSplit } from "../../archetypes";
import { card, deck, resolverOf } from "../../archetypes/fixtures.test-helpers";
import type { DeckEntry, MetaBundle } from "../../meta/bundleTypes";
import { aMatch } from "../../testing/matches";
import { boardShares, fieldRate, fieldRateLine, ppChange } from "./analytics";
import { arenaCardFacts } from "./cardFactsSource";
import { deckMetaFormat } from "../../meta/matchFormat";

function metaOf(decks: DeckEntry[], featured = "standard"): MetaBundle {
  const table: Record<string, DeckEntry> = Object.create(null);
  for (const d of decks) table[d.id] = d;
  const formats = ["standard", "pioneer"].map((id) => ({
    id,
    name: id,
    featured: id === featured,
    shortLabel: id,
    bo1DeckIds: decks.filter((d) => d.format === id).map((d) => d.id),
    bo3DeckIds: decks.filter((d) => d.format === id).map((d) => d.id),
    metaNotes: "",
  }));
  return { date: "2026-06-10", decksPerFormat: 8, formats, decks: table, tournaments: [], sources: [] };
}

const entry = (d: ReturnType<typeof deck>, metaShare: number): DeckEntry =>
  ({ ...d, mode: "bo3", description: "", matchups: [], sideboardGuide: [], sources: [], metaShare }) as unknown as DeckEntry;

const split = (archetype: string, wins: number, losses: number): ArchetypeSplit => {
  const acc = { wins: 0, games: 0, rate: null };
  return { archetype, deckId: "", wins, losses, rate: wins + losses > 0 ? wins / (wins + losses) : null, g1: acc, post: acc, play: acc, draw: acc, form: "", guessed: 0 };
};

const resolve = resolverOf({
  10: card("Azure Seer", "{1}{U}", "Creature — Human Wizard", ["U"]),
  11: card("Dawn Ward", "{1}{W}", "Instant", ["W"]),
  12: card("Tide Ledger", "{2}{U}", "Sorcery", ["U"]),
  20: card("Gravecaller", "{1}{B}", "Creature — Zombie", ["B"]),
  22: card("Bone Rite", "{B}{R}", "Sorcery", ["B", "R"]),
  1: card("Ember Pup", "{R}", "Creature — Elemental Dog", ["R"]),
  2: card("Ridge Raider", "{1}{R}", "Creature — Human Warrior", ["R"]),
  3: card("Shock", "{R}", "Instant", ["R"]),
  4: card("Play with Fire", "{R}", "Instant", ["R"]),
});
const decks = [
  entry(deck("std-az", "Azorius Control", ["W", "U"], ["Azure Seer", "Dawn Ward", "Tide Ledger"]), 20),
  entry(deck("std-rk", "Rakdos Midrange", ["B", "R"], ["Gravecaller", "Bone Rite"]), 10),
  entry(deck("pio-az", "Azorius Control", ["W", "U"], ["Azure Seer", "Dawn Ward", "Tide Ledger"], { format: "pioneer" }), 5),
  entry(deck("pio-rk", "Rakdos Sacrifice", ["B", "R"], ["Gravecaller", "Bone Rite"], { format: "pioneer" }), 30),
];
const meta = metaOf(decks);

describe("expected rate against the field", () => {
  const rows = [split("Azorius Control", 3, 1), split("Rakdos Sacrifice", 1, 3), split("Rakdos Midrange", 2, 0)];

  it("weighs each matchup by its share on the deck's own format's board and skips thin rows", () => {
    const pioneer = fieldRate(rows, boardShares(meta, "pioneer"));
    // (0.75 × 5 + 0.25 × 30) / 35; Rakdos Midrange has 2 decided matches and no Pioneer share.
    expect(pioneer?.rate).toBeCloseTo((0.75 * 5 + 0.25 * 30) / 35, 10);
    expect(pioneer?.matchups).toBe(2);
    const standard = fieldRate(rows, boardShares(meta, "standard"));
    expect(standard).toEqual({ rate: 0.75, matchups: 1 });
    expect(fieldRateLine(standard!)).toBe("75% expected if the board faces you in meta proportion · 1 matchup");
    expect(fieldRate(rows, boardShares(meta, undefined))).toBeNull();
    expect(fieldRate(rows, boardShares(null, "standard"))).toBeNull();
  });

  it("takes the deck's board from its newest match of a known format, the featured format only when no event names one", () => {
    const older = aMatch({ eventId: "Explorer_Ladder", endedAt: 1 });
    const unnamed = aMatch({ eventId: "FunEvent_2026", endedAt: 9 });
    expect(deckMetaFormat([unnamed, older, aMatch({ eventId: "Traditional_Ladder", endedAt: 5 })], meta)).toBe("standard");
    expect(deckMetaFormat([unnamed, older], meta)).toBe("pioneer");
    expect(deckMetaFormat([unnamed], meta)).toBe("standard");
    expect(deckMetaFormat([unnamed], metaOf(decks, "pioneer"))).toBe("pioneer");
    expect(deckMetaFormat([unnamed], null)).toBeUndefined();
    expect(deckMetaFormat([older, aMatch({ eventId: "Historic_Ladder", endedAt: 5 })], meta)).toBeUndefined();
  });

  it.each([
    [0.6, 0.5, "▲ 10 pp", true],
    [0.5, 0.5, "▲ 0 pp", true],
    [0.4, 0.55, "▼ 15 pp", false],
  ])("marks %d after %d as %s", (rate, previous, text, up) => expect(ppChange(rate, previous)).toEqual({ text, up }));
});

describe("opponents on My Stats rows", () => {
  // An event of no known format is read in the featured format, as Matchups and the Decks page read it.
  const view = (featured: string) => {
    const shown = metaOf(decks, featured);
    return () => ({ meta: shown, mode: "bo1" as const });
  };
  const rakdos = [20, 22, 20];
  const red = [1, 2, 3, 4, 1];

  it.each([
    ["a Standard match against Standard lists", "Traditional_Ladder", rakdos, "standard", "Rakdos Midrange"],
    ["a Pioneer match against Pioneer lists", "Explorer_Ladder", rakdos, "standard", "Rakdos Sacrifice"],
    ["an event of no known format in the featured format", "FunEvent", rakdos, "pioneer", "Rakdos Sacrifice"],
    ["a Historic match by colour and plan alone", "Historic_Ladder", red, "standard", "Mono-Red Aggro"],
    ["a Historic match never against a meta list", "Historic_Ladder", [10, 11, 12, 10], "standard", null],
  ])("names %s", (_, eventId, seen, featured, archetype) => {
    const facts = arenaCardFacts(view(featured), resolve);
    expect(facts.opponentName(aMatch({ eventId, opponentSeen: seen }))?.archetype ?? null).toBe(archetype);
  });

  it("names no Standard opponent without any meta, and Historic ones by the fallback still", () => {
    const facts = arenaCardFacts(() => ({ meta: null, mode: "bo1" }), resolve);
    expect(facts.opponentName(aMatch({ eventId: "Traditional_Ladder", opponentSeen: red }))).toBeNull();
    expect(facts.opponentName(aMatch({ eventId: "Historic_Ladder", opponentSeen: red }))?.archetype).toBe("Mono-Red Aggro");
  });
});
