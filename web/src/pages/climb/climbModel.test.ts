import { afterAll, describe, expect, it } from "vitest";
import { aMatch } from "../../testing/matches";
import type { TrackedMatch } from "../../tracker/types";
import {
  climbModel,
  climbPace,
  deckClimbRows,
  deckColour,
  rankGain,
  rankTimeline,
  recapSeason,
  seasonSummaries,
  stretchesOf,
} from "./climbModel";

const HOUR = 3_600_000;
const start = Date.UTC(2026, 5, 10, 12);

// Matches in play order, one hour apart: [deck, rank, result] each.
function played(rows: [string, string | undefined, string][], from = start, fields: Partial<TrackedMatch> = {}): TrackedMatch[] {
  return rows.map(([deck, rank, result], i) =>
    aMatch({ endedAt: from + i * HOUR, deckId: deck, deckName: deck, myRank: rank, result, ...fields }),
  );
}

const newestFirst = (list: TrackedMatch[]) => [...list].reverse();

describe("pace to the next step", () => {
  const flat = (wins: number, losses: number) =>
    played([...Array.from({ length: wins }, () => ["a", "Gold 2", "win"] as [string, string, string]), ...Array.from({ length: losses }, () => ["a", "Gold 2", "loss"] as [string, string, string])]);
  it.each([
    ["no progress at 60 %", flat(6, 4), 17, "default"],
    ["no progress at 52 % (between coin flip and 60 %)", flat(13, 12), 36, "default"],
    // A coin flip takes longer than a winning record, never less.
    ["no progress at exactly 50 %", flat(5, 5), 50, "default"],
    ["no progress while losing", flat(3, 7), 50, "default"],
    ["fewer than five decided matches", flat(2, 2), 6, "default"],
    [
      "Gold 4 to Gold 1 over 12 decided matches",
      played([
        ["a", "Gold 4", "win"], ["a", "Gold 4", "loss"], ["a", "Gold 3", "win"], ["a", "Gold 3", "win"], ["a", "Gold 3", "loss"], ["a", "Gold 2", "win"],
        ["a", "Gold 2", "win"], ["a", "Gold 2", "loss"], ["a", "Gold 2", "win"], ["a", "Gold 1", "win"], ["a", "Gold 1", "loss"], ["a", "Gold 1", "win"],
      ]),
      4,
      "history",
    ],
    ["a climb over two decided matches", played([["a", "Gold 4", "win"], ["a", "Gold 1", "win"]]), 5, "default"],
    ["one rank sample", played([["a", "Gold 4", "win"]]), 5, "default"],
  ])("%s", (_, list, matchesPerStep, source) => {
    expect(climbPace(list)).toEqual({ matchesPerStep, source });
  });

  it("counts ranked queues only", () => {
    const list = [...flat(6, 4), ...played([["a", "Gold 1", "win"]], start + 20 * HOUR, { eventId: "Play" })];
    expect(climbPace(list).matchesPerStep).toBe(17);
  });
});

describe("rank timeline", () => {
  it("skips named queues that are not ranked but keeps matches without a queue name", () => {
    const list = [
      aMatch({ endedAt: start, eventId: "Play", myRank: "Gold 1" }),
      aMatch({ endedAt: start + HOUR, eventId: "", myRank: "Gold 2" }),
      aMatch({ endedAt: start + 2 * HOUR, eventId: "Traditional_Ladder", myRank: "Gold 3" }),
      aMatch({ endedAt: start + 3 * HOUR, eventId: "Ladder", myRank: "Iron 2" }),
      aMatch({ endedAt: start + 4 * HOUR, eventId: "Ladder" }),
    ];
    expect(rankTimeline(list).map((s) => s.rank.raw)).toEqual(["Gold 2", "Gold 3"]);
  });
});

