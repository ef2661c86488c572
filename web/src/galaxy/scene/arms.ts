// The colour arms: each of the 32 colour identities (bits W 1, U 2, B 4, R 8, G 16) has a direction
// in the disc, a height band and its number of colours. Every layout that sorts by colour reads them.
import { COLOR_ORDER } from "../data/columns.mjs";
import { hash } from "./jitter";

/** The base angle of each colour's arm, in WUBRG order around the disc. */
export const BASE_ANGLES: readonly number[] = COLOR_ORDER.map((_, c) => (c * 2 * Math.PI) / 5);

export interface ArmTable {
  /** Arm angle per identity value (radians). */
  angle: Float64Array;
  /** Height band per identity value. */
  band: Float64Array;
  /** Number of colours per identity value. */
  count: Uint8Array;
}

function buildArms(): ArmTable {
  const angle = new Float64Array(32);
  const band = new Float64Array(32);
  const count = new Uint8Array(32);
  for (let v = 0; v < 32; v++) {
    let x = 0;
    let z = 0;
    let n = 0;
    for (let c = 0; c < 5; c++) {
      if (v & (1 << c)) {
        x += Math.cos(BASE_ANGLES[c]!);
        z += Math.sin(BASE_ANGLES[c]!);
        n++;
      }
    }
    // Colourless and perfectly balanced identities have no direction of their own; they get a fixed
    // one of their own so they do not all pile up on the white arm.
    angle[v] = Math.hypot(x, z) < 0.001 ? hash(Math.imul(v, 7919) >>> 0) * 2 * Math.PI : Math.atan2(z, x);
    band[v] = n <= 1 ? 0 : (n - 1) * 9 * (v % 2 === 0 ? 1 : -1);
    count[v] = n;
  }
  return { angle, band, count };
}

export const ARMS: ArmTable = buildArms();
