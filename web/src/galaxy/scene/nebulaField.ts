// The nebula's raw material, made once on the CPU: a tileable value-noise volume (64³ bytes, lattice
// period 8, fixed seed, so the same clouds on every machine) and, for the "sets" layout, a coarse
// density volume in which each set's cluster is a soft ball.
import { hash } from "./jitter";

export const NOISE_SIZE = 64;
const NOISE_PERIOD = 8;
const NOISE_SEED = 13;

const fade = (t: number): number => t * t * (3 - 2 * t);

/** 64³ bytes of value noise that wraps on every face (two octaves, both tiling). */
export function noiseVolume(): Uint8Array {
  const size = NOISE_SIZE;
  const field = new Float32Array(size * size * size);
  for (const [period, weight] of [
    [NOISE_PERIOD, 0.7],
    [NOISE_PERIOD * 2, 0.3],
  ] as const) {
    const lattice = new Float32Array(period * period * period);
    for (let k = 0; k < lattice.length; k++) lattice[k] = hash((Math.imul(k + 1, 0x2c1b3c6d) ^ Math.imul(NOISE_SEED + period, 0x297a2d39)) >>> 0);
    // Per axis position: the two lattice rows it lies between (wrapping) and its eased place between them.
    const cell = size / period;
    const lo = new Int32Array(size);
    const hi = new Int32Array(size);
    const t = new Float32Array(size);
    for (let p = 0; p < size; p++) {
      lo[p] = Math.floor(p / cell);
      hi[p] = (lo[p]! + 1) % period;
      t[p] = fade((p % cell) / cell);
    }
    const pp = period * period;
    let k = 0;
    for (let z = 0; z < size; z++) {
      const z0 = lo[z]! * pp;
      const z1 = hi[z]! * pp;
      const fz = t[z]!;
      for (let y = 0; y < size; y++) {
        const y0 = lo[y]! * period;
        const y1 = hi[y]! * period;
        const fy = t[y]!;
        for (let x = 0; x < size; x++, k++) {
          const x0 = lo[x]!;
          const x1 = hi[x]!;
          const fx = t[x]!;
          const a = lattice[z0 + y0 + x0]!;
          const b = lattice[z0 + y1 + x0]!;
          const c = lattice[z1 + y0 + x0]!;
          const d = lattice[z1 + y1 + x0]!;
          const c00 = a + (lattice[z0 + y0 + x1]! - a) * fx;
          const c10 = b + (lattice[z0 + y1 + x1]! - b) * fx;
          const c01 = c + (lattice[z1 + y0 + x1]! - c) * fx;
          const c11 = d + (lattice[z1 + y1 + x1]! - d) * fx;
          const c0 = c00 + (c10 - c00) * fy;
          const c1 = c01 + (c11 - c01) * fy;
          field[k]! += (c0 + (c1 - c0) * fz) * weight;
        }
      }
    }
  }
  const out = new Uint8Array(field.length);
  for (let k = 0; k < out.length; k++) out[k] = Math.round(Math.min(1, field[k]!) * 255);
  return out;
}

export const CLUSTER_VOLUME = 32;

/**
 * A density volume of the set clusters: `size`³ bytes over the cube [−extent, extent]³, each cluster
 * (x, y, z, radius in `clusters`, four numbers apiece) a soft ball of about twice its radius.
 */
export function clusterVolume(clusters: Float64Array, extent: number, size = CLUSTER_VOLUME): Uint8Array {
  const field = new Float32Array(size * size * size);
  const step = (2 * extent) / size;
  for (let c = 0; c < clusters.length; c += 4) {
    const cx = clusters[c]!;
    const cy = clusters[c + 1]!;
    const cz = clusters[c + 2]!;
    const reach = clusters[c + 3]! * 2 + step;
    const lo = (v: number) => Math.max(0, Math.floor((v - reach + extent) / step));
    const hi = (v: number) => Math.min(size - 1, Math.ceil((v + reach + extent) / step));
    for (let z = lo(cz); z <= hi(cz); z++) {
      for (let y = lo(cy); y <= hi(cy); y++) {
        for (let x = lo(cx); x <= hi(cx); x++) {
          const dx = (x + 0.5) * step - extent - cx;
          const dy = (y + 0.5) * step - extent - cy;
          const dz = (z + 0.5) * step - extent - cz;
          const q = 1 - (dx * dx + dy * dy + dz * dz) / (reach * reach);
          if (q > 0) field[(z * size + y) * size + x]! += q * q;
        }
      }
    }
  }
  const out = new Uint8Array(field.length);
  for (let k = 0; k < out.length; k++) out[k] = Math.round(Math.min(1, field[k]!) * 255);
  return out;
}
