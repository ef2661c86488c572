// The directions of the five colour arms as the stars lie now: the minimap's wedges point along them.
// Measured from the mono-coloured printings' horizontal directions; a colour whose stars point nowhere
// in particular (a mean shorter than 0.15) keeps its last angle.
import { COLOR_ORDER, type ColorLetter } from "../data/columns.mjs";

export type ArmAngles = Record<ColorLetter, number>;

const MONO: Readonly<Record<number, number>> = { 1: 0, 2: 1, 4: 2, 8: 3, 16: 4 };

export function measureArmAngles(positions: Float32Array, identity: Uint8Array, previous: Readonly<ArmAngles>): ArmAngles {
  const sx = new Float64Array(5);
  const sz = new Float64Array(5);
  const n = new Uint32Array(5);
  for (let i = 0; i < identity.length; i++) {
    const c = MONO[identity[i]! & 31];
    if (c === undefined) continue;
    const x = positions[3 * i]!;
    const z = positions[3 * i + 2]!;
    const len = Math.sqrt(x * x + z * z);
    if (len === 0) continue;
    sx[c] += x / len;
    sz[c] += z / len;
    n[c]++;
  }
  const out = { ...previous };
  COLOR_ORDER.forEach((colour, c) => {
    if (n[c]! > 0 && Math.hypot(sx[c]!, sz[c]!) / n[c]! >= 0.15) out[colour] = Math.atan2(sz[c]!, sx[c]!);
  });
  return out;
}

/** Whether any angle moved by more than 0.0001 (smaller changes are not worth telling the store). */
export const armAnglesChanged = (a: Readonly<ArmAngles>, b: Readonly<ArmAngles>): boolean =>
  COLOR_ORDER.some((c) => Math.abs(a[c] - b[c]) > 0.0001);
