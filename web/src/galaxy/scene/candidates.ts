// Which stars get a card image and which a name label. Both are chosen at fixed intervals from the
// visible stars by a score, into fixed-size arrays kept sorted, so a choice costs one pass and no
// sorting of the whole sky.

/** The best `capacity` items by score, highest first, kept by insertion into a sorted array. */
export class TopList {
  readonly index: Int32Array;
  readonly score: Float64Array;
  size = 0;

  constructor(readonly capacity: number) {
    this.index = new Int32Array(capacity);
    this.score = new Float64Array(capacity);
  }

  clear(): void {
    this.size = 0;
  }

  /** The lowest score an item needs to get in. */
  get floor(): number {
    return this.size < this.capacity ? -Infinity : this.score[this.size - 1]!;
  }

  offer(item: number, score: number): void {
    if (this.size === this.capacity && score <= this.score[this.size - 1]!) return;
    let k = this.size < this.capacity ? this.size++ : this.size - 1;
    while (k > 0 && this.score[k - 1]! < score) {
      this.score[k] = this.score[k - 1]!;
      this.index[k] = this.index[k - 1]!;
      k--;
    }
    this.score[k] = score;
    this.index[k] = item;
  }

  items(): number[] {
    return Array.from(this.index.subarray(0, this.size));
  }
}

export const IMAGE_LIMIT = 48;
export const IMAGE_NEAR = 240;
export const LABEL_LIMIT = 14;
export const LABEL_POOL = 4000;

/** The radius around the camera within which stars may show their image. */
export const imageRadius = (cameraDistance: number): number => Math.min(190, Math.max(42, cameraDistance * 1.9));

export const imageScore = (popularity: number, d2: number, radius: number): number => popularity / 65535 + (1 - d2 / (radius * radius)) * 0.35;

export const labelScore = (popularity: number, d2: number): number => popularity / 65535 + 0.25 / (1 + d2 * 0.0004);

/** The printings of the catalogue in falling popularity, the first `limit` of them. */
export function mostPopular(popularity: Uint16Array, limit: number): Uint32Array {
  const top = new TopList(Math.min(limit, popularity.length));
  for (let i = 0; i < popularity.length; i++) if (popularity[i]! > top.floor || top.size < top.capacity) top.offer(i, popularity[i]!);
  return Uint32Array.from(top.items());
}

export interface PlacedLabel {
  x: number;
  y: number;
}

/** Whether a label at (x, y) in device coordinates keeps clear of the screen's edge and of the others. */
export function labelFits(x: number, y: number, placed: readonly PlacedLabel[]): boolean {
  if (Math.abs(x) > 0.94 || Math.abs(y) > 0.94) return false;
  return placed.every((p) => Math.abs(p.x - x) >= 0.28 || Math.abs(p.y - y) >= 0.062);
}