describe("stretches and deck climbs", () => {
  it("counts two stretches of one deck around another as two legs", () => {
    const list = played([["a", "Gold 4", "win"], ["a", "Gold 3", "win"], ["b", "Gold 3", "loss"], ["a", "Gold 3", "win"]]);
    const stretches = stretchesOf(list);
    expect(stretches.map((s) => [s.deckKey, s.matches, s.delta])).toEqual([["a", 2, 1], ["b", 1, 0], ["a", 1, 0]]);
    expect(deckClimbRows(newestFirst(list), list, stretches).map((r) => [r.key, r.legs])).toEqual([["a", 2], ["b", 1]]);
  });

  it("credits each deck only with the steps climbed on it", () => {
    // Deck a climbs one step, deck b three in between, a plays once more at the top: a's first and
    // last stamps span b's climb, but a climbed one step.
    const list = played([
      ["a", "Gold 4", "win"], ["a", "Gold 3", "win"],
      ["b", "Gold 3", "win"], ["b", "Gold 2", "win"], ["b", "Gold 1", "win"], ["b", "Platinum 4", "win"],
      ["a", "Platinum 4", "loss"],
    ]);
    const rows = deckClimbRows(newestFirst(list), list, stretchesOf(list));
    expect(rows.map((r) => [r.key, r.delta, r.startRank?.raw, r.endRank?.raw])).toEqual([
      ["b", 3, "Gold 3", "Platinum 4"],
      ["a", 1, "Gold 4", "Platinum 4"],
    ]);
  });

  it("names an unnamed stretch by the first name that follows in it", () => {
    const list = [aMatch({ endedAt: start, deckId: "k", deckName: "" }), aMatch({ endedAt: start + HOUR, deckId: "k", deckName: " Izzet " })];
    expect(stretchesOf(list)[0].deckName).toBe("Izzet");
    expect(stretchesOf([aMatch({ deckId: "k" })])[0].deckName).toBe("Unknown deck");
  });
});

describe("steps across a season reset", () => {
  // Last season from Gold 4 to Mythic, then the reset: this season from Gold 4 to Gold 2.
  const last = played([["a", "Gold 4", "win"], ["a", "Diamond 1", "win"], ["a", "Mythic", "win"]], Date.UTC(2026, 4, 20, 12), { seasonOrdinal: 77 });
  const now = played([["a", "Gold 4", "win"], ["a", "Gold 3", "win"], ["a", "Gold 2", "win"]], Date.UTC(2026, 5, 2, 12), { seasonOrdinal: 78 });
  const all = [...last, ...now];

  it("adds each season's climb instead of subtracting one season's top from the next one's start", () => {
    expect(rankGain(rankTimeline(all))).toBe(12 + 2);
  });

  it("ends a stretch with its season", () => {
    expect(stretchesOf(all).map((s) => [s.matches, s.delta])).toEqual([[3, 12], [3, 2]]);
    expect(deckClimbRows(newestFirst(all), all, stretchesOf(all))[0].delta).toBe(14);
  });

  it("tells seasons apart by the game's season number when both matches have one, else by month", () => {
    const sameOrdinal = played([["a", "Gold 4", "win"], ["a", "Gold 2", "win"]], Date.UTC(2026, 4, 31, 20), { seasonOrdinal: 77 });
    sameOrdinal[1].endedAt = Date.UTC(2026, 5, 1, 20);
    expect(stretchesOf(sameOrdinal)).toHaveLength(1);
    delete sameOrdinal[1].seasonOrdinal;
    expect(stretchesOf(sameOrdinal)).toHaveLength(2);
  });
});

