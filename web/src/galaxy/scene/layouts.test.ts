import { describe, expect, it } from "vitest";
import { ARMS } from "./arms";
import { LAYOUTS } from "../app/store";
import { boundRadius, framingDistance, LayoutBook, layoutPositions, setClusters } from "./layouts";
import { computeRanks, priceOrder, releaseOrder } from "./ranks";
import { dayOfYear, starUniverse, type StarRow } from "./starFixture.test-helpers";

const radial = (p: Float32Array, i: number) => Math.hypot(p[3 * i]!, p[3 * i + 2]!);
const angleOf = (p: Float32Array, i: number) => Math.atan2(p[3 * i + 2]!, p[3 * i]!);
const angleGap = (a: number, b: number) => Math.abs(Math.atan2(Math.sin(a - b), Math.cos(a - b)));

describe("ranks", () => {
  it("orders by release day with ties by index", () => {
    expect(Array.from(releaseOrder(Uint16Array.from([5, 2, 5, 0, 2])))).toEqual([3, 1, 4, 0, 2]);
  });

  it("ranks within each year and orders sets by release", () => {
    const cat = starUniverse([
      { day: dayOfYear(2000, 10), set: 1 },
      { day: dayOfYear(2000, 3), set: 1 },
      { day: dayOfYear(2001, 0), set: 0 },
      { day: dayOfYear(2000, 200), set: 2 },
    ]);
    const ranks = computeRanks(cat);
    expect(Array.from(ranks.yearRank)).toEqual([0.5, 0, 0, 1]);
    expect(Array.from(ranks.chronoRank, (r) => Math.round(r * 3))).toEqual([1, 0, 3, 2]);
    expect(Array.from(ranks.setOrder)).toEqual([2, 0, 1]);
    expect([ranks.yearMin, ranks.yearMax]).toEqual([2000, 2001]);
  });

  it("ranks prices dearest first, ties by index, and leaves unpriced, negative and non-finite out", () => {
    const prices = Float32Array.from([3, 0, 10, 3, NaN, -2, Infinity, 0.25]);
    expect(Array.from(priceOrder(prices))).toEqual([2, 0, 3, 7]);
    const cat = starUniverse(Array.from(prices, () => ({})));
    cat.col.price.set(prices);
    expect(Array.from(computeRanks(cat).priceRank(), (r) => (r < 0 ? r : Math.round(r * 3)))).toEqual([1, -1, 0, 2, -1, -1, -1, 3]);
  });

  it("copes with a single printing", () => {
    const ranks = computeRanks(starUniverse([{ price: 4 }]));
    expect([ranks.chronoRank[0], ranks.yearRank[0], ranks.priceRank()[0]]).toEqual([0, 0, 0]);
  });
});

// A small sky: every identity, lands and not, across years, rarities, sets and prices.
const rows: StarRow[] = [];
for (let i = 0; i < 640; i++) {
  rows.push({
    identity: i % 32,
    land: i % 7 === 0,
    oracle: i % 200,
    set: i % 9,
    day: dayOfYear(1993 + (i % 31), (i * 37) % 360),
    cmc: i % 13 === 0 ? null : i % 40,
    rarity: i % 6,
    popularity: (i * 977) % 65536,
    price: i % 5 === 0 ? 0 : (i % 50) * 1.7,
  });
}
const sky = starUniverse(rows);
const ranks = computeRanks(sky);

