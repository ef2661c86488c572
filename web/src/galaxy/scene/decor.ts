// The numbers behind the decorations: the selected card's printing trail, the era rings of the galaxy
// layout, and how dense the nebula and the core glow are for what is shown.
import type { Layout } from "../app/store";

export const TRAIL_POINTS = 48;

/** At most `limit` printings, evenly sampled from a list in release order, both ends kept. */
export function sampleEvenly(printings: readonly number[], limit: number): number[] {
  if (printings.length <= limit) return [...printings];
  return Array.from({ length: limit }, (_, k) => printings[Math.round((k * (printings.length - 1)) / (limit - 1))]!);
}

/**
 * The trail through a card's printings (x, y, z per point, in release order): each point is pulled
 * 46% towards the trail's mean horizontal direction at its own radius, so the line reads as one
 * stroke out from the core, and its heights are smoothed once.
 */
export function trailPoints(positions: Float32Array, printings: readonly number[]): Float32Array {
  const picks = sampleEvenly(printings, TRAIL_POINTS);
  const n = picks.length;
  let mx = 0;
  let mz = 0;
  for (const i of picks) {
    const len = Math.hypot(positions[3 * i]!, positions[3 * i + 2]!);
    if (len > 0) {
      mx += positions[3 * i]! / len;
      mz += positions[3 * i + 2]! / len;
    }
  }
  const mlen = Math.hypot(mx, mz);
  const out = new Float32Array(3 * n);
  picks.forEach((i, k) => {
    const x = positions[3 * i]!;
    const z = positions[3 * i + 2]!;
    const r = Math.hypot(x, z);
    out[3 * k] = mlen > 0 ? x + ((mx / mlen) * r - x) * 0.46 : x;
    out[3 * k + 2] = mlen > 0 ? z + ((mz / mlen) * r - z) * 0.46 : z;
  });
  for (let k = 0; k < n; k++) {
    const y = (j: number) => positions[3 * picks[Math.min(n - 1, Math.max(0, j))]! + 1]!;
    out[3 * k + 1] = 0.25 * y(k - 1) + 0.5 * y(k) + 0.25 * y(k + 1);
  }
  return out;
}

/** The trail's colour from its star's: brighter and paler, each channel capped at 1. */
export const trailColour = (rgb: readonly [number, number, number]): [number, number, number] =>
  rgb.map((c) => Math.min(1, c * 1.25 + 0.22)) as [number, number, number];

export const TRAIL_LAYOUTS: ReadonlySet<Layout> = new Set(["galaxy", "timeline", "price"]);

export interface EraRing {
  label: string;
  radius: number;
  /** Angle of its label around the ring. */
  labelAngle: number;
}

const ERAS: readonly [string, number][] = [
  ["Alpha", 1993],
  ["Revised", 1994],
  ["Modern", 2003],
];
const RING_GAP = 78;

/**
 * The era rings: one at the galaxy radius of the first printing of each era's year (and of the newest
 * year), at least 78 apart, a ring too close to the one inside it pushed outward. `firstRank(year)`
 * answers the release rank (0 to 1) of that year's first printing, or null when the year has none.
 */
export function eraRings(newestYear: number, firstRank: (year: number) => number | null): EraRing[] {
  const eras = [...ERAS.filter(([, y]) => y < newestYear), [String(newestYear), newestYear] as [string, number]];
  const rings: EraRing[] = [];
  for (const [label, year] of eras) {
    const rank = firstRank(year);
    if (rank === null) continue;
    let radius = 30 + 290 * Math.sqrt(rank);
    const inner = rings[rings.length - 1];
    if (inner && radius < inner.radius + RING_GAP) radius = inner.radius + RING_GAP;
    rings.push({ label, radius, labelAngle: 0.62 + (rings.length % 2 === 0 ? -0.16 : 0.16) });
  }
  return rings;
}

/** How much a fade between two camera distances shows at this distance (0 to 1). */
export const distanceFade = (distance: number, from: number, to: number): number => Math.min(1, Math.max(0, (distance - from) / (to - from)));

export interface DensityInput {
  layout: Layout;
  showNebula: boolean;
  matchCount: number;
  total: number;
  /** A highlight is lit while the filter holds no cards of its own. */
  highlightOnly: boolean;
  selected: boolean;
}

const NEBULA_BY_LAYOUT: Readonly<Record<Layout, number>> = { galaxy: 1, sets: 0.42, timeline: 0.7, colorwheel: 0.75, sphere: 0.75, price: 0.75 };

/** The densities the nebula and the core glow ease towards: fainter as the sky narrows. */
export function densityGoals(d: DensityInput): { nebula: number; core: number } {
  if (!d.showNebula) return { nebula: 0, core: 0 };
  let s = 0.12 + 0.88 * (d.total > 0 ? d.matchCount / d.total : 1);
  if (d.highlightOnly) s *= 0.4;
  if (d.selected) s *= 0.42;
  return { nebula: NEBULA_BY_LAYOUT[d.layout] * s, core: (d.layout === "galaxy" ? 1 : 0.45) * s };
}
