// What the scene reads of the star catalogue: its typed columns, the release years and the set and
// rarity lists. The catalogue itself gives more; keeping the scene to this shape lets its pure parts be
// tested on a handful of hand-made printings.

export interface StarColumns {
  nameIdx: Uint32Array;
  setIdx: Uint16Array;
  oracleIdx: Uint32Array;
  colorIdentity: Uint8Array;
  typeMask: Uint16Array;
  formatMask: Uint16Array;
  rarity: Uint8Array;
  cmc: Uint8Array;
  releaseDay: Uint16Array;
  popularity: Uint16Array;
  price: Float32Array;
}

export interface StarSet {
  code: string;
  name: string;
  type: number;
  released: number;
  count: number;
}

export interface StarCatalogue {
  readonly count: number;
  readonly col: StarColumns;
  /** Release year of each printing. */
  readonly year: ArrayLike<number>;
  readonly meta: { readonly sets: readonly StarSet[]; readonly rarities: readonly string[] };
}

export const TYPE_LAND = 32;
export const UNKNOWN_CMC = 255;