describe("layouts", () => {
  it.each(LAYOUTS)("%s places every printing at a finite point, the same each time", (name) => {
    const a = layoutPositions(name, sky, ranks);
    expect(a.length).toBe(3 * sky.count);
    expect(a.every(Number.isFinite)).toBe(true);
    expect(layoutPositions(name, sky, computeRanks(sky))).toEqual(a);
    expect(boundRadius(a)).toBeGreaterThan(0);
  });

  it("puts a colourless artifact in the diffuse disc and a colourless land beside its arm", () => {
    // Many copies at one release day, so only the jitter spreads them.
    const many = (row: StarRow) => Array.from({ length: 400 }, (_, k) => ({ ...row, oracle: k }));
    const cat = starUniverse([...many({ types: ["artifact"], day: 5000 }), ...many({ land: true, day: 5000 })]);
    const catRanks = computeRanks(cat);
    const p = layoutPositions("galaxy", cat, catRanks);
    let artifactOff = 0;
    let landOff = 0;
    let artifactHeight = 0;
    let landHeight = 0;
    for (let i = 0; i < 800; i++) {
      const r = (30 + 290 * Math.sqrt(catRanks.chronoRank[i]!)) * (i < 400 ? 1 : 1.06);
      expect(radial(p, i)).toBeCloseTo(r, 3);
      const off = angleGap(angleOf(p, i) - r * 0.0092, ARMS.angle[0]!);
      if (i < 400) {
        artifactOff = Math.max(artifactOff, off);
        artifactHeight = Math.max(artifactHeight, Math.abs(p[3 * i + 1]!) / (26 + 0.09 * r));
      } else {
        landOff = Math.max(landOff, off);
        landHeight = Math.max(landHeight, Math.abs(p[3 * i + 1]!) / (7 + (0.028 * r) / 1.06));
      }
    }
    expect(artifactOff).toBeGreaterThan(2.5); // all the way round
    expect(landOff).toBeLessThan(0.11 + 1.5 * 0.19 + 1e-6);
    expect(artifactHeight).toBeLessThan(1.5);
    expect(artifactHeight).toBeGreaterThan(0.9);
    expect(landHeight).toBeLessThan(1.5);
  });

  it("puts the oldest printing at radius 30 and the newest at 320 in the galaxy", () => {
    const cat = starUniverse([{ identity: 2, day: 0 }, { identity: 2, day: 9000 }]);
    const p = layoutPositions("galaxy", cat, computeRanks(cat));
    expect(radial(p, 0)).toBeCloseTo(30, 3);
    expect(radial(p, 1)).toBeCloseTo(320, 3);
  });

  it("keeps each printing inside its set's cluster in the sets layout", () => {
    const clusters = setClusters(sky, ranks);
    const p = layoutPositions("sets", sky, ranks);
    for (let i = 0; i < sky.count; i++) {
      const c = 4 * sky.col.setIdx[i]!;
      const d = Math.hypot(p[3 * i]! - clusters[c]!, p[3 * i + 1]! - clusters[c + 1]!, p[3 * i + 2]! - clusters[c + 2]!);
      expect(d).toBeLessThanOrEqual(clusters[c + 3]! + 1e-3);
    }
  });

  it("rings the timeline by year and lays mana value out in height", () => {
    const cat = starUniverse([
      { day: dayOfYear(1995), cmc: 0 },
      { day: dayOfYear(2005), cmc: 16 },
      { day: dayOfYear(2005), cmc: null },
    ]);
    const p = layoutPositions("timeline", cat, computeRanks(cat));
    expect(radial(p, 0)).toBeCloseTo(40, -0.5);
    expect(radial(p, 1)).toBeCloseTo(40 + 220, -0.5);
    expect(p[1]).toBeLessThan(-12.8 + 2.8);
    expect(p[4]).toBeGreaterThan(38.4 - 2.8);
    expect(Math.abs(p[7]! + 3.2)).toBeLessThan(2.8);
  });

  it("shells the sphere by rarity", () => {
    const cat = starUniverse([0, 1, 2, 3, 4, 5].map((rarity) => ({ rarity, identity: 1 })));
    const p = layoutPositions("sphere", cat, computeRanks(cat));
    const r = (i: number) => Math.hypot(p[3 * i]!, p[3 * i + 1]!, p[3 * i + 2]!);
    [300, 232, 168, 104, 136, 136].forEach((shell, i) => expect(Math.abs(r(i) - shell)).toBeLessThan(19.5));
  });

  it("rings the unpriced beyond the priced in the price layout", () => {
    const cat = starUniverse([{ price: 100 }, { price: 0.1 }, { price: 0 }, { price: 0 }, { price: 0 }]);
    // A damaged catalogue's price column (the catalogue reads these as 0; the layout must not turn NaN).
    cat.col.price.set([NaN, -5], 3);
    const p = layoutPositions("price", cat, computeRanks(cat));
    expect(radial(p, 0)).toBeCloseTo(14, 3);
    expect(radial(p, 1)).toBeCloseTo(320, 3);
    for (const i of [2, 3, 4]) {
      expect(radial(p, i)).toBeGreaterThanOrEqual(332.8);
      expect(Math.abs(p[3 * i + 1]! + 60)).toBeLessThan(4.5);
    }
    expect(p[1]).toBeGreaterThan(Math.log10(101) * 88 - 66);
    expect(p.every(Number.isFinite)).toBe(true);
  });

  it("frames the bound sphere by the narrower of the two fields of view", () => {
    const t = (27.5 * Math.PI) / 180;
    expect(framingDistance(100, 2)).toBeCloseTo((100 / Math.sin(t)) * 1.04, 6);
    const narrow = framingDistance(100, 0.5);
    expect(narrow).toBeCloseTo((100 / Math.sin(Math.atan(0.5 * Math.tan(t)))) * 1.04, 6);
    expect(narrow).toBeGreaterThan(framingDistance(100, 1));
  });

  it("makes each layout once, on first use", () => {
    const book = new LayoutBook(sky);
    const first = book.get("sphere");
    expect(book.get("sphere")).toBe(first);
    expect(first.bound).toBe(boundRadius(first.positions));
  });
});
