// Where each printing sits in each of the six layouts (x and z horizontal, y up). Each layout is a
// pure function of the catalogue and its ranks into one Float32Array of x, y, z per printing; the
// jitter streams make them the same on every run. `LayoutBook` makes each on first use and keeps it.
import type { Layout } from "../app/store";
import { TYPE_BITS, UNKNOWN_CMC } from "../data/columns.mjs";
import type { Universe } from "../data/universe";
import { ARMS } from "./arms";
import { putPolar } from "./circle";
import { hash as jitterHash, salt } from "./jitter";
import { computeRanks, isPriced as rankedPrice, type Ranks } from "./ranks";

// Bound once here: the loops below call it a million times, and a call through the module's namespace
// (the way test runners load modules) costs several times more.
const hash = jitterHash;
const polar = putPolar;
const isPriced = rankedPrice;
const ARM_ANGLE = ARMS.angle;
const ARM_BAND = ARMS.band;
const ARM_COUNT = ARMS.count;
const NO_CMC = UNKNOWN_CMC;

const TYPE_LAND = TYPE_BITS.land;

/** The camera elevation each layout is framed at. */
export const FRAMING_ELEVATION: Readonly<Record<Layout, number>> = {
  galaxy: 1.07,
  timeline: 0.72,
  sets: 1,
  colorwheel: 0.62,
  sphere: 1.18,
  price: 1.44,
};

/** The camera's vertical field of view, degrees. */
export const FOV_DEGREES = 55;

const TAU = 2 * Math.PI;
const GOLDEN_ANGLE = Math.PI * (3 - Math.sqrt(5));

// The three salts of a wobble stream s (streams s, s + 101, s + 202).
const wobbleSalts = (s: number): [number, number, number] => [salt(s), salt(s + 101), salt(s + 202)];
const w = (i: number, a: readonly [number, number, number]): number =>
  hash((i ^ a[0]) >>> 0) + hash((i ^ a[1]) >>> 0) + hash((i ^ a[2]) >>> 0) - 1.5;
const u = (i: number, s: number): number => hash((i ^ s) >>> 0);
const manaHeight = (cmc: number): number => (cmc === NO_CMC ? 3 : Math.min(cmc, 16)) - 4;

function galaxy(cat: Universe, ranks: Ranks, out: Float32Array): void {
  const { colorIdentity, typeMask, oracleIdx, setIdx } = cat.col;
  const s11 = salt(11);
  const w3 = wobbleSalts(3);
  const w7 = wobbleSalts(7);
  // One jitter per set, so each set's printings lean the same way off their arm.
  const setLean = new Float64Array(cat.meta.sets.length);
  for (let s = 0; s < setLean.length; s++) setLean[s] = (hash(Math.imul(s, 2654435761) >>> 0) - 0.5) * 0.22;
  const chrono = ranks.chronoRank;
  for (let i = 0; i < cat.count; i++) {
    const v = colorIdentity[i]! & 31;
    const land = (typeMask[i]! & TYPE_LAND) !== 0;
    let r = 30 + 290 * Math.sqrt(chrono[i]!);
    let angle: number;
    let spread: number;
    if (v === 0 && !land) {
      // Colourless spells belong to no arm: a diffuse disc.
      angle = u(oracleIdx[i]!, s11) * TAU;
      spread = 26 + 0.09 * r;
    } else {
      angle = ARM_ANGLE[v]! + setLean[setIdx[i]!]! + w(i, w3) * 0.19;
      spread = 7 + 0.028 * r;
      if (land) r *= 1.06;
    }
    polar(out, 3 * i, angle + r * 0.0092, r);
    out[3 * i + 1] = ARM_BAND[v]! * 0.5 + w(i, w7) * spread;
  }
}

function timeline(cat: Universe, ranks: Ranks, out: Float32Array): void {
  const { cmc } = cat.col;
  const w13 = wobbleSalts(13);
  const w19 = wobbleSalts(19);
  const w23 = wobbleSalts(23);
  const { year } = cat;
  const { yearRank, yearMin } = ranks;
  for (let i = 0; i < cat.count; i++) {
    const r = 40 + (year[i]! - yearMin) * 22 + w(i, w13) * 2.2;
    polar(out, 3 * i, yearRank[i]! * TAU + w(i, w23) * 0.01, r);
    out[3 * i + 1] = manaHeight(cmc[i]!) * 3.2 + w(i, w19) * 1.8;
  }
}

/** The centre (x, y, z) and cluster radius of every set in the "sets" layout. */
export function setClusters(cat: Universe, ranks: Ranks): Float64Array {
  const sets = cat.meta.sets;
  const out = new Float64Array(4 * sets.length);
  for (let s = 0; s < sets.length; s++) {
    const order = ranks.setOrder[s]!;
    const radius = 26 * Math.sqrt(order + 0.5);
    const angle = order * GOLDEN_ANGLE;
    out[4 * s] = Math.cos(angle) * radius;
    out[4 * s + 1] = (hash(Math.imul(s, 9176) >>> 0) - 0.5) * 42 + (sets[s]!.type % 5) * 16 - 32;
    out[4 * s + 2] = Math.sin(angle) * radius;
    out[4 * s + 3] = 3 + 2.1 * Math.cbrt(Math.max(1, ranks.setPrintings[s]!));
  }
  return out;
}

