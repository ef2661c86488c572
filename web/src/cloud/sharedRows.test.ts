import { describe, expect, it } from "vitest";
import type { TrackedMatch } from "../tracker/types";
import { deckRows, deckSignature, toSharedRow } from "./sharedRows";

const USER = "11111111-1111-4111-8111-111111111111";
const T = Date.UTC(2026, 9, 1, 12);
const META = [{ id: "meta-hash", name: "Izzet Prowess (v2)", archetype: "Izzet Prowess" }];

const match = (over: Partial<TrackedMatch> = {}): TrackedMatch => ({
  matchId: "m1",
  startedAt: T,
  endedAt: T + 60_000,
  eventId: "Traditional_Ladder",
  bestOf: 3,
  myTeamId: 1,
  opponentName: "Rival",
  games: [
    { winningTeamId: 1, onPlay: true },
    { winningTeamId: 2 },
  ],
  result: "win",
  deckName: "  My Red  ",
  deckHash: "aaaaaaaaaaaaaaaa",
  deckMain: [1, 2, 3],
  myRank: "Gold 2",
  seasonOrdinal: 90,
  ...over,
});

describe("toSharedRow", () => {
  it("says which archetypes met, how it went, the rank and who was on the play", () => {
    expect(toSharedRow(USER, match(), "hash", META, { slug: "standard-azorius-control", confidence: 0.71 })).toEqual({
      user_id: USER,
      client_hash: "hash",
      started_at: "2026-10-01T12:00:00.000Z",
      ended_at: "2026-10-01T12:01:00.000Z",
      format: "standard",
      best_of: 3,
      ranked: true,
      rank: "Gold 2",
      season_ordinal: 90,
      my_deck_hash: "aaaaaaaaaaaaaaaa",
      my_archetype: "standard-my-red",
      opp_archetype: "standard-azorius-control",
      opp_confidence: 0.71,
      result: "win",
      games: [
        { onPlay: true, won: true },
        { onPlay: null, won: false },
      ],
    });
  });

  it.each<[string, Partial<TrackedMatch>]>([
    ["an unknown result", { result: "unknown" }],
    ["a Historic match", { eventId: "Historic_Ladder" }],
    ["a draft", { eventId: "QuickDraft_FDN_20260101" }],
    ["no archetype name", { deckName: "" }],
  ])("none for %s", (_name, over) => {
    expect(toSharedRow(USER, match(over), "hash", META, null)).toBeNull();
  });

  it.each<[string, Partial<TrackedMatch>, string]>([
    ["the meta deck's archetype by deck hash", { deckHash: "meta-hash" }, "standard-izzet-prowess"],
    ["else the trimmed deck name", {}, "standard-my-red"],
  ])("the player's archetype is %s", (_name, over, slug) => {
    expect(toSharedRow(USER, match(over), "hash", META, null)?.my_archetype).toBe(slug);
  });

  it("an opponent read in another format's slugs is not sent as this match's", () => {
    const row = toSharedRow(USER, match(), "hash", META, { slug: "pioneer-azorius-control", confidence: 1 })!;
    expect(row).toMatchObject({ opp_archetype: null, opp_confidence: null });
  });

  it("an unranked Explorer match has no opponent read without one", () => {
    const row = toSharedRow(USER, match({ eventId: "Explorer_Play", bestOf: 1 }), "hash", META, null)!;
    expect(row).toMatchObject({ format: "pioneer", ranked: false, best_of: 1, opp_archetype: null, opp_confidence: null, my_archetype: "pioneer-my-red" });
  });
});

describe("deck rows", () => {
  const matches = [
    match({ matchId: "a", endedAt: T + 1, deckMain: [1, 2] }),
    match({ matchId: "b", endedAt: T + 5, deckMain: [1, 2, 3], deckSide: [9] }),
    match({ matchId: "c", eventId: "Historic_Play", deckHash: "hhhhhhhhhhhhhhhh", deckName: "Elves", endedAt: T + 3 }),
    match({ matchId: "d", eventId: "QuickDraft_FDN_20260101", deckHash: "dddddddddddddddd", deckName: "Draft" }),
    match({ matchId: "e", deckHash: "eeeeeeeeeeeeeeee", deckMain: [] }),
    match({ matchId: "f", deckHash: "ffffffffffffffff", deckName: "" }),
  ];

  it("one per deck hash from its newest match with a list, in the game's constructed formats, newest first", () => {
    expect(deckRows(USER, matches, META)).toEqual([
      { user_id: USER, deck_hash: "aaaaaaaaaaaaaaaa", name: "My Red", format: "standard", main: [1, 2, 3], side: [9], played_at: new Date(T + 5).toISOString() },
      { user_id: USER, deck_hash: "hhhhhhhhhhhhhhhh", name: "Elves", format: "historic", main: [1, 2, 3], side: [], played_at: new Date(T + 3).toISOString() },
    ]);
  });

  it("the signature changes when a deck gains a card, and not with the order of the rows", () => {
    const rows = deckRows(USER, matches, META);
    expect(deckSignature([...rows].reverse())).toBe(deckSignature(rows));
    const grown = deckRows(USER, [match({ matchId: "g", endedAt: T + 9, deckMain: [1, 2, 3, 4], deckSide: [9] }), ...matches], META);
    expect(deckSignature(grown)).not.toBe(deckSignature(rows));
  });
});
