import { beforeEach, describe, expect, it } from "vitest";
import { mainArchetype, opponentArchetype, ownArchetypeName, type SlugContext } from "../../archetypes/matchSlugs";
import { recordCandidates, recordResolver } from "../../archetypes/fixtures.test-helpers";
import { aMatch } from "../../testing/matches";
import { MATCHUP_NOTES_KEY, readMatchupTags } from "../../tracker/localTables";
import type { TrackedMatch } from "../../tracker/types";
import { metaFormatOr } from "../../meta/eventFormat";
import {
  combinedRows,
  communityLines,
  communityText,
  findRowForArchetype,
  matchupsCounts,
  personalRows,
  readRollupRows,
  rowMatchesTag,
  verdictText,
  wilson,
  type CommunityLine,
  type PersonalRow,
} from "./matchupsModel";

function storage() {
  const data = new Map<string, string>();
  (globalThis as { localStorage?: unknown }).localStorage = {
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

beforeEach(storage);

const row = (a: string, b: string, games: unknown, aWins: unknown, extra: Record<string, unknown> = {}) => ({
  format: "standard",
  best_of: 1,
  a_archetype: a,
  b_archetype: b,
  games,
  a_wins: aWins,
  a_on_play_games: 0,
  a_on_play_wins: 0,
  contributors: 3,
  ...extra,
});

describe("Wilson intervals", () => {
  it.each([
    [7, 10, 39.7, 89.2],
    [8, 12, 39.1, 86.2],
    [20, 40, 35.2, 64.8],
  ])("%d wins in %d games lie in about %d %%–%d %%", (wins, games, low, high) => {
    const i = wilson(wins, games);
    expect(i.low).toBeCloseTo(low, 1);
    expect(i.high).toBeCloseTo(high, 1);
  });

  it.each([
    [0, 0],
    [3, -2],
    [0, Number.NaN],
  ])("answers 0-0 for %d of %d", (w, g) => {
    expect(wilson(w, g)).toEqual({ low: 0, high: 0 });
  });

  it("stays within 0-100 at the extremes", () => {
    expect(wilson(0, 50).low).toBe(0);
    expect(wilson(50, 50).high).toBeLessThanOrEqual(100);
  });
});

describe("roll-up rows", () => {
  it.each([
    ["counts as texts", row("standard-a", "standard-b", "40", "22"), 1],
    ["negative games", row("standard-a", "standard-b", -4, 1), 0],
    ["fractional wins", row("standard-a", "standard-b", 40, 2.5), 0],
    ["more wins than games", row("standard-a", "standard-b", 30, 31), 0],
    ["a slug off the pattern", row("Standard A", "standard-b", 30, 3), 0],
    ["an empty slug", row("", "standard-b", 30, 3), 0],
    ["a text that is no number", row("standard-a", "standard-b", "forty", 3), 0],
    ["not an object", "standard-a", 0],
  ])("%s", (_, raw, kept) => {
    expect(readRollupRows([raw])).toHaveLength(kept);
  });

  it("reads anything but a list as no rows", () => {
    expect(readRollupRows({ rows: [] })).toEqual([]);
    expect(readRollupRows(null)).toEqual([]);
  });

  it.each([
    [29, 0, 1],
    [30, 1, 0],
  ])("withholds a line of %d games below 30 (shown %d, suppressed %d)", (games, shown, suppressed) => {
    const lines = communityLines(readRollupRows([row("standard-izzet", "standard-dimir", games, 10)]), "standard-izzet");
    expect([lines.shown.length, lines.suppressed]).toEqual([shown, suppressed]);
  });

  it("merges a pair held in both orientations before the 30-game test", () => {
    const rows = readRollupRows([row("standard-izzet", "standard-dimir", 20, 12), row("standard-dimir", "standard-izzet", 15, 5)]);
    const { shown, suppressed } = communityLines(rows, "standard-izzet");
    expect(suppressed).toBe(0);
    expect(shown).toHaveLength(1);
    expect(shown[0]).toMatchObject({ opponent: "standard-dimir", opponentLabel: "Dimir", games: 35, wins: 22 });
    expect(communityLines(rows, "standard-dimir").shown[0]).toMatchObject({ games: 35, wins: 13 });
  });

  it("reads 100,000 rows of every kind without a NaN", () => {
    const kinds = [row("standard-a", "standard-b", 50, 20), row("standard-b", "standard-a", "60", "0"), row("standard-a", "standard-c", 0, 0), row("standard-a", "standard-d", 30, 40), row("standard-a", "x y", 30, 3)];
    const raw = Array.from({ length: 100_000 }, (_, i) => kinds[i % kinds.length]);
    const { shown } = communityLines(readRollupRows(raw), "standard-a");
    expect(shown.map((l) => l.opponent)).toEqual(["standard-b"]);
    for (const l of shown) for (const v of [l.winrate, l.low, l.high, l.games, l.wins]) expect(Number.isFinite(v)).toBe(true);
    expect(communityText(shown[0])).toMatch(/^\d+% \(±\d+\) · 2200000 games$/);
  });
});

describe("combined rows and verdicts", () => {
  const you = (slug: string, wins: number, losses: number): PersonalRow => ({ slug, label: slug, wins, losses, games: wins + losses, guessed: 0, winrate: wins + losses > 0 ? (wins / (wins + losses)) * 100 : null });
  const field = (opponent: string, wins: number, games: number): CommunityLine => ({
    subject: "standard-izzet",
    subjectLabel: "Izzet",
    opponent,
    opponentLabel: opponent,
    games,
    wins,
    winrate: (wins / games) * 100,
    ...wilson(wins, games),
    contributors: 4,
  });

  it("puts rows with a delta first, the biggest gap first, and leaves a thin sample without one", () => {
    const rows = combinedRows(
      [you("a", 8, 4), you("thin", 9, 0), you("b", 5, 5), you("solo", 1, 1)],
      [field("a", 20, 40), field("thin", 10, 40), field("b", 30, 40), field("crowd", 50, 100)],
    );
    expect(rows.map((r) => [r.slug, r.delta === null ? null : Math.round(r.delta * 10) / 10, r.yourSampleThin])).toEqual([
      ["b", -25, false],
      ["a", 16.7, false],
      ["thin", null, true],
      ["solo", null, true],
      ["crowd", null, true],
    ]);
  });

  it.each([
    ["ahead, inside the samples", you("a", 8, 4), field("a", 20, 40), "You're ahead of the field, but not by more than the samples explain."],
    ["behind, inside the samples", you("a", 4, 8), field("a", 20, 40), "You're behind the field, though the samples still overlap."],
    ["in line", you("a", 10, 10), field("a", 200, 420), "You're in line with the field here."],
    ["ahead beyond the samples", you("a", 45, 5), field("a", 200, 400), "You beat this matchup 40 points harder than the field does."],
    ["behind beyond the samples", you("a", 5, 45), field("a", 200, 400), "You lose this 40 points more than the field does — worth practising."],
  ])("%s", (_, mine, line, text) => {
    expect(verdictText(combinedRows([mine], [line])[0])).toBe(text);
  });

  it("has no verdict without a delta", () => {
    expect(verdictText(combinedRows([you("a", 6, 3)], [field("a", 20, 40)])[0])).toBeNull();
  });
});

describe("opponent and own archetypes", () => {
  const formatOf = (m: TrackedMatch) => metaFormatOr(m.eventId, "standard");
  const context = (tags = new Map<string, string>()): SlugContext => ({ formatOf, tags, resolve: () => null, candidates: [] });

  it.each([
    ["Mono-Red Aggro", "Ladder", "standard-mono-red-aggro"],
    ["Lotus Field Combo!", "Explorer_Ladder", "pioneer-lotus-field-combo"],
    ["Mono-Red Aggro", "Historic_Ladder", undefined],
    ["   ", "Ladder", undefined],
  ])("a note's tag %j in %s names the slug %s, whatever cards were seen", (tag, eventId, slug) => {
    localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify({ "rival#1": { tag }, other: { tag: "Dimir" } }));
    const m = aMatch({ eventId, opponentName: "  Rival#1 ", opponentSeen: [1, 2, 3] });
    expect(opponentArchetype(m, context(readMatchupTags()))?.slug).toBe(slug);
  });

  it.each([
    ["a list", "[1,2]"],
    ["a text", "\"x\""],
    ["broken", "{"],
    ["notes of odd shapes", "{\"a\": 1, \"b\": {\"tag\": 5}, \"c\": null}"],
  ])("reads notes that are %s as no tags", (_, text) => {
    localStorage.setItem(MATCHUP_NOTES_KEY, text);
    expect(readMatchupTags().size).toBe(0);
  });

  it("keeps an opponent called __proto__ and a tag with markup as text", () => {
    localStorage.setItem(MATCHUP_NOTES_KEY, "{\"__proto__\": {\"tag\": \"<b>Dimir</b>\"}}");
    const tags = readMatchupTags();
    expect([...tags]).toEqual([["__proto__", "<b>Dimir</b>"]]);
    expect(opponentArchetype(aMatch({ opponentName: "__PROTO__" }), context(tags))?.slug).toBe("standard-b-dimir-b");
    expect(({} as Record<string, unknown>).tag).toBeUndefined();
  });

  it("names each opponent among the decks of the match's own format only", () => {
    const ctx: SlugContext = { formatOf, tags: new Map(), resolve: recordResolver, candidates: recordCandidates };
    const seen = { opponentSeen: [10, 11, 12], result: "win" };
    expect(opponentArchetype(aMatch({ eventId: "Ladder", ...seen }), ctx)?.slug).toBe("standard-azorius-control");
    // Standard's Azorius list is no Pioneer deck: a Pioneer match showing its cards stays unnamed.
    expect(opponentArchetype(aMatch({ eventId: "Explorer_Ladder", ...seen }), ctx)).toBeUndefined();
    expect(opponentArchetype(aMatch({ eventId: "Explorer_Ladder", opponentSeen: [20, 22], result: "win" }), ctx)?.slug).toBe("pioneer-rakdos-sacrifice");
  });

  it("names the own archetype by the meta deck of the deck hash, else the deck name", () => {
    const candidates = [{ id: "feedface", name: "Izzet Phoenix", archetype: "Izzet Prowess" }];
    expect(ownArchetypeName(aMatch({ deckHash: "feedface", deckName: "My list" }), candidates)).toBe("Izzet Prowess");
    expect(ownArchetypeName(aMatch({ deckHash: "other", deckName: " My list " }), candidates)).toBe("My list");
    expect(ownArchetypeName(aMatch({ deckName: "  " }), candidates)).toBeUndefined();
  });

  it.each([
    ["60 % on one deck", 6, 4, "standard-azorius-control"],
    ["55 % / 45 %", 11, 9, undefined],
  ])("finds a main archetype with %s: %s", (_, a, b, main) => {
    const matches = [...Array(a).fill("Azorius Control"), ...Array(b).fill("Mono Red")].map((deckName) => aMatch({ deckName }));
    expect(mainArchetype(matches, { formatOf, candidates: [] })).toBe(main);
  });
});

describe("counts and rows of the page", () => {
  it("counts a Historic match in the uncovered note and nowhere else", () => {
    localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify({ tagged: { tag: "Dimir Control" } }));
    const ctx: SlugContext = { formatOf: (m) => metaFormatOr(m.eventId, "standard"), tags: readMatchupTags(), resolve: () => null, candidates: [] };
    const matches = [
      aMatch({ eventId: "Historic_Ladder", opponentName: "tagged" }),
      aMatch({ eventId: "Ladder", opponentName: "tagged" }),
      aMatch({ eventId: "Ladder", opponentName: "nobody" }),
    ];
    const personal = personalRows(matches, ctx);
    expect(personal.map((r) => [r.slug, r.games])).toEqual([["standard-dimir-control", 1]]);
    expect(matchupsCounts(matches, personal)).toEqual({ identified: 1, guessed: 0, total: 3, uncovered: 1, unknown: 1 });
  });

  it("counts draws and unknown results as games but not in the record", () => {
    localStorage.setItem(MATCHUP_NOTES_KEY, JSON.stringify({ t: { tag: "Dimir" } }));
    const ctx: SlugContext = { formatOf: () => "standard", tags: readMatchupTags(), resolve: () => null, candidates: [] };
    const rows = personalRows(["win", "draw", "unknown", "loss", "win"].map((result) => aMatch({ opponentName: "t", result })), ctx);
    expect(rows[0]).toMatchObject({ wins: 2, losses: 1, games: 5 });
    expect(rows[0].winrate).toBeCloseTo(66.67, 1);
  });

  it.each([
    ["Azorius Control", "standard-azorius-control"],
    ["azorius control", "standard-azorius-control"],
    ["Azorius-Control!", "standard-azorius-control"],
    ["Dimir", undefined],
  ])("finds the row of %j", (name, slug) => {
    const rows = [{ slug: "standard-azorius-control", label: "Azorius Control" }, { slug: "standard-mono-red", label: "Mono Red" }];
    expect(findRowForArchetype(rows, "standard", name)?.slug).toBe(slug);
  });

  it.each([
    ["Mono-Red Aggro", true],
    ["standard-mono-red-aggro", true],
    ["mono red aggro", true],
    ["MonoRedAggro", true],
    ["Mono Red", false],
    ["", false],
  ])("takes the tag %j for the Mono-Red Aggro row: %s", (tag, hit) => {
    expect(rowMatchesTag({ slug: "standard-mono-red-aggro", label: "Mono Red Aggro" }, tag)).toBe(hit);
  });
});
