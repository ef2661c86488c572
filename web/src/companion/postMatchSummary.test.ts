import { describe, expect, it } from "vitest";
import { trackerRecordsSeam } from "./services";
import { readLiveMatch, type LiveMatch } from "./liveMatch";
import { buildSummary, nudgePoints, sparkLine, sparkPoints, type GraphPoint } from "./postMatchSummary";
import type { HistoryMatch } from "./seams";
import { translateIn } from "../i18n";
import type { Translate } from "./overlayView";

const english: Translate = (key, values) => translateIn("en", key, values);
const HOUR = 3_600_000;
const NOW = new Date(2026, 6, 15, 20, 0).getTime();

const point = (score: number, result: string, isNow = false): GraphPoint => ({ score, result, at: 0, matchId: "x", isNow });

describe("nudging points within a rank step", () => {
  it("lifts wins in a row and lowers after a loss", () => {
    const values = nudgePoints([point(9, "win"), point(9, "win"), point(9, "win"), point(9, "loss"), point(9, "win")]);
    expect(values).toEqual([9, 9.12, 9.24, 9.36, 9.24]);
  });

  it.each([
    ["a new step resets the offset", [point(9, "win"), point(9, "win"), point(10, "win"), point(10, "win")], [9, 9.12, 10, 10.12]],
    ["Mythic points are kept", [point(20.5, "win"), point(20.5, "win"), point(20.6, "win")], [20.5, 20.5, 20.6]],
    ["the live point is kept", [point(9, "win"), point(9, "win"), point(9, "win", true)], [9, 9.12, 9]],
    ["the offset stops at 0.45", [point(3, "win"), point(3, "win"), point(3, "win"), point(3, "win"), point(3, "win"), point(3, "win")], [3, 3.12, 3.24, 3.36, 3.45, 3.45]],
    ["one point stays", [point(4, "win")], [4]],
  ])("%s", (_name, points, want) => {
    expect(nudgePoints(points as GraphPoint[])).toEqual(want);
  });
});

function match(i: number, result: string, extra: Partial<HistoryMatch> = {}): HistoryMatch {
  const endedAt = NOW - (20 - i) * 600_000;
  return { matchId: `m${i}`, startedAt: endedAt - 300_000, endedAt, eventId: "Ladder", result, deckId: "d1", ...extra };
}

const ended = (extra: Record<string, unknown> = {}): LiveMatch =>
  readLiveMatch({ matchId: "live", phase: "ended", startedAt: NOW - 600_000, eventId: "Ladder", bestOf: 1, deckId: "d1", result: "win", ...extra }, NOW)!;

