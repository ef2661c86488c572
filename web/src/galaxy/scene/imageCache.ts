// Card images for the sprites near the camera. Each image is fetched for CORS, so one that fails or
// comes without CORS headers is a failed image (never a texture the canvas would be tainted by); a
// failed image is remembered and never asked for again. At most six load at once and 180 are kept,
// the least recently used dropped first.
import * as THREE from "three";

export const MAX_LOADING = 6;
export const MAX_KEPT = 180;

export type ImageLoader = (url: string) => Promise<TexImageSource & { width: number; height: number }>;

/** Loads an image element for CORS; it fails when the host does not allow the page to read it. */
export const loadImageElement: ImageLoader = (url) =>
  new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = "anonymous";
    img.decoding = "async";
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(`image failed: ${url}`));
    img.src = url;
  });

export class ImageCache<Key> {
  private readonly kept = new Map<Key, THREE.Texture>();
  private readonly failed = new Set<Key>();
  private readonly loading = new Set<Key>();
  private readonly queue: Key[] = [];
  private disposed = false;

  constructor(
    private readonly url: (key: Key) => string,
    private readonly load: ImageLoader = loadImageElement,
    private readonly onLoaded: () => void = () => {},
  ) {}

  /** The texture when loaded; else asks for it (once) and answers null. */
  get(key: Key): THREE.Texture | null {
    const texture = this.kept.get(key);
    if (texture) {
      // Most recently used goes last.
      this.kept.delete(key);
      this.kept.set(key, texture);
      return texture;
    }
    if (!this.failed.has(key) && !this.loading.has(key) && !this.queue.includes(key)) {
      this.queue.push(key);
      this.pump();
    }
    return null;
  }

  hasFailed(key: Key): boolean {
    return this.failed.has(key);
  }

  /** Forgets queued requests for keys no longer wanted. */
  keepOnly(wanted: ReadonlySet<Key>): void {
    for (let k = this.queue.length - 1; k >= 0; k--) if (!wanted.has(this.queue[k]!)) this.queue.splice(k, 1);
  }

  get loadingCount(): number {
    return this.loading.size;
  }

  get keptCount(): number {
    return this.kept.size;
  }

  private pump(): void {
    while (this.loading.size < MAX_LOADING && this.queue.length > 0) {
      const key = this.queue.shift()!;
      this.loading.add(key);
      this.load(this.url(key)).then(
        (image) => {
          this.loading.delete(key);
          if (this.disposed) return;
          const texture = new THREE.Texture(image);
          texture.colorSpace = THREE.SRGBColorSpace;
          texture.needsUpdate = true;
          this.kept.set(key, texture);
          this.trim();
          this.onLoaded();
          this.pump();
        },
        () => {
          this.loading.delete(key);
          this.failed.add(key);
          this.pump();
        },
      );
    }
  }

  private trim(): void {
    for (const [key, texture] of this.kept) {
      if (this.kept.size <= MAX_KEPT) break;
      texture.dispose();
      this.kept.delete(key);
    }
  }

  dispose(): void {
    this.disposed = true;
    for (const t of this.kept.values()) t.dispose();
    this.kept.clear();
    this.queue.length = 0;
  }
}
