// The two blends the stars run on the graphics processor: the layout morph (positions, 1.5 s along a
// smootherstep) and the filter fade (visibility, 0.3 s along a smoothstep). The processor only needs
// the two ends and a fraction; the same numbers here give any star's place on the CPU, and a change
// that arrives mid-blend starts the next one from where the stars are, so nothing jumps.
import { smoothstep } from "./flights";

export const MORPH_SECONDS = 1.5;
export const FADE_SECONDS = 0.3;

export const smootherstep = (s: number): number => {
  const t = Math.min(1, Math.max(0, s));
  return t * t * t * (t * (6 * t - 15) + 10);
};

/** The layout morph: from and to positions (x, y, z per star) and the time run so far. */
export class Morph {
  from: Float32Array;
  to: Float32Array;
  elapsed = MORPH_SECONDS;

  constructor(initial: Float32Array) {
    this.from = initial;
    this.to = initial;
  }

  get fraction(): number {
    return smootherstep(this.elapsed / MORPH_SECONDS);
  }

  get running(): boolean {
    return this.elapsed < MORPH_SECONDS;
  }

  step(dt: number): void {
    this.elapsed = Math.min(MORPH_SECONDS, this.elapsed + dt);
  }

  /** Starts towards new positions from the current ones; answers the new start buffer. */
  retarget(to: Float32Array): Float32Array {
    const f = this.fraction;
    if (f >= 1) this.from = this.to;
    else if (f > 0) {
      const now = new Float32Array(this.to.length);
      for (let k = 0; k < now.length; k++) now[k] = this.from[k]! + (this.to[k]! - this.from[k]!) * f;
      this.from = now;
    }
    this.to = to;
    this.elapsed = 0;
    return this.from;
  }

  /** Where star i is now. */
  at(i: number, out: [number, number, number]): [number, number, number] {
    const f = this.fraction;
    for (let k = 0; k < 3; k++) {
      const a = this.from[3 * i + k]!;
      out[k] = a + (this.to[3 * i + k]! - a) * f;
    }
    return out;
  }
}

/** The filter fade between two visibility masks (0 to 255 per star). */
export class Fade {
  from: Uint8Array;
  to: Uint8Array;
  elapsed = FADE_SECONDS;

  constructor(count: number) {
    this.from = new Uint8Array(count).fill(255);
    this.to = new Uint8Array(count).fill(255);
  }

  get fraction(): number {
    return smoothstep(this.elapsed / FADE_SECONDS);
  }

  step(dt: number): void {
    this.elapsed = Math.min(FADE_SECONDS, this.elapsed + dt);
  }

  /** Starts a fade towards a 0/1 mask, from the visibility each star has now. */
  retarget(mask: Uint8Array): void {
    const f = this.fraction;
    const next = this.from;
    for (let i = 0; i < mask.length; i++) {
      const a = this.from[i]!;
      next[i] = f >= 1 ? this.to[i]! : Math.round(a + (this.to[i]! - a) * f);
    }
    this.from = next;
    const to = new Uint8Array(mask.length);
    for (let i = 0; i < mask.length; i++) to[i] = mask[i] ? 255 : 0;
    this.to = to;
    this.elapsed = 0;
  }

  /** Visibility of star i now, 0 to 1. */
  at(i: number): number {
    const a = this.from[i]!;
    return (a + (this.to[i]! - a) * this.fraction) / 255;
  }

  /** Whether star i is, or is becoming, visible. */
  shown(i: number): boolean {
    return this.to[i]! > 0;
  }
}