function sets(cat: Universe, ranks: Ranks, out: Float32Array): void {
  const { setIdx } = cat.col;
  const clusters = setClusters(cat, ranks);
  const s23 = salt(23);
  const s29 = salt(29);
  const s31 = salt(31);
  for (let i = 0; i < cat.count; i++) {
    const c = 4 * setIdx[i]!;
    const d = (clusters[c + 3] ?? 0) * Math.cbrt(u(i, s23));
    const cosPolar = 2 * u(i, s29) - 1;
    const sinPolar = Math.sqrt(Math.max(0, 1 - cosPolar * cosPolar));
    polar(out, 3 * i, u(i, s31) * TAU, d * sinPolar);
    out[3 * i] += clusters[c] ?? 0;
    out[3 * i + 1] = (clusters[c + 1] ?? 0) + d * cosPolar;
    out[3 * i + 2] += clusters[c + 2] ?? 0;
  }
}

function colorwheel(cat: Universe, _ranks: Ranks, out: Float32Array): void {
  const { colorIdentity, typeMask, cmc } = cat.col;
  const s37 = salt(37);
  const w41 = wobbleSalts(41);
  const w43 = wobbleSalts(43);
  const w47 = wobbleSalts(47);
  for (let i = 0; i < cat.count; i++) {
    const v = colorIdentity[i]! & 31;
    const count = ARM_COUNT[v]!;
    const r = v === 0 ? 80 * Math.sqrt(u(i, s37)) : 190 * (1 - (count - 1) * 0.17) + w(i, w41) * 26;
    const angle = ARM_ANGLE[v]! + w(i, w43) * (count <= 1 ? 0.34 : 0.2);
    const land = (typeMask[i]! & TYPE_LAND) !== 0;
    polar(out, 3 * i, angle, r);
    out[3 * i + 1] = manaHeight(cmc[i]!) * 11 + w(i, w47) * 7 - (land ? 40 : 0);
  }
}

const SHELL_BY_RARITY: Readonly<Record<string, number>> = {
  common: 300,
  uncommon: 232,
  rare: 168,
  mythic: 104,
  special: 136,
  bonus: 136,
};

function sphere(cat: Universe, ranks: Ranks, out: Float32Array): void {
  const { colorIdentity, rarity } = cat.col;
  const shell = cat.meta.rarities.map((name) => SHELL_BY_RARITY[name] ?? 300);
  const w53 = wobbleSalts(53);
  const w59 = wobbleSalts(59);
  const w61 = wobbleSalts(61);
  const chrono = ranks.chronoRank;
  for (let i = 0; i < cat.count; i++) {
    const r = (shell[rarity[i]!] ?? 300) + w(i, w53) * 13;
    const azimuth = ARM_ANGLE[colorIdentity[i]! & 31]! + w(i, w59) * 0.5;
    const t = Math.min(0.999, Math.max(0.001, chrono[i]! + w(i, w61) * 0.03));
    const cosPolar = 1 - 2 * t;
    const sinPolar = Math.sqrt(1 - cosPolar * cosPolar);
    polar(out, 3 * i, azimuth, r * sinPolar);
    out[3 * i + 1] = r * cosPolar;
  }
}

function price(cat: Universe, ranks: Ranks, out: Float32Array): void {
  const { colorIdentity, price: prices } = cat.col;
  const rank = ranks.priceRank();
  const s73 = salt(73);
  const w67 = wobbleSalts(67);
  const w71 = wobbleSalts(71);
  for (let i = 0; i < cat.count; i++) {
    const p = prices[i]!;
    let r: number;
    let h: number;
    if (isPriced(p) && rank[i]! >= 0) {
      r = 14 + 306 * Math.sqrt(rank[i]!);
      h = Math.log10(1 + p) * 88 + w(i, w71) * 4;
    } else {
      // The unpriced form a low ring beyond the dearest and cheapest.
      r = 332.8 + u(i, s73) * 46;
      h = w(i, w71) * 3;
    }
    polar(out, 3 * i, ARM_ANGLE[colorIdentity[i]! & 31]! + w(i, w67) * 0.3 + r * 0.0092, r);
    out[3 * i + 1] = h - 60;
  }
}

const BUILDERS: Readonly<Record<Layout, (cat: Universe, ranks: Ranks, out: Float32Array) => void>> = {
  galaxy,
  timeline,
  sets,
  colorwheel,
  sphere,
  price,
};

/** The positions of every printing in one layout: x, y, z per printing. */
export function layoutPositions(layout: Layout, cat: Universe, ranks: Ranks): Float32Array {
  const out = new Float32Array(3 * cat.count);
  BUILDERS[layout](cat, ranks, out);
  return out;
}

/** The largest distance of a star from the origin. */
export function boundRadius(positions: Float32Array): number {
  let best = 0;
  for (let k = 0; k < positions.length; k += 3) {
    const d = positions[k]! * positions[k]! + positions[k + 1]! * positions[k + 1]! + positions[k + 2]! * positions[k + 2]!;
    if (d > best) best = d;
  }
  return Math.sqrt(best);
}

/** The camera distance at which a sphere of the bound radius fits a free area of this aspect ratio. */
export function framingDistance(bound: number, aspect: number): number {
  const t = (FOV_DEGREES / 2) * (Math.PI / 180);
  const horizontal = Math.atan(Math.max(1e-6, aspect) * Math.tan(t));
  return Math.max(bound / Math.sin(t), bound / Math.sin(horizontal)) * 1.04;
}

export interface PlacedLayout {
  name: Layout;
  positions: Float32Array;
  bound: number;
}

/** The six layouts of one catalogue, each made when first asked for. */
export class LayoutBook {
  readonly ranks: Ranks;
  private readonly made = new Map<Layout, PlacedLayout>();

  constructor(private readonly cat: Universe) {
    this.ranks = computeRanks(cat);
  }

  get(name: Layout): PlacedLayout {
    let layout = this.made.get(name);
    if (!layout) {
      const positions = layoutPositions(name, this.cat, this.ranks);
      layout = { name, positions, bound: boundRadius(positions) };
      this.made.set(name, layout);
    }
    return layout;
  }
}