describe("season summaries and the recap", () => {
  const zoneBefore = process.env.TZ;
  afterAll(() => {
    process.env.TZ = zoneBefore;
  });

  describe.each(["Europe/Berlin", "America/Los_Angeles"])("in %s", (zone) => {
    const at = (y: number, m: number, d: number) => new Date(y, m, d, 20).getTime();
    const month = (y: number, m: number, results: string[]) =>
      results.map((result, i) => aMatch({ endedAt: at(y, m, 3 + i), result, myRank: `Gold ${4 - Math.min(3, i)}` }));

    it.each([
      ["four games", ["win", "loss", "win", "loss"], null],
      ["five games, a draw among them", ["win", "loss", "win", "draw", "win"], "2026-05"],
    ])("a closed month with %s", (_, results, expected) => {
      process.env.TZ = zone;
      const list = newestFirst([...month(2026, 4, results), ...month(2026, 5, ["win"])]);
      const now = at(2026, 5, 20);
      expect(recapSeason(seasonSummaries(list), new Set(), now)?.seasonKey ?? null).toBe(expected);
    });

    it("never offers the current season, a later one (clock set back) or a dismissed one", () => {
      process.env.TZ = zone;
      const list = newestFirst([...month(2026, 3, Array(5).fill("win")), ...month(2026, 5, Array(6).fill("win")), ...month(2026, 6, Array(6).fill("loss"))]);
      const now = at(2026, 5, 25);
      const summaries = seasonSummaries(list);
      expect(summaries.map((s) => s.seasonKey)).toEqual(["2026-07", "2026-06", "2026-04"]);
      expect(recapSeason(summaries, new Set(), now)?.seasonKey).toBe("2026-04");
      expect(recapSeason(summaries, new Set(["2026-04"]), now)).toBeNull();
    });

    it("keys a season by the local month of the end", () => {
      process.env.TZ = zone;
      const list = [aMatch({ endedAt: Date.UTC(2026, 6, 1, 3) })];
      expect(seasonSummaries(list)[0].seasonKey).toBe(zone === "Europe/Berlin" ? "2026-07" : "2026-06");
    });
  });

  it("summarises peak and climb of a season and finds its predecessor", () => {
    const list = newestFirst([
      ...played([["a", "Gold 4", "win"], ["a", "Gold 2", "loss"]], Date.UTC(2026, 4, 10, 12)),
      ...played([["a", "Silver 1", "win"], ["a", "Gold 4", "draw"], ["a", "Gold 3", "win"]], Date.UTC(2026, 5, 10, 12)),
    ]);
    const model = climbModel(list, "2026-06", Date.UTC(2026, 5, 20));
    expect(model.thisSeason).toMatchObject({ games: 3, wins: 2, losses: 0, rate: 1, delta: 2 });
    expect(model.previous).toMatchObject({ seasonKey: "2026-05", games: 2, peakScore: 10, delta: 2 });
  });
});

describe("the page model", () => {
  it("defaults to this season, else all", () => {
    const list = newestFirst(played([["a", "Gold 4", "win"]], Date.UTC(2026, 4, 10, 12)));
    expect(climbModel(list, null, Date.UTC(2026, 4, 20)).filter).toBe("2026-05");
    expect(climbModel(list, null, Date.UTC(2026, 5, 20)).filter).toBe("all");
    expect(climbModel(list, "2026-01", Date.UTC(2026, 5, 20)).filter).toBe("all");
  });

  it("reads current, start, peak, next step and streaks of the range", () => {
    const list = newestFirst(played([["a", "Gold 3", "loss"], ["a", "Gold 1", "win"], ["b", "Gold 2", "win"], ["b", "Gold 2", "win"]]));
    const model = climbModel(list, "all", start);
    expect([model.start?.rank.raw, model.peak?.rank.raw, model.current?.rank.raw]).toEqual(["Gold 3", "Gold 1", "Gold 2"]);
    expect(model.nextStep).toBe("Gold 1");
    expect(model.streak).toEqual({ result: "win", count: 3 });
    expect(model.longestWinRun).toBe(3);
    expect([model.pace, model.matchesToNext]).toEqual([{ matchesPerStep: 4, source: "history" }, 4]);
  });

  it("has no next step in Mythic", () => {
    const model = climbModel(newestFirst(played([["a", "Mythic #20", "win"]])), "all", start);
    expect([model.nextStep, model.matchesToNext]).toEqual([null, null]);
  });
});

describe("deck colours", () => {
  // FNV-1a over the key's UTF-16 code units, as a signed 32-bit value, |h| mod 10.
  it.each([
    ["", "#fbbf24"],
    ["Mono Red Aggro", "#fbbf24"],
    ["std-embers", "#c084fc"],
  ])("%j has its colour on every page and run", (key, colour) => {
    expect(deckColour(key)).toBe(colour);
  });
});
