// The galaxy's filter state and the one pass that turns it into a visibility mask.
import { COLOR_BITS, FLAG_BITS, FORMATS, TYPE_BITS, UNKNOWN_CMC, type ColorLetter, type TypeName } from "./columns.mjs";

export type ColorMatch = "any" | "exact" | "subset";

export interface CardFilter {
  colors: Set<ColorLetter>;
  colorMatch: ColorMatch;
  includeColorless: boolean;
  types: Set<TypeName>;
  /** Rarity indexes. */
  rarities: Set<number>;
  /** Format names. */
  formats: Set<string>;
  /** Set indexes. */
  sets: Set<number>;
  years: [number, number];
  cmc: [number, number];
  query: string;
  hideReprints: boolean;
  hideDigital: boolean;
  hideTokens: boolean;
  /** Oracle ids. */
  oracles: Set<number>;
}

export const CMC_OPEN_END = 30;

export function defaultFilter(): CardFilter {
  return {
    colors: new Set(),
    colorMatch: "any",
    includeColorless: false,
    types: new Set(),
    rarities: new Set(),
    formats: new Set(),
    sets: new Set(),
    years: [1993, 2030],
    cmc: [0, CMC_OPEN_END],
    query: "",
    hideReprints: false,
    hideDigital: false,
    hideTokens: true,
    oracles: new Set(),
  };
}

// What the pass reads of the catalogue.
export interface FilterSource {
  readonly count: number;
  readonly col: {
    readonly colorIdentity: Uint8Array;
    readonly typeMask: Uint16Array;
    readonly formatMask: Uint16Array;
    readonly rarity: Uint8Array;
    readonly setIdx: Uint16Array;
    readonly oracleIdx: Uint32Array;
    readonly nameIdx: Uint32Array;
    readonly cmc: Uint8Array;
    readonly flags: Uint8Array;
  };
  readonly year: Uint16Array;
  /** Marks (1) every name index whose lower-case name contains `query` (already lower-cased). */
  markNames(query: string): Uint8Array;
}

function bitsOf<K extends string>(names: Iterable<K>, table: Readonly<Record<string, number>>): number {
  let bits = 0;
  for (const n of names) bits |= table[n] ?? 0;
  return bits;
}

// Writes 1 or 0 per printing into `mask` and answers the number of 1s.
export function applyFilter(u: FilterSource, f: CardFilter, mask: Uint8Array): number {
  const { colorIdentity, typeMask, formatMask, rarity, setIdx, oracleIdx, nameIdx, cmc, flags } = u.col;
  const year = u.year;
  const wantColors = bitsOf(f.colors, COLOR_BITS);
  const wantTypes = bitsOf(f.types, TYPE_BITS);
  let wantFormats = 0;
  for (const name of f.formats) {
    const at = FORMATS.indexOf(name);
    if (at >= 0) wantFormats |= 1 << at;
  }
  const rarities = f.rarities.size > 0 ? f.rarities : null;
  const sets = f.sets.size > 0 ? f.sets : null;
  const oracles = f.oracles.size > 0 ? f.oracles : null;
  const query = f.query.trim().toLowerCase();
  const marks = query !== "" ? u.markNames(query) : null;
  const [yearFrom, yearTo] = f.years;
  const [cmcFrom, cmcTo] = f.cmc;
  const cmcOpen = cmcTo >= CMC_OPEN_END;
  const tokenBits = TYPE_BITS.token | TYPE_BITS.artSeries;
  const { hideDigital, hideReprints, hideTokens, includeColorless, colorMatch } = f;
  let shown = 0;
  for (let i = 0; i < u.count; i++) {
    let keep = 1;
    const fl = flags[i];
    const ty = typeMask[i];
    const mv = cmc[i];
    const y = year[i];
    if (hideDigital && (fl & FLAG_BITS.digital) !== 0) keep = 0;
    else if (hideReprints && (fl & FLAG_BITS.reprint) !== 0) keep = 0;
    else if (hideTokens && (ty & tokenBits) !== 0) keep = 0;
    else if (wantTypes !== 0 && (ty & wantTypes) === 0) keep = 0;
    else if (y < yearFrom || y > yearTo) keep = 0;
    else if (mv !== UNKNOWN_CMC && (mv < cmcFrom || (!cmcOpen && mv > cmcTo))) keep = 0;
    else if (wantColors !== 0) {
      const id = colorIdentity[i];
      if (id === 0) {
        if (!includeColorless) keep = 0;
      } else if (colorMatch === "exact") {
        if (id !== wantColors) keep = 0;
      } else if (colorMatch === "subset") {
        if ((id & ~wantColors) !== 0) keep = 0;
      } else if ((id & wantColors) === 0) keep = 0;
    }
    if (keep === 1) {
      if (wantFormats !== 0 && (formatMask[i] & wantFormats) === 0) keep = 0;
      else if (rarities !== null && !rarities.has(rarity[i])) keep = 0;
      else if (sets !== null && !sets.has(setIdx[i])) keep = 0;
      else if (oracles !== null && !oracles.has(oracleIdx[i])) keep = 0;
      else if (marks !== null && marks[nameIdx[i]] === 0) keep = 0;
    }
    mask[i] = keep;
    shown += keep;
  }
  return shown;
}
