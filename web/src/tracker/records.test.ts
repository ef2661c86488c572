import { describe, expect, it } from "vitest";
import { aMatch } from "../testing/matches";
import {
  deckKey,
  firstLandSplit,
  formString,
  gamesScore,
  knownGamesScore,
  mulliganSplit,
  percentLabel,
  playDrawSplit,
  pointsLabel,
  sideboardSplit,
  verdict,
} from "./records";

describe("deck keys", () => {
  it.each([
    [{ deckId: "id", deckName: "n", deckHash: "h" }, "id"],
    [{ deckId: "", deckName: "n" }, ""],
    [{ deckName: "__proto__" }, "__proto__"],
    [{ deckHash: "h" }, "h"],
    [{}, "unknown"],
  ])("%j groups under %j", (fields, key) => {
    expect(deckKey(aMatch(fields))).toBe(key);
  });
});

describe("games and splits", () => {
  const bo3 = aMatch({
    bestOf: 3,
    games: [
      { winningTeamId: 1, onPlay: true, mulligans: 0, firstLandTurn: 2 },
      { winningTeamId: 2, onPlay: false, mulligans: 1, firstLandTurn: 3 },
      { onPlay: true, mulligans: 0, firstLandTurn: 1 },
    ],
  });

  it("counts two decided games of three in every split", () => {
    expect(gamesScore(bo3)).toBe("1–1");
    const pd = playDrawSplit([bo3]);
    expect([pd.play.games, pd.draw.games, pd.gap]).toEqual([1, 1, 1]);
    const sb = sideboardSplit([bo3]);
    expect([sb.g1.games, sb.post.games, sb.delta, sb.matchesConsidered]).toEqual([1, 1, -1, 1]);
    const mull = mulliganSplit([bo3]);
    expect(mull.stamped).toBe(2);
    expect(mull.buckets.map((b) => [b.mulligans, b.games, b.wins])).toEqual([
      [0, 1, 1],
      [1, 1, 0],
    ]);
    expect([mull.average, mull.keep7Rate]).toEqual([0.5, 0.5]);
    const land = firstLandSplit([bo3]);
    expect([land.early.games, land.onThree.games, land.late.games, land.averageTurn]).toEqual([1, 1, 0, 2.5]);
  });

  it.each([
    ["two decided games of three", bo3, "1–1"],
    ["a won Bo3 with no local team", aMatch({ myTeamId: 0, bestOf: 3, result: "win", games: [{ winningTeamId: 1 }, { winningTeamId: 1 }] }), null],
    ["games without winners", aMatch({ bestOf: 3, games: [{ onPlay: true }, { onPlay: false }] }), null],
    ["one decided game of two", aMatch({ bestOf: 3, games: [{ winningTeamId: 2 }, {}] }), "0–1"],
  ])("a row's games score for %s is %j", (_name, match, shown) => {
    expect(knownGamesScore(match)).toBe(shown);
  });

  it("decides nothing for a match whose own team is unknown", () => {
    const unknownTeam = aMatch({ myTeamId: 0, bestOf: 3, games: [{ winningTeamId: 2, onPlay: true, mulligans: 0 }, { winningTeamId: 1 }] });
    expect(gamesScore(unknownTeam)).toBe("0–0");
    expect(playDrawSplit([unknownTeam]).play.games).toBe(0);
    expect(sideboardSplit([unknownTeam]).matchesConsidered).toBe(0);
    expect(mulliganSplit([unknownTeam]).stamped).toBe(0);
  });

  it("takes the last ten decided matches oldest first, whatever the list order", () => {
    const list = [
      aMatch({ result: "loss", endedAt: 5 }),
      aMatch({ result: "draw", endedAt: 4 }),
      aMatch({ result: "win", endedAt: 3 }),
      aMatch({ result: "loss", endedAt: 1 }),
      aMatch({ result: "win", endedAt: 2 }),
    ];
    expect(formString(list)).toBe("LWWL");
    expect(formString(list, 2)).toBe("WL");
  });

  it("holds huge mulligan counts as one bucket", () => {
    const m = aMatch({ games: [{ winningTeamId: 1, mulligans: 4_294_967_295 }] });
    expect(mulliganSplit([m]).buckets).toHaveLength(1);
  });
});

describe("labels", () => {
  it.each([
    [null, "—"],
    [0.574, "57%"],
    [1, "100%"],
    [Number.NaN, "—"],
  ])("percent of %s", (rate, label) => {
    expect(percentLabel(rate)).toBe(label);
  });

  it.each([
    [null, "—"],
    [0.04, "+4 pts"],
    [-0.021, "−2 pts"],
    [0.001, "±0 pts"],
  ])("points of %s", (delta, label) => {
    expect(pointsLabel(delta)).toBe(label);
  });

  it.each([
    [0.55, "favored"],
    [0.5499, "even"],
    [0.45, "even"],
    [0.4499, "unfavored"],
  ])("verdict of %d", (rate, v) => {
    expect(verdict(rate)).toBe(v);
  });
});
