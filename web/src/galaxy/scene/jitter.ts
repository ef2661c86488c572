// Deterministic jitter for star positions: the same stars land in the same places on every run and
// machine. Everything is unsigned 32-bit arithmetic; Math.imul keeps the products exact (a plain
// multiply would round beyond 2^53 and give other numbers than every other implementation).

const TWO_32 = 4294967296;

/** A value in [0, 1) from an unsigned 32-bit integer. */
export function hash(n: number): number {
  let x = Math.imul((n ^ 0x9e3779b9) >>> 0, 0x85ebca6b) >>> 0;
  x = (x ^ (x >>> 13)) >>> 0;
  x = Math.imul(x, 0xc2b2ae35) >>> 0;
  x = (x ^ (x >>> 16)) >>> 0;
  return x / TWO_32;
}

/** The salt that `unit` mixes into n for stream s; layouts compute it once per stream. */
export function salt(s: number): number {
  return Math.imul(s + 1, 0x27d4eb2d) >>> 0;
}

/** An independent value in [0, 1) for item n and stream s. */
export function unit(n: number, s: number): number {
  return hash((n ^ salt(s)) >>> 0);
}

/** A value in (−1.5, 1.5) peaked at 0: the sum of three units of streams s, s + 101, s + 202. */
export function wobble(n: number, s: number): number {
  return unit(n, s) + unit(n, s + 101) + unit(n, s + 202) - 1.5;
}

/** `wobble` with the three salts given, for loops that call it for many items. */
export function wobbleSalted(n: number, a: number, b: number, c: number): number {
  return hash((n ^ a) >>> 0) + hash((n ^ b) >>> 0) + hash((n ^ c) >>> 0) - 1.5;
}
