import { afterAll, describe, expect, it } from "vitest";
import { aMatch } from "../../testing/matches";
import type { TrackedMatch } from "../../tracker/types";
import { deckScopeOptions, deckWindowFacts, scopeMatches } from "./deckCardData";

const HOUR = 3_600_000;
const now = new Date(2026, 5, 17, 21, 0).getTime();
const zoneBefore = process.env.TZ;
afterAll(() => {
  process.env.TZ = zoneBefore;
});

const deck = (endedAt: number, fields: Partial<TrackedMatch> = {}) => aMatch({ endedAt, deckId: "iz", deckName: "Izzet", ...fields });

describe("the deck card's windows", () => {
  it("has no session when the newest match of any deck ended more than 3 h ago", () => {
    // Last week's block: every gap within it under 3 h, but nothing since.
    const lastWeek = [deck(now - 7 * 24 * HOUR), deck(now - 7 * 24 * HOUR + HOUR)];
    expect(scopeMatches("session", lastWeek, lastWeek, undefined, now)).toEqual([]);
    const option = deckScopeOptions(lastWeek, lastWeek, undefined, now).find((o) => o.id === "session");
    expect(option).toMatchObject({ label: "This session", detail: "Today’s play block", disabled: true });
  });

  it("takes the deck's matches of the player's current block, other decks' matches keeping it going", () => {
    const other = aMatch({ endedAt: now - HOUR, deckId: "rd", deckName: "Mono Red" });
    const mine = [deck(now - 3.5 * HOUR), deck(now - 9 * HOUR)];
    const all = [other, ...mine];
    expect(scopeMatches("session", mine, all, undefined, now).map((m) => m.endedAt)).toEqual([now - 3.5 * HOUR]);
    // The same block seen from more than 3 h after its end is over.
    expect(scopeMatches("session", mine, all, undefined, now + 3 * HOUR)).toEqual([]);
  });

  it("offers the fresh run only with one, and disables windows without a match", () => {
    const list = [deck(now - 30 * 24 * HOUR)];
    const ids = (run?: number) => deckScopeOptions(list, list, run, now).map((o) => [o.id, o.disabled]);
    expect(ids()).toEqual([["all", false], ["season", true], ["session", true], ["day", true], ["week", true]]);
    expect(ids(now - HOUR)).toContainEqual(["run", true]);
  });

  describe.each(["Europe/Berlin", "America/Los_Angeles"])("in %s", (zone) => {
    it("counts today from the local midnight and the season by the local month", () => {
      process.env.TZ = zone;
      const at = new Date(2026, 5, 1, 0, 30).getTime();
      const list = [deck(at + 10 * 60_000), deck(at - 60 * 60_000)];
      expect(scopeMatches("day", list, list, undefined, at + 20 * 60_000)).toHaveLength(1);
      expect(scopeMatches("season", list, list, undefined, at + 20 * 60_000)).toHaveLength(1);
      expect(scopeMatches("week", list, list, undefined, at + 20 * 60_000)).toHaveLength(2);
    });
  });
});

describe("a window's facts", () => {
  it.each([
    ["no matches", [], { matches: 0, rate: null, rankNow: null, peak: null, bestOf: null, streak: null }],
    ["one unparsed rank", [deck(1, { myRank: "Iron 2" })], { matches: 1, rankNow: null, peak: null }],
    [
      "a climb and a streak",
      [deck(3, { myRank: "Gold 2", result: "loss" }), deck(1, { myRank: "Gold 3", result: "loss" }), deck(2, { myRank: "Gold 1", result: "loss", bestOf: 3 })],
      { matches: 3, wins: 0, losses: 3, rate: 0, rankNow: "Gold 2", peak: "Gold 1", bestOf: 1, streak: "loss streak ×3" },
    ],
    ["a streak of one", [deck(1)], { streak: null, bestOf: 1 }],
  ])("with %s", (_, matches, facts) => {
    expect(deckWindowFacts(matches as TrackedMatch[])).toMatchObject(facts);
  });
});
