// How each printing looks as a star, computed once: colour from its identity, size and brightness from
// its popularity and rarity, and a twinkle seed so neighbours do not pulse in step.
import { ARMS } from "./arms";
import { TYPE_BITS } from "../data/columns.mjs";
import type { Universe } from "../data/universe";
import { hash } from "./jitter";

export type Rgb = readonly [number, number, number];

export const hexRgb = (hex: string): Rgb => {
  const v = parseInt(hex.slice(1), 16);
  return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
};

/** Star colour of each colour, in WUBRG order. */
export const STAR_COLOURS: readonly Rgb[] = ["#FFEEB0", "#4AA8FF", "#A96FF0", "#FF5638", "#46D972"].map(hexRgb);
const LAND = hexRgb("#CF9A63");
const COLOURLESS = hexRgb("#B4CBE6");
const GOLD = hexRgb("#FFC23D");

const RARITY_FACTOR: Readonly<Record<string, number>> = {
  common: 0.72,
  uncommon: 0.9,
  rare: 1.18,
  mythic: 1.5,
  special: 1.35,
  bonus: 1.35,
};

/** The colour of a star with this identity (land only matters without colour). */
export function starColour(identity: number, land: boolean): Rgb {
  const v = identity & 31;
  const count = ARMS.count[v]!;
  if (count === 0) return land ? LAND : COLOURLESS;
  let r = 0;
  let g = 0;
  let b = 0;
  for (let c = 0; c < 5; c++) {
    if (v & (1 << c)) {
      r += STAR_COLOURS[c]![0];
      g += STAR_COLOURS[c]![1];
      b += STAR_COLOURS[c]![2];
    }
  }
  r /= count;
  g /= count;
  b /= count;
  if (count >= 2) {
    // Multicoloured cards lean to gold, the more colours the more.
    const t = Math.min(0.62, 0.3 + 0.16 * (count - 1));
    r += (GOLD[0] - r) * t;
    g += (GOLD[1] - g) * t;
    b += (GOLD[2] - b) * t;
  }
  return [r, g, b];
}

export const rarityFactor = (rarity: string | undefined): number => (rarity && RARITY_FACTOR[rarity]) || 1;

export const starSize = (popularity: number, k: number): number => (0.42 + 2.15 * (popularity / 65535) ** 1.5) * Math.sqrt(k);
export const starBrightness = (popularity: number, k: number): number => (0.3 + 0.95 * (popularity / 65535) ** 1.25) * k;

export interface StarLook {
  /** r, g, b per printing, 0 to 255. */
  colour: Uint8Array;
  /** size, brightness per printing. */
  sizeBrightness: Float32Array;
  /** 0 to 1 per printing. */
  twinkle: Float32Array;
}

export function starLooks(cat: Universe): StarLook {
  const n = cat.count;
  const { colorIdentity, typeMask, popularity, rarity } = cat.col;
  const factors = cat.meta.rarities.map(rarityFactor);
  // 64 colour entries: identity × land.
  const palette = new Uint8Array(64 * 3);
  for (let v = 0; v < 32; v++) {
    for (let land = 0; land < 2; land++) {
      const [r, g, b] = starColour(v, land === 1);
      palette.set([Math.round(r * 255), Math.round(g * 255), Math.round(b * 255)], 3 * (v * 2 + land));
    }
  }
  const colour = new Uint8Array(3 * n);
  const sizeBrightness = new Float32Array(2 * n);
  const twinkle = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const p = 3 * ((colorIdentity[i]! & 31) * 2 + ((typeMask[i]! & TYPE_BITS.land) !== 0 ? 1 : 0));
    colour[3 * i] = palette[p]!;
    colour[3 * i + 1] = palette[p + 1]!;
    colour[3 * i + 2] = palette[p + 2]!;
    const k = factors[rarity[i]!] ?? 1;
    sizeBrightness[2 * i] = starSize(popularity[i]!, k);
    sizeBrightness[2 * i + 1] = starBrightness(popularity[i]!, k);
    twinkle[i] = hash((i ^ 0x5bd1e995) >>> 0);
  }
  return { colour, sizeBrightness, twinkle };
}
