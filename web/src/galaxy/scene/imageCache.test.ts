import { describe, expect, it } from "vitest";
import { ImageCache, MAX_KEPT, MAX_LOADING } from "./imageCache";

// A loader whose requests the test answers one by one.
function loader() {
  const pending = new Map<string, { resolve(v: { width: number; height: number }): void; reject(e: Error): void }>();
  const asked: string[] = [];
  const load = (url: string) =>
    new Promise<{ width: number; height: number }>((resolve, reject) => {
      asked.push(url);
      pending.set(url, { resolve, reject });
    });
  const settle = async (url: string, ok: boolean) => {
    const p = pending.get(url)!;
    pending.delete(url);
    if (ok) p.resolve({ width: 146, height: 204 });
    else p.reject(new Error("no CORS"));
    await new Promise((r) => setTimeout(r, 0));
  };
  return { load: load as never, asked, pending, settle };
}

describe("card image cache", () => {
  it("loads at most six at once and starts the next as one ends", async () => {
    const l = loader();
    const cache = new ImageCache<number>((i) => `img/${i}`, l.load);
    for (let i = 0; i < 10; i++) expect(cache.get(i)).toBeNull();
    expect(l.asked.length).toBe(MAX_LOADING);
    await l.settle("img/0", true);
    expect(l.asked.length).toBe(MAX_LOADING + 1);
    expect(cache.get(0)).not.toBeNull();
  });

  it("never asks again for an image that failed (no CORS answer is a failure too)", async () => {
    const l = loader();
    const cache = new ImageCache<number>((i) => `img/${i}`, l.load);
    cache.get(1);
    await l.settle("img/1", false);
    expect(cache.hasFailed(1)).toBe(true);
    expect(cache.get(1)).toBeNull();
    expect(l.asked).toEqual(["img/1"]);
  });

  it("forgets queued requests no longer wanted", async () => {
    const l = loader();
    const cache = new ImageCache<number>((i) => `img/${i}`, l.load);
    for (let i = 0; i < 8; i++) cache.get(i);
    cache.keepOnly(new Set([7]));
    for (let i = 0; i < 6; i++) await l.settle(`img/${i}`, true);
    expect(l.asked).toEqual(["img/0", "img/1", "img/2", "img/3", "img/4", "img/5", "img/7"]);
  });

  it("keeps at most 180, dropping the least recently used", async () => {
    const l = loader();
    const cache = new ImageCache<number>((i) => `img/${i}`, l.load);
    for (let i = 0; i <= MAX_KEPT; i++) {
      cache.get(i);
      await l.settle(`img/${i}`, true);
      // The first one stays in use.
      cache.get(0);
    }
    expect(cache.keptCount).toBe(MAX_KEPT);
    expect(cache.get(0)).not.toBeNull();
    expect(cache.get(1)).toBeNull();
  });
});
