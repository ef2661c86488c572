import { describe, expect, it, vi } from "vitest";
import { recordCandidates, recordResolver } from "../../archetypes/fixtures.test-helpers";
import type { MetaBundle } from "../../meta/bundleTypes";
import { aMatch } from "../../testing/matches";
import type { TrackedMatch } from "../../tracker/types";
import { createTrackedRecordSource } from "./recordSource";

const resolve = recordResolver;
const candidates = recordCandidates;
const AZ = [10, 11, 12];
const RK = [20, 22];
const featuredStandard = { formats: [{ id: "standard", featured: true }], decks: {} } as unknown as MetaBundle;

function match(endedAt: number, result: string, seen: number[], eventId: string): TrackedMatch {
  return aMatch({ endedAt, result, myTeamId: 1, opponentSeen: seen, eventId });
}

function source(warm = vi.fn(async (_ids: number[]) => {}), changed = vi.fn()) {
  return { ask: createTrackedRecordSource({ resolve, candidatesOf: () => candidates, warm, changed }), warm, changed };
}

describe("records of the local history on the meta boards", () => {
  const history = [
    match(1, "win", AZ, "Traditional_Standard_Ladder"),
    match(2, "loss", AZ, "Standard_Ladder"),
    match(3, "win", AZ, "Explorer_Ladder"),
    match(4, "win", AZ, "Some_Event"),
    match(5, "draw", AZ, "Standard_Ladder"),
    match(6, "win", RK, "Explorer_Ladder"),
    match(7, "loss", RK, "Historic_Ladder"),
  ];

  it.each([
    ["standard", "Azorius Control", { wins: 1, losses: 1, games: 3, guessed: 0 }],
    ["standard", "azorius control ", { wins: 1, losses: 1, games: 3, guessed: 0 }],
    // The Explorer match is read against Pioneer's lists only, where no Azorius list exists.
    ["pioneer", "Azorius Control", null],
    ["pioneer", "Rakdos Sacrifice", { wins: 1, losses: 0, games: 1, guessed: 0 }],
    ["standard", "Rakdos Sacrifice", null],
    ["standard", "Rakdos Midrange", null],
    ["historic", "Rakdos Sacrifice", null],
  ])("on the %s board, %s has %j", (formatId, archetype, record) => {
    const { ask } = source();
    expect(ask({ meta: null, mode: "bo1", trackerMatches: history }, { formatId, mode: "bo1", archetype })).toEqual(record);
  });

  it("counts a match of an event of no known format on the featured board alone", () => {
    const { ask } = source();
    const state = { meta: featuredStandard, mode: "bo1" as const, trackerMatches: history };
    expect(ask(state, { formatId: "standard", mode: "bo1", archetype: "Azorius Control" })).toEqual({ wins: 2, losses: 1, games: 4, guessed: 0 });
    expect(ask(state, { formatId: "pioneer", mode: "bo1", archetype: "Rakdos Sacrifice" })).toEqual({ wins: 1, losses: 0, games: 1, guessed: 0 });
  });

  it("answers none without matches, and warms each new history's cards once, then tells the pages", async () => {
    const { ask, warm, changed } = source();
    expect(ask({ meta: null, mode: "bo1", trackerMatches: [] }, { formatId: "standard", mode: "bo1", archetype: "Azorius Control" })).toBeNull();
    expect(warm).not.toHaveBeenCalled();
    const state = { meta: null, mode: "bo1" as const, trackerMatches: history };
    ask(state, { formatId: "standard", mode: "bo1", archetype: "Azorius Control" });
    ask(state, { formatId: "pioneer", mode: "bo3", archetype: "Rakdos Sacrifice" });
    expect(warm).toHaveBeenCalledTimes(1);
    expect(new Set(warm.mock.calls[0][0])).toEqual(new Set([...AZ, ...RK]));
    await vi.waitFor(() => expect(changed).toHaveBeenCalledTimes(1));
    ask({ meta: null, mode: "bo1", trackerMatches: [...history, match(8, "win", AZ, "Standard_Ladder")] }, { formatId: "standard", mode: "bo1", archetype: "x" });
    expect(warm).toHaveBeenCalledTimes(2);
  });

  it("keeps answering when warming the cards fails", async () => {
    const { ask, changed } = source(vi.fn(async (_ids: number[]) => Promise.reject(new Error("offline"))));
    expect(ask({ meta: null, mode: "bo1", trackerMatches: history }, { formatId: "standard", mode: "bo1", archetype: "Azorius Control" })).toEqual({ wins: 1, losses: 1, games: 3, guessed: 0 });
    await vi.waitFor(() => expect(changed).toHaveBeenCalledTimes(1));
  });

  it("counts an opponent the user tagged under the tag, as the Matchups page does", () => {
    const tags = () => new Map([["rival", "Rakdos Sacrifice"]]);
    const ask = createTrackedRecordSource({ resolve, candidatesOf: () => candidates, warm: async () => {}, changed: () => {}, tags });
    const tagged = [{ ...match(9, "loss", AZ, "Standard_Ladder"), opponentName: " Rival " }, match(10, "win", AZ, "Standard_Ladder")];
    expect(ask({ meta: null, mode: "bo1", trackerMatches: tagged }, { formatId: "standard", mode: "bo1", archetype: "Rakdos Sacrifice" })).toEqual({ wins: 0, losses: 1, games: 1, guessed: 0 });
    expect(ask({ meta: null, mode: "bo1", trackerMatches: tagged }, { formatId: "standard", mode: "bo1", archetype: "Azorius Control" })).toEqual({ wins: 1, losses: 0, games: 1, guessed: 0 });
  });
});
