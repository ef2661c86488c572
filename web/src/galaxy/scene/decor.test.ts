import { describe, expect, it } from "vitest";
import { labelFits, mostPopular, TopList } from "./candidates";
import { densityGoals, eraRings, sampleEvenly, trailColour, trailPoints } from "./decor";
import { noiseVolume, NOISE_SIZE } from "./nebulaField";
import { decodePick, encodePick, isClick, pickReaches, pickedSize } from "./pickRules";

describe("pick rules", () => {
  it.each([0, 1, 254, 255, 256, 65535, 118275, 16777214])("carries star %i through the pick bytes", (i) => {
    expect(decodePick(...encodePick(i))).toBe(i);
  });

  it("reads an empty pixel as no star", () => {
    expect(decodePick(0, 0, 0)).toBe(-1);
  });

  it.each([
    [3, 4, 600, true],
    [6, 0, 100, false],
    [0, 0, 701, false],
    [0, 0, 700, true],
  ])("a pointer-up moved (%i, %i) after %i ms is a click: %s", (dx, dy, ms, click) => {
    expect(isClick(dx, dy, ms)).toBe(click);
  });

  it.each([
    [30, 0, true],
    [36, 0, true],
    [40, 0, false],
  ])("a pick projecting %i px away counts: %s", (dx, dy, ok) => {
    expect(pickReaches(dx, dy)).toBe(ok);
  });

  it.each([
    [1.4, 6],
    [10, 15.5],
    [300, 220],
  ])("picks a star drawn %f px wide at %f px", (drawn, picked) => {
    expect(pickedSize(drawn)).toBeCloseTo(picked, 9);
  });
});

describe("candidates", () => {
  it("keeps the best items by score, highest first", () => {
    const top = new TopList(3);
    [5, 1, 9, 3, 9, 7].forEach((score, item) => top.offer(item, score));
    expect(top.items()).toEqual([2, 4, 5]);
    expect(Array.from(mostPopular(Uint16Array.from([3, 900, 2, 65535, 900]), 3))).toEqual([3, 1, 4]);
  });

  it("places a label only inside the screen and clear of the others", () => {
    const placed = [{ x: 0, y: 0 }];
    expect(labelFits(0.95, 0.5, [])).toBe(false);
    expect(labelFits(0.2, 0.05, placed)).toBe(false);
    expect(labelFits(0.29, 0.01, placed)).toBe(true);
    expect(labelFits(0.1, 0.07, placed)).toBe(true);
  });
});

describe("printing trail", () => {
  it("samples at most 48 printings evenly, the first and the last kept", () => {
    const all = Array.from({ length: 100 }, (_, i) => i);
    const s = sampleEvenly(all, 48);
    expect(s.length).toBe(48);
    expect([s[0], s[47]]).toEqual([0, 99]);
    expect(new Set(s).size).toBe(48);
    expect(sampleEvenly([4, 2], 48)).toEqual([4, 2]);
  });

  it("pulls points towards the trail's mean direction at their own radius and smooths heights", () => {
    const positions = Float32Array.from([10, 0, 0, 0, 8, 20, 30, 0, 0]);
    const p = trailPoints(positions, [0, 1, 2]);
    // Mean direction of (1, 0), (0, 1), (1, 0) is 26.6° off the x axis.
    const d = Math.atan2(1, 2);
    expect(p[3]).toBeCloseTo(0 + (Math.cos(d) * 20 - 0) * 0.46, 5);
    expect(p[5]).toBeCloseTo(20 + (Math.sin(d) * 20 - 20) * 0.46, 5);
    expect(Math.hypot(p[0]!, p[2]!)).toBeLessThan(10);
    expect([p[1], p[4], p[7]]).toEqual([2, 4, 2]);
  });

  it("brightens the star colour, capped at 1", () => {
    expect(trailColour([0.5, 1, 0])).toEqual([0.845, 1, 0.22]);
  });
});

describe("era rings", () => {
  const rank: Record<number, number> = { 1993: 0, 1994: 0.01, 2003: 0.3, 2025: 0.97 };
  it("rings each era at its first printing's radius, pushed out to 78 apart", () => {
    const rings = eraRings(2025, (y) => rank[y] ?? null);
    expect(rings.map((r) => r.label)).toEqual(["Alpha", "Revised", "Modern", "2025"]);
    expect(rings[0]!.radius).toBe(30);
    expect(rings[1]!.radius).toBe(108);
    expect(rings[2]!.radius).toBeCloseTo(Math.max(186, 30 + 290 * Math.sqrt(0.3)), 9);
    expect(rings[3]!.radius).toBeCloseTo(30 + 290 * Math.sqrt(0.97), 9);
    expect(rings.map((r) => Math.round(r.labelAngle * 100))).toEqual([46, 78, 46, 78]);
  });

  it("skips an era with no printing", () => {
    expect(eraRings(2025, (y) => (y === 1994 ? null : (rank[y] ?? null))).map((r) => r.label)).toEqual(["Alpha", "Modern", "2025"]);
  });
});

describe("nebula and core density", () => {
  const base = { layout: "galaxy" as const, showNebula: true, matchCount: 100, total: 100, highlightOnly: false, selected: false };
  it.each([
    ["everything shown", {}, 1, 1],
    ["half the sky", { matchCount: 50 }, 0.56, 0.56],
    ["the sets layout", { layout: "sets" as const }, 0.42, 0.45],
    ["a highlight alone", { highlightOnly: true }, 0.4, 0.4],
    ["a card selected", { selected: true }, 0.42, 0.42],
    ["no nebula", { showNebula: false }, 0, 0],
  ])("%s", (_, change, nebula, core) => {
    const d = densityGoals({ ...base, ...change });
    expect(d.nebula).toBeCloseTo(nebula, 9);
    expect(d.core).toBeCloseTo(core, 9);
  });
});

describe("nebula noise", () => {
  it("wraps on its faces", () => {
    const a = noiseVolume();
    expect(a.length).toBe(NOISE_SIZE ** 3);
    // Across a face the value changes no more than inside the volume.
    const at = (x: number, y: number, z: number) => a[(z * NOISE_SIZE + y) * NOISE_SIZE + x]!;
    let inside = 0;
    let across = 0;
    for (let y = 0; y < NOISE_SIZE; y++) {
      for (let z = 0; z < NOISE_SIZE; z++) {
        inside = Math.max(inside, Math.abs(at(31, y, z) - at(30, y, z)));
        across = Math.max(across, Math.abs(at(0, y, z) - at(NOISE_SIZE - 1, y, z)));
      }
    }
    expect(across).toBeLessThanOrEqual(inside + 1);
    expect(new Set(a).size).toBeGreaterThan(100);
  });
});