describe("the summary", () => {
  it("a single game gives one form dot and no graph", () => {
    const s = buildSummary(ended({ matchId: "m1" }), [match(18, "win", { matchId: "m1" })], NOW, trackerRecordsSeam, english);
    expect(s.form).toEqual({ results: ["win"], text: "1W 0L", title: "Last 1 ranked on this deck: 1W 0L" });
    expect(s.graph).toBeUndefined();
    expect(s.session).toEqual({ wins: 1, losses: 0, wr: 100 });
  });

  it("plots the session rank and ends at the live rank when it moved", () => {
    const history = [match(1, "win", { myRank: "Gold 2" }), match(2, "win", { myRank: "Gold 2" }), match(3, "win", { matchId: "live", myRank: "Gold 2" })];
    const s = buildSummary(ended({ rankNow: "Gold 1" }), history, NOW, trackerRecordsSeam, english);
    expect(s.graph).toMatchObject({
      kind: "rank",
      kindLabel: "session rank",
      values: [10, 10.12, 10.24, 11],
      firstLabel: "Gold 2",
      lastLabel: "Gold 1",
    });
    expect(s.graph!.hint).toBe("Ladder rank across your last 4 ranked-game samples on this deck (this session). The last point is where this match just left you.");
  });

  it("adds no now point when the rank did not change", () => {
    const history = [match(1, "win", { myRank: "Gold 2" }), match(2, "win", { matchId: "live", myRank: "Gold 2" })];
    const s = buildSummary(ended({ rankNow: "Gold 2" }), history, NOW, trackerRecordsSeam, english);
    expect(s.graph!.values).toEqual([10, 10.12]);
    expect(s.graph!.hint).toMatch(/Arena logs the rank this match earned a moment after the result\.$/);
  });

  it("falls back to the running win rate, widened to a 5-point band", () => {
    const history = [match(1, "win"), match(2, "win"), match(3, "win")];
    const s = buildSummary(ended(), history, NOW, trackerRecordsSeam, english);
    expect(s.graph).toMatchObject({ kind: "wr", kindLabel: "session ranked wr", values: [100, 100, 100], low: 97.5, high: 102.5, firstLabel: "100%", lastLabel: "100% WR" });
    expect(s.graph!.hint).toBe("Running winrate across your last 3 ranked games on this deck (this session). Unranked queues are excluded from this trend.");
  });

  it("labels a trend of unranked games", () => {
    const history = [match(1, "win", { eventId: "Play" }), match(2, "loss", { eventId: "Play" })];
    const inSession = buildSummary(ended({ eventId: "Play" }), history, NOW, trackerRecordsSeam, english);
    expect(inSession.graph).toMatchObject({ kindLabel: "session wr", values: [100, 50] });
    expect(inSession.graph!.hint).toMatch(/No ranked-ladder samples yet — all queues on this deck\.$/);
    const later = buildSummary(ended({ eventId: "Play" }), history, NOW + 5 * HOUR, trackerRecordsSeam, english);
    expect(later.graph!.kindLabel).toBe("wr trend");
    expect(later.session).toBeUndefined();
  });

  it("speaks the page's language", () => {
    const german: Translate = (key, values) => translateIn("de", key, values);
    const history = [match(1, "win", { myRank: "Gold 2" }), match(2, "loss", { myRank: "Gold 2" }), match(3, "win", { matchId: "live", myRank: "Gold 2" })];
    const s = buildSummary(ended({ rankNow: "Gold 1" }), history, NOW, trackerRecordsSeam, german);
    expect(s.form).toMatchObject({ text: "2S 1N", title: "Letzte 3 gewertete mit diesem Deck: 2S 1N" });
    expect(s.graph!.kindLabel).toBe("Rang der Sitzung");
    expect(s.graph!.hint).toBe(
      "Ranglistenrang über deine letzten 4 gewerteten Spiele mit diesem Deck (diese Sitzung). Der letzte Punkt zeigt, wo dich dieses Match gerade hingebracht hat.",
    );
    const trend = buildSummary(ended({ eventId: "Play" }), [match(1, "win", { eventId: "Play" }), match(2, "loss", { eventId: "Play" })], NOW, trackerRecordsSeam, german);
    expect(trend.graph).toMatchObject({ kindLabel: "Siegquote der Sitzung", firstLabel: "100\u00A0%", lastLabel: "50\u00A0% Siege" });
  });

  it("shows no session record for matches that ended long ago", () => {
    const history = [match(1, "win"), match(2, "loss")];
    expect(buildSummary(ended(), history, NOW + 2 * 24 * HOUR, trackerRecordsSeam, english).session).toBeUndefined();
  });
});

describe("the sparkline", () => {
  it.each<[string, number[], number, number, number | undefined, string]>([
    ["spans a 180 box with one decimal until its width is known", [0, 50, 100], 0, 100, undefined, "6.0,40.0 90.0,23.0 174.0,6.0"],
    ["spans the summary's width, its last point at the right edge", [0, 50, 100], 0, 100, 300, "6.0,40.0 150.0,23.0 294.0,6.0"],
    ["puts one point in the middle", [5], 0, 10, 300, "150.0,23.0"],
    ["draws a flat range through the middle", [5, 5], 5, 5, 180, "6.0,23.0 174.0,23.0"],
  ])("%s", (_name, values, low, high, width, want) => {
    expect(sparkLine(sparkPoints(values, low, high, width))).toBe(want);
  });
});
