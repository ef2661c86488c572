// Orders that several layouts share, computed once per catalogue: release order overall and within a
// year, set order, and (only when the price layout first asks) price order. Release days are 16-bit,
// so release order is a counting sort: linear, and stable, which gives the "ties by index" rule free.
import type { Universe } from "../data/universe";

export interface Ranks {
  /** Release order of each printing, 0 (oldest) to 1 (newest). */
  chronoRank: Float32Array;
  /** Release order within its year, 0 to 1. */
  yearRank: Float32Array;
  /** Position of each set in release order (indexed by set). */
  setOrder: Uint32Array;
  /** Printings counted per set (indexed by set). */
  setPrintings: Uint32Array;
  yearMin: number;
  yearMax: number;
  /** Price order, 0 (dearest) to 1, or −1 for an unpriced printing; made on first call. */
  priceRank(): Float32Array;
}

const DAYS = 65536;

/** Printing indexes in release order (ties by index). */
export function releaseOrder(days: Uint16Array): Uint32Array {
  const n = days.length;
  const start = new Uint32Array(DAYS + 1);
  for (let i = 0; i < n; i++) start[days[i]! + 1]!++;
  for (let d = 0; d < DAYS; d++) start[d + 1]! += start[d]!;
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[start[days[i]!]!++] = i;
  return order;
}

/** A price that counts as priced: finite and above 0. */
export const isPriced = (price: number): boolean => price > 0 && price < Infinity;

/**
 * Priced printings by price, dearest first, ties by index. The key packs the price's bit pattern (for
 * a positive float it grows with the value) above the index, so one native sort of a Float64Array does
 * it; catalogues too large for the packing fall back to a comparator.
 */
export function priceOrder(prices: Float32Array): Uint32Array {
  const n = prices.length;
  const bits = new Uint32Array(prices.buffer, prices.byteOffset, n);
  let priced = 0;
  for (let i = 0; i < n; i++) if (isPriced(prices[i]!)) priced++;
  const indexBits = Math.max(1, Math.ceil(Math.log2(n + 1)));
  if (indexBits <= 21) {
    const shift = 2 ** indexBits;
    const keys = new Float64Array(priced);
    let k = 0;
    for (let i = 0; i < n; i++) if (isPriced(prices[i]!)) keys[k++] = (0xffffffff - bits[i]!) * shift + i;
    keys.sort();
    const order = new Uint32Array(priced);
    for (let j = 0; j < priced; j++) order[j] = keys[j]! % shift;
    return order;
  }
  const order = new Uint32Array(priced);
  let k = 0;
  for (let i = 0; i < n; i++) if (isPriced(prices[i]!)) order[k++] = i;
  return order.sort((a, b) => prices[b]! - prices[a]! || a - b);
}

export function computeRanks(cat: Universe): Ranks {
  const n = cat.count;
  const { releaseDay, setIdx, price } = cat.col;
  const order = releaseOrder(releaseDay.subarray(0, n));
  const chronoRank = new Float32Array(n);
  const spanAll = Math.max(1, n - 1);
  for (let r = 0; r < n; r++) chronoRank[order[r]!] = r / spanAll;

  let yearMin = Infinity;
  let yearMax = -Infinity;
  for (let i = 0; i < n; i++) {
    const y = cat.year[i]!;
    if (y < yearMin) yearMin = y;
    if (y > yearMax) yearMax = y;
  }
  if (n === 0) yearMin = yearMax = 1993;
  const years = yearMax - yearMin + 1;
  const perYear = new Uint32Array(years);
  for (let i = 0; i < n; i++) perYear[cat.year[i]! - yearMin]!++;
  const seen = new Uint32Array(years);
  const yearRank = new Float32Array(n);
  for (let r = 0; r < n; r++) {
    const i = order[r]!;
    const y = cat.year[i]! - yearMin;
    yearRank[i] = seen[y]!++ / Math.max(1, perYear[y]! - 1);
  }

  const sets = cat.meta.sets;
  const bySet = Array.from(sets.keys()).sort((a, b) => sets[a]!.released - sets[b]!.released || a - b);
  const setOrder = new Uint32Array(sets.length);
  bySet.forEach((s, position) => (setOrder[s] = position));
  const setPrintings = new Uint32Array(sets.length);
  for (let i = 0; i < n; i++) if (setIdx[i]! < sets.length) setPrintings[setIdx[i]!]!++;

  let prices: Float32Array | undefined;
  const priceRank = (): Float32Array => {
    if (prices) return prices;
    const ranked = priceOrder(price.subarray(0, n));
    prices = new Float32Array(n).fill(-1);
    const span = Math.max(1, ranked.length - 1);
    for (let r = 0; r < ranked.length; r++) prices[ranked[r]!] = r / span;
    return prices;
  };
  return { chronoRank, yearRank, setOrder, setPrintings, yearMin, yearMax, priceRank };
}
