import { describe, expect, it } from "vitest";
import { drawChance } from "./overlayModel";
import { libraryDenominator, plainText, readHistory, readLiveMatch } from "./liveMatch";

const NOW = 1_700_000_000_000;
const base = { matchId: "m1", phase: "playing", startedAt: NOW - 1000, eventId: "Ladder", bestOf: 1 };

describe("reading the live match at the boundary", () => {
  it.each([null, undefined, "playing", 3, [], [base], { ...base, phase: "paused" }, { ...base, phase: 1 }])("%j reads as no match", (value) => {
    expect(readLiveMatch(value, NOW)).toBeNull();
  });

  it("drops numbers of the wrong kind and keeps the rest", () => {
    const live = readLiveMatch(
      { ...base, turn: "6", mulligans: -1, libraryTotal: 40.5, sideboardTotal: 2 ** 40, bestOf: "3", onPlay: "yes", opponentName: 7 },
      NOW,
    )!;
    expect(live.turn).toBeUndefined();
    expect(live.mulligans).toBeUndefined();
    expect(live.libraryTotal).toBeUndefined();
    expect(live.sideboardTotal).toBeUndefined();
    expect(live.bestOf).toBe(1);
    expect(live.onPlay).toBeUndefined();
    expect(live.opponentName).toBeUndefined();
  });

  it("repairs card lists: bad rows dropped, duplicates merged, remaining held to total", () => {
    const live = readLiveMatch(
      {
        ...base,
        library: [
          { grpId: 1, remaining: 5, total: 4 },
          { grpId: 2, remaining: 1, total: 2 },
          { grpId: 2, remaining: 2, total: 2 },
          { grpId: "3", remaining: 1, total: 1 },
          { grpId: 4, remaining: 1.5, total: 2 },
          { grpId: -5, remaining: 1, total: 1 },
          null,
        ],
        opponentSeen: [9, "8", 7, -1, 7.5, 6],
      },
      NOW,
    )!;
    expect(live.library).toEqual([
      { grpId: 1, remaining: 4, total: 4 },
      { grpId: 2, remaining: 3, total: 4 },
    ]);
    expect(live.opponentSeen).toEqual([6, 7, 9]);
  });

  it("keeps a start time from the future at now", () => {
    expect(readLiveMatch({ ...base, startedAt: NOW + 60_000 }, NOW)!.startedAt).toBe(NOW);
    expect(readLiveMatch({ ...base, startedAt: "soon" }, NOW)!.startedAt).toBe(NOW);
  });

  it("takes the rows' sum when the total is missing or too small, so no chance tops 100%", () => {
    const library = [
      { grpId: 1, remaining: 30, total: 30 },
      { grpId: 2, remaining: 10, total: 10 },
    ];
    for (const libraryTotal of [undefined, 0, 12, "40"]) {
      const live = readLiveMatch({ ...base, library, libraryTotal }, NOW)!;
      expect(libraryDenominator(live)).toBe(40);
      expect(drawChance(30, libraryDenominator(live))).toBe(75);
    }
    expect(libraryDenominator(readLiveMatch({ ...base, library, libraryTotal: 53 }, NOW)!)).toBe(53);
    expect(libraryDenominator(readLiveMatch(base, NOW)!)).toBe(0);
    expect(drawChance(0, 0)).toBeUndefined();
  });

  it("keeps names as plain text: direction controls removed, long names cut", () => {
    expect(plainText("\u202eRival\u2066#1\u2069")).toBe("Rival#1");
    expect(plainText("<b>x</b>")).toBe("<b>x</b>");
    const long = plainText("n".repeat(500))!;
    expect(long.length).toBe(200);
    expect(long.endsWith("…")).toBe(true);
  });

  it.each([
    ["two emoji that make it 200 characters", `${"n".repeat(198)}🐉🐉`, `${"n".repeat(198)}🐉🐉`],
    ["an emoji where the cut falls", `${"n".repeat(198)}🐉🐉🐉`, `${"n".repeat(198)}🐉…`],
    ["emoji only, longer than the bound", "🐉".repeat(201), `${"🐉".repeat(199)}…`],
    ["emoji only, at the bound", "🐉".repeat(200), "🐉".repeat(200)],
  ])("cuts a long text between whole characters: %s", (_case, text, cut) => {
    expect(plainText(text)).toBe(cut);
    expect(plainText(text)).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])/);
  });
});

describe("reading the match history", () => {
  it("keeps well-formed matches and drops the rest", () => {
    const list = readHistory([
      { matchId: "a", startedAt: 1, endedAt: 2, eventId: "Ladder", result: "win", deckId: "d", seasonOrdinal: 3, myRank: "Gold 2" },
      { matchId: 5 },
      "x",
      { matchId: "b", startedAt: "1", endedAt: -2, result: 3 },
    ]);
    expect(list).toEqual([
      { matchId: "a", startedAt: 1, endedAt: 2, eventId: "Ladder", result: "win", deckId: "d", seasonOrdinal: 3, myRank: "Gold 2" },
      { matchId: "b", startedAt: 0, endedAt: 0, eventId: "Unknown", result: "unknown" },
    ]);
    expect(readHistory({ matches: [] })).toEqual([]);
  });
});
