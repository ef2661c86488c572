import { describe, expect, it } from "vitest";
import { parseRank } from "../../tracker/rank";
import type { RankSample } from "./climbModel";
import { CHART, chartGeometry, drawnIndices, hoverBox, monotonePath, monotoneTangents, nearestPointIndex } from "./rankChart";

const t0 = Date.UTC(2026, 5, 1, 12);

function sample(at: number, rank: string, deckKey = "a"): RankSample {
  return { at, rank: parseRank(rank)!, matchId: `m${at}`, deckKey, deckName: deckKey, result: "win", seasonKey: "2026-06", ranked: true };
}

const numbersOf = (path: string) => (path.match(/-?\d+(\.\d+)?|NaN|Infinity/g) ?? []).map(Number);

describe("the line through the samples", () => {
  it("never overshoots: between two samples the curve stays within their values", () => {
    const xs = [0, 1, 2, 3, 4, 5];
    const ys = [0, 0, 5, 5.2, 2, 9];
    const m = monotoneTangents(xs, ys);
    for (let i = 0; i < xs.length - 1; i += 1) {
      for (let k = 1; k < 10; k += 1) {
        const t = k / 10;
        const h = xs[i + 1] - xs[i];
        const y =
          (2 * t ** 3 - 3 * t ** 2 + 1) * ys[i] + (t ** 3 - 2 * t ** 2 + t) * h * m[i] + (-2 * t ** 3 + 3 * t ** 2) * ys[i + 1] + (t ** 3 - t ** 2) * h * m[i + 1];
        expect(y).toBeGreaterThanOrEqual(Math.min(ys[i], ys[i + 1]) - 1e-9);
        expect(y).toBeLessThanOrEqual(Math.max(ys[i], ys[i + 1]) + 1e-9);
      }
    }
    // A flat secant holds both of its tangents at zero, and a change of direction flattens the turn.
    expect([m[0], m[1]]).toEqual([0, 0]);
    expect(m[3]).toBe(0);
  });

  it.each([
    ["one sample", [sample(t0, "Gold 2")]],
    ["samples at one instant", [sample(t0, "Gold 2"), sample(t0, "Gold 1"), sample(t0, "Gold 1")]],
    ["one score only", [sample(t0, "Mythic 40%"), sample(t0 + 1000, "Mythic 40%")]],
  ])("draws %s without a NaN", (_, samples) => {
    const g = chartGeometry(samples);
    const all = [g.line, g.area ?? "", ...g.points.flatMap((p) => [String(p.x), String(p.y)])].join(" ");
    expect(numbersOf(all).every(Number.isFinite)).toBe(true);
    expect(g.now).not.toBeNull();
  });

  it("stays inside the plot for 5,000 samples", () => {
    const ranks = ["Gold 4", "Gold 3", "Gold 2", "Gold 1", "Platinum 4", "Platinum 3"];
    const samples = Array.from({ length: 5000 }, (_, i) => sample(t0 + i * 60_000, ranks[(i * 7) % ranks.length], i % 3 === 0 ? "a" : "b"));
    const g = chartGeometry(samples);
    const outside = g.points.filter(
      (p) => p.x < CHART.left || p.x > CHART.width - CHART.right + 1e-9 || p.y < CHART.top - 1e-9 || p.y > CHART.height - CHART.bottom + 1e-9,
    );
    expect(outside).toEqual([]);
    // The line goes through at most four points of each of the plot's pixel columns.
    expect(g.segments.length + 1).toBeLessThanOrEqual(4 * 597);
    expect(g.segments.length).toBeGreaterThan(596);
    // Two decks: each draws its segments and its dots as one path.
    expect(g.segmentPaths.map((p) => p.deckKey).sort()).toEqual(["a", "b"]);
    expect(g.dotPaths.map((p) => p.deckKey).sort()).toEqual(["a", "b"]);
    expect(g.dotRadius).toBe(2.5);
    expect(numbersOf(g.line).every(Number.isFinite)).toBe(true);
  });
});

