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

  // Local times in the tests' zone (Europe/Berlin).
  const local = (month: number, day: number, hour: number) => new Date(2026, month - 1, day, hour).getTime();
  it.each([
    ["a single sample: its date and time", local(6, 1, 12), local(6, 1, 12), ["Jun 1, 12:00 PM"]],
    ["three hours: whole hours, the date once", local(6, 1, 12), local(6, 1, 15), ["Jun 1, 12 PM", "1 PM", "2 PM", "3 PM"]],
    ["a night: the new day's first hour names its date", local(6, 1, 20), local(6, 2, 8), ["Jun 1, 9 PM", "Jun 2, 12 AM", "3 AM", "6 AM"]],
    ["just under two days: still hours", local(11, 9, 14), local(11, 11, 13), ["Nov 10, 12 AM", "12 PM", "Nov 11, 12 AM", "12 PM"]],
    ["two and a half days: each date once", local(11, 9, 14), local(11, 12, 2), ["Nov 10", "Nov 11", "Nov 12"]],
    ["a month: days a week apart", local(6, 1, 12), local(6, 30, 12), ["Jun 2", "Jun 9", "Jun 16", "Jun 23", "Jun 30"]],
  ])("labels the time axis for %s", (_case, from, to, labels) => {
    const axis = chartGeometry([sample(from, "Gold 3"), sample(to, "Gold 1")]).vGrid;
    expect(axis.map((l) => l.label)).toEqual(labels);
    const dates = axis.map((l) => l.label.split(", ")[0]).filter((l) => /^[A-Z][a-z]{2} \d+$/.test(l));
    expect(new Set(dates).size).toBe(dates.length);
    for (const l of axis) {
      expect(l.at).toBeGreaterThanOrEqual(CHART.left);
      expect(l.at).toBeLessThanOrEqual(CHART.width - CHART.right);
    }
  });

  it("never repeats a date along a span of any length", () => {
    for (const hours of [1, 5, 23, 25, 47, 48, 49, 60, 71, 75, 100, 200, 24 * 90, 24 * 400]) {
      const labels = chartGeometry([sample(t0, "Gold 3"), sample(t0 + hours * 3_600_000, "Gold 1")]).vGrid.map((l) => l.label);
      const dates = labels.map((l) => l.split(", ")[0]).filter((l) => /^[A-Z][a-z]{2} \d+$/.test(l));
      expect(new Set(dates).size, `${hours} h: ${labels.join(" | ")}`).toBe(dates.length);
      expect(labels.length).toBeLessThanOrEqual(5);
    }
  });

  // The label's box: 22 px wide, from 8 px above its baseline to 2 px below.
  const boxOf = (l: { x: number; y: number; anchor: string }) => {
    const x1 = l.anchor === "start" ? l.x : l.anchor === "end" ? l.x - 22 : l.x - 11;
    return { x1, x2: x1 + 22, y1: l.y - 8, y2: l.y + 2 };
  };
  const coversMark = (l: { x: number; y: number; anchor: string }, m: { x: number; y: number }, r: number) => {
    const b = boxOf(l);
    const dx = Math.max(b.x1 - m.x, 0, m.x - b.x2);
    const dy = Math.max(b.y1 - m.y, 0, m.y - b.y2);
    return dx * dx + dy * dy < r * r;
  };
  it.each([
    ["a peak at the top of the plot", [["Gold 3", 0], ["Gold 1", 10], ["Gold 2", 20]]],
    ["a peak in the middle", [["Gold 4", 0], ["Gold 2", 10], ["Gold 3", 20], ["Gold 4", 30]]],
    ["a peak beside the next dot, at the top", [["Gold 4", 0], ["Gold 1", 10], ["Gold 2", 10.2], ["Gold 3", 30]]],
    ["a peak at the first sample", [["Gold 1", 0], ["Gold 2", 10], ["Gold 3", 20]]],
    ["a peak just before now", [["Gold 4", 0], ["Gold 1", 29.8], ["Gold 2", 30]]],
  ] as [string, [string, number][]][])("puts the peak's label clear of every mark: %s", (_case, series) => {
    const g = chartGeometry(series.map(([rank, hours], i) => sample(t0 + hours * 3_600_000, rank, i % 2 === 0 ? "a" : "b")));
    const label = g.peakLabel!;
    expect(coversMark(label, g.peak!, 4.5)).toBe(false);
    for (const d of g.dots) expect(coversMark(label, d, g.dotRadius)).toBe(false);
    expect(coversMark(label, g.now!, 9)).toBe(false);
    const b = boxOf(label);
    expect(b.x1).toBeGreaterThanOrEqual(0);
    expect(b.x2).toBeLessThanOrEqual(CHART.width);
    expect(b.y1).toBeGreaterThanOrEqual(0);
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
