// Points on a circle without Math.sin and Math.cos: the layouts place every star by an angle, and
// these polynomials (after reducing the angle to a quarter turn) are several times faster than the
// built-in functions and give the same bits on every engine, which the built-ins do not promise.
// The error is below 3e-8, under a float32 step at the layouts' radii.

const HALF_PI = Math.PI / 2;
const TWO_OVER_PI = 2 / Math.PI;

/** Writes r·cos(angle) at out[k] and r·sin(angle) at out[k + 2] (the x and z of a star). */
export function putPolar(out: Float32Array | Float64Array, k: number, angle: number, r: number): void {
  const q = Math.round(angle * TWO_OVER_PI);
  const x = angle - q * HALF_PI;
  const x2 = x * x;
  const s = x * (1 + x2 * (-1 / 6 + x2 * (1 / 120 + x2 * (-1 / 5040 + x2 * (1 / 362880)))));
  const c = 1 + x2 * (-1 / 2 + x2 * (1 / 24 + x2 * (-1 / 720 + x2 * (1 / 40320 + x2 * (-1 / 3628800)))));
  switch (q & 3) {
    case 0:
      out[k] = c * r;
      out[k + 2] = s * r;
      break;
    case 1:
      out[k] = -s * r;
      out[k + 2] = c * r;
      break;
    case 2:
      out[k] = -c * r;
      out[k + 2] = -s * r;
      break;
    default:
      out[k] = s * r;
      out[k + 2] = -c * r;
  }
}