describe("grid, segments and marked dots", () => {
  it("labels whole steps below Mythic and quarters in Mythic", () => {
    expect(chartGeometry([sample(t0, "Gold 4"), sample(t0 + 1000, "Gold 1")]).hGrid.map((l) => l.label)).toEqual(["Gold 4", "Gold 3", "Gold 2", "Gold 1"]);
    // A wide span doubles the step until at most six lines fit.
    expect(chartGeometry([sample(t0, "Bronze 4"), sample(t0 + 1000, "Diamond 1")]).hGrid.map((l) => l.label)).toEqual(["Bronze 4", "Silver 4", "Gold 4", "Platinum 4", "Diamond 4"]);
    const mythic = chartGeometry([sample(t0, "Mythic 10%"), sample(t0 + 1000, "Mythic 90%")]).hGrid.map((l) => l.label);
    expect(mythic).toHaveLength(5);
    expect(mythic.every((l) => l.startsWith("Mythic "))).toBe(true);
  });

  it("colours a segment by its first point's deck and marks deck and rank changes, the peak and now", () => {
    const g = chartGeometry([sample(t0, "Gold 3", "a"), sample(t0 + 1, "Gold 3", "a"), sample(t0 + 2, "Gold 1", "a"), sample(t0 + 3, "Gold 1", "b"), sample(t0 + 4, "Gold 2", "b")]);
    expect(g.segments.map((s) => s.deckKey)).toEqual(["a", "a", "a", "b"]);
    expect(g.dots.map((d) => d.index)).toEqual([0, 2, 3]);
    expect(g.peak?.index).toBe(2);
    expect(g.now?.index).toBe(4);
    expect(chartGeometry([sample(t0, "Gold 3"), sample(t0 + 1, "Gold 1")]).peak).toBeNull();
  });

  it("puts two dates under a span of less than a day, else four", () => {
    expect(chartGeometry([sample(t0, "Gold 3"), sample(t0 + 3_600_000, "Gold 1")]).vGrid).toHaveLength(2);
    expect(chartGeometry([sample(t0, "Gold 3"), sample(t0 + 86_400_000, "Gold 1")]).vGrid).toHaveLength(4);
  });
});

describe("hover", () => {
  const points = [0, 10, 10, 30, 31, 100].map((x) => ({ x }));
  const linear = (x: number) => {
    let best = 0;
    for (let i = 1; i < points.length; i += 1) if (Math.abs(points[i].x - x) < Math.abs(points[best].x - x)) best = i;
    return best;
  };
  it.each([-5, 0, 4, 5, 6, 10, 19, 20, 21, 30.4, 30.5, 31, 65, 66, 500])("finds the nearest point to x = %d", (x) => {
    expect(nearestPointIndex(points, x)).toBe(linear(x));
  });

  it("answers -1 without points", () => {
    expect(nearestPointIndex([], 3)).toBe(-1);
  });

  it.each([
    ["in the middle", { x: 300, y: 150 }, { x: 240, y: 86 }],
    ["at the left edge", { x: 66, y: 150 }, { x: 66, y: 86 }],
    ["at the right edge", { x: 662, y: 150 }, { x: 542, y: 86 }],
    ["near the top", { x: 300, y: 40 }, { x: 240, y: 50 }],
  ])("keeps the box inside the plot %s", (_, point, at) => {
    const box = hoverBox(point, ["Gold 1", "Deck", "Jun 1, 2:05 PM"]);
    expect([box.width, box.height]).toEqual([120, 54]);
    expect({ x: box.x, y: box.y }).toEqual(at);
  });

  it("widens the box for a long line", () => {
    expect(hoverBox({ x: 300, y: 150 }, ["x".repeat(40)]).width).toBeCloseTo(6.6 * 40 + 16);
  });
});

describe("paths", () => {
  it("starts at the first point and ends at the last", () => {
    const path = monotonePath([{ x: 66, y: 100 }, { x: 300, y: 50 }, { x: 662, y: 80 }]);
    expect(path.startsWith("M66,100")).toBe(true);
    expect(path.endsWith("662,80")).toBe(true);
  });
});

describe("a long series", () => {
  it("draws every point while they fit the plot's columns, beyond that each column's ends and extremes", () => {
    const few = Array.from({ length: 500 }, (_, i) => ({ x: 66 + i, y: 100 + (i % 7) }));
    expect(drawnIndices(few)).toHaveLength(500);
    // 4,000 points over 200 columns: a one-sample dip and a one-sample spike inside one column stay.
    const many = Array.from({ length: 4000 }, (_, i) => ({ x: 66 + i / 20, y: 120 }));
    many[1234] = { ...many[1234], y: 200 };
    many[1237] = { ...many[1237], y: 20 };
    const kept = drawnIndices(many);
    expect(kept).toEqual(expect.arrayContaining([0, 1234, 1237, 3999]));
    expect(kept.length).toBeLessThanOrEqual(4 * 200);
    expect(kept).toEqual([...kept].sort((a, b) => a - b));
  });
});
