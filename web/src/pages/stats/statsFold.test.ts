import { describe, expect, it } from "vitest";
import { aMatch, generatedHistory } from "../../testing/matches";
import { deckKey } from "../../tracker/records";
import type { TrackedMatch } from "../../tracker/types";
import { deckSummaries } from "./deckSummaries";
import { prepareStatsFolds, statsModelOf } from "./statsFold";
import { statsModel, type StatsModelInput } from "./statsModel";

const newest = Date.UTC(2026, 11, 1, 12);
const now = newest + 3_600_000;

// A history with what the folds must tell apart: draws, games nobody won, a match without a local team,
// an empty queue and deck name, equal end times, and Bo3 matches of several games.
function history(n: number, end = newest): TrackedMatch[] {
  const list = generatedHistory(n, end);
  return list.map((m, i) => {
    if (i % 97 === 5) return { ...m, myTeamId: 0 };
    if (i % 89 === 7) return { ...m, eventId: "", deckName: "" };
    if (i % 83 === 3) return { ...m, games: [{ onPlay: true, mulligans: 2 }], myRank: "" };
    if (i % 71 === 1 && i > 0) return { ...m, endedAt: list[i - 1].endedAt };
    return m;
  });
}

const base = history(4000);
const runs = new Map([
  ["deck-3", newest - 20 * 86_400_000],
  ["deck-never", newest - 86_400_000],
]);
const filters: [string, Partial<StatsModelInput>][] = [
  ["the default (this season)", {}],
  ["all time", { timeFilter: "all" }],
  ["all time, one queue", { timeFilter: "all", queueFilter: "Traditional_Ladder" }],
  ["an older season", { timeFilter: "2026-10" }],
  ["a season with no match", { timeFilter: "2020-01" }],
  ["the last 24 hours", { timeFilter: "today" }],
  ["a queue the time filter does not hold", { timeFilter: "2026-10", queueFilter: "Nope" }],
];

const input = (matches: readonly TrackedMatch[], fields: Partial<StatsModelInput>, withRuns: boolean): StatsModelInput => ({
  matches,
  runs: withRuns ? runs : new Map(),
  timeFilter: null,
  queueFilter: null,
  now,
  ...fields,
});

describe("the folded page model", () => {
  it.each(filters.flatMap(([name, f]) => [[`${name}`, f, false], [`${name}, with fresh runs`, f, true]] as const))(
    "answers as the reference: %s",
    (_name, fields, withRuns) => {
      const list = base.slice();
      expect(statsModelOf(input(list, fields, withRuns))).toEqual(statsModel(input(list, fields, withRuns)));
      // Asked again, from what was folded.
      expect(statsModelOf(input(list, fields, withRuns))).toEqual(statsModel(input(list, fields, withRuns)));
    },
  );

  it("takes newer matches at the head of the same list, and a list that lost one or is out of order, as the reference does", () => {
    let list: TrackedMatch[] = [];
    const ask = (fields: Partial<StatsModelInput>) => {
      expect(statsModelOf(input(list, fields, true))).toEqual(statsModel(input(list, fields, true)));
      expect(statsModelOf(input(list, fields, false))).toEqual(statsModel(input(list, fields, false)));
    };
    ask({});
    list = base.slice(100);
    ask({ timeFilter: "all" });
    ask({});
    for (let i = 99; i >= 0; i -= 10) {
      // One or more new matches, as the history tells them: each a new list of the same records.
      list = [...base.slice(i - 9 < 0 ? 0 : i - 9, i + 1), ...list];
      ask({ timeFilter: "all" });
      ask({});
      ask({ timeFilter: "today" });
    }
    const lost = [...list.slice(0, 10), ...list.slice(11)];
    expect(statsModelOf(input(lost, { timeFilter: "all" }, true))).toEqual(statsModel(input(lost, { timeFilter: "all" }, true)));
    // A restored match that ended after newer ones started: the list is not in end order.
    const odd = [list[0], aMatch({ matchId: "late", endedAt: newest + 60_000, deckId: "deck-3" }), ...list.slice(1)];
    for (const f of filters) expect(statsModelOf(input(odd, f[1], true))).toEqual(statsModel(input(odd, f[1], true)));
  });

  it("answers as the reference for a list newest first by start whose matches overlap, so that ends are out of order, also as it grows", () => {
    const overlapping = base
      .map((m, i) => ({ ...m, startedAt: m.endedAt - 1_800_000 - ((i * 7919) % 2_400_000) }))
      .sort((a, b) => b.startedAt - a.startedAt);
    let list = overlapping.slice(40);
    for (const [, f] of filters) expect(statsModelOf(input(list, f, true))).toEqual(statsModel(input(list, f, true)));
    for (let i = 39; i >= 0; i -= 8) {
      list = [...overlapping.slice(Math.max(0, i - 7), i + 1), ...list];
      for (const [, f] of filters.slice(0, 3)) expect(statsModelOf(input(list, f, false))).toEqual(statsModel(input(list, f, false)));
    }
  });

  it("keeps the answer of a filter while nothing was folded into it, and folds the likely next filter a slice at a time", () => {
    const list = history(3000);
    const first = statsModelOf(input(list, {}, true));
    const later = statsModelOf(input(list, { now: now + 60_000 }, true));
    expect(later.shown).toBe(first.shown);
    expect(later.decks).toBe(first.decks);
    expect(later.story).toBe(first.story);
    let slices = 0;
    while (prepareStatsFolds(list, runs, 500)) slices += 1;
    expect(slices).toBeGreaterThanOrEqual(2 * Math.floor(3000 / 500) - 1);
    expect(statsModelOf(input(list, { timeFilter: "all" }, true))).toEqual(statsModel(input(list, { timeFilter: "all" }, true)));
  });

  it("holds each deck's summary over the whole history as the summary of the deck's own matches", () => {
    const list = history(3000);
    const { exportDecks } = statsModelOf(input(list, {}, true));
    const keys = [...new Set(list.map(deckKey))];
    expect(exportDecks.map((d) => d.key).sort()).toEqual(keys.sort());
    for (const key of keys) expect(exportDecks.find((d) => d.key === key)).toEqual(deckSummaries(list.filter((m) => deckKey(m) === key), runs)[0]);
  });
});
