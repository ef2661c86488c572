import { describe, expect, it } from "vitest";
import { aMatch } from "../testing/matches";
import { nextRankStep, parseRank, rankAxisRange, rankLabel, scoreLabel } from "./rank";
import { rankUpFrom } from "./rankUp";

describe("rank parsing", () => {
  it.each([
    ["Mythic #1", 21 + 1199 / 1200, "Mythic #1"],
    ["Mythic #5000", 21, "Mythic #5000"],
    ["mythic # 37", 21 + (1 - 37 / 1200), "Mythic #37"],
    ["Mythic 0%", 20, "Mythic 0%"],
    ["Mythic 95.5%", 20.955, "Mythic 96%"],
    ["Mythic 140%", 21, "Mythic 100%"],
    ["Mythic", 20, "Mythic"],
    ["Diamond", 16, "Diamond 4"],
    ["Gold 5", 8, "Gold 4"],
    ["  gold 2 ", 10, "Gold 2"],
    ["Bronze 4", 0, "Bronze 4"],
    ["Diamond 1", 19, "Diamond 1"],
  ])("%j scores %d and reads %j", (text, score, label) => {
    const r = parseRank(text)!;
    expect(r.score).toBeCloseTo(score, 9);
    expect(rankLabel(r)).toBe(label);
  });

  it.each(["Iron 2", "Mythic #0", "", "   ", "Goldfish 2", "2 Gold"])("%j does not parse", (text) => {
    expect(parseRank(text)).toBeNull();
  });

  it.each([
    [19.7, "Diamond 1"],
    [20.004, "Mythic"],
    [20.5, "Mythic 50%"],
    [21.5, "Mythic #600"],
    [21, "Mythic #1200"],
    [-3, "Bronze 4"],
    [9, "Gold 3"],
  ])("score %d reads %j", (score, label) => {
    expect(scoreLabel(score)).toBe(label);
  });

  it("names the next step, none at Mythic", () => {
    expect(nextRankStep(parseRank("Diamond 1")!)).toBe("Mythic");
    expect(nextRankStep(parseRank("Gold 4")!)).toBe("Gold 3");
    expect(nextRankStep(parseRank("Mythic 10%")!)).toBeNull();
  });

  it.each([
    [[], { low: 0, high: 1 }],
    [[9, 9], { low: 8, high: 10 }],
    [[9.2, 9.6], { low: 9.06, high: 9.74 }],
    [[4, 12], { low: 4, high: 12 }],
  ])("axis of %j", (scores, range) => {
    const r = rankAxisRange(scores);
    expect(r.low).toBeCloseTo(range.low, 9);
    expect(r.high).toBeCloseTo(range.high, 9);
  });

  it("keeps a Mythic axis inside 20–22 and at least 0.05 wide", () => {
    const r = rankAxisRange([20.5, 20.5]);
    expect(r.high - r.low).toBeCloseTo(0.05, 9);
    expect(r.low).toBeGreaterThanOrEqual(20);
  });
});

describe("rank-up moments", () => {
  const june = (day: number) => Date.UTC(2026, 5, day, 12);
  it.each([
    ["one division up", [{ myRank: "Gold 2", endedAt: june(1) }], { myRank: "Gold 1", endedAt: june(2) }, { from: "Gold 2", to: "Gold 1" }],
    ["a Mythic percent", [{ myRank: "Mythic 95%", endedAt: june(1) }], { myRank: "Mythic 96%", endedAt: june(2) }, null],
    ["no earlier rank", [{ endedAt: june(1) }], { myRank: "Gold 1", endedAt: june(2) }, null],
    ["unparsable new rank", [{ myRank: "Gold 2", endedAt: june(1) }], { myRank: "Iron 1", endedAt: june(2) }, null],
    [
      "after a Mythic month the new season's climb",
      [{ myRank: "Mythic #50", endedAt: Date.UTC(2026, 4, 20, 12) }, { myRank: "Silver 2", endedAt: june(3) }],
      { myRank: "Silver 1", endedAt: june(4) },
      { from: "Silver 2", to: "Silver 1" },
    ],
    [
      "season numbers decide over months",
      [{ myRank: "Platinum 1", endedAt: june(1), seasonOrdinal: 90 }],
      { myRank: "Diamond 4", endedAt: Date.UTC(2026, 6, 1, 12), seasonOrdinal: 90 },
      { from: "Platinum 1", to: "Diamond 4" },
    ],
  ])("%s", (_name, earlier, next, expected) => {
    const moment = rankUpFrom(aMatch(next), earlier.map((f) => aMatch(f)));
    if (expected === null) expect(moment).toBeNull();
    else expect(moment).toMatchObject(expected);
  });
});
