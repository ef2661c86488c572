// The fullscreen wish: stored as "1" or "0"; without a stored value it follows whether the pointer is
// coarse (a touch screen wants the whole screen, a desktop window does not).
import type { StorageLike } from "./context";

export const FULLSCREEN_KEY = "glimmerfen.fullscreen.v1";

export const coarsePointer = (win: Window): boolean => Boolean(win.matchMedia?.("(pointer: coarse)").matches);

export const fullscreenAvailable = (doc: Document): boolean => Boolean(doc.fullscreenEnabled && doc.documentElement.requestFullscreen);

export function fullscreenWish(storage: StorageLike | null, win: Window): boolean {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(FULLSCREEN_KEY) ?? null;
  } catch {
    stored = null;
  }
  return stored === "1" ? true : stored === "0" ? false : coarsePointer(win);
}

export function storeFullscreenWish(storage: StorageLike | null, on: boolean): void {
  try {
    storage?.setItem(FULLSCREEN_KEY, on ? "1" : "0");
  } catch {
    // The wish holds for this visit only.
  }
}

export function setFullscreen(doc: Document, on: boolean): void {
  const p = on ? doc.documentElement.requestFullscreen?.() : doc.fullscreenElement ? doc.exitFullscreen?.() : undefined;
  // A refused request (no user gesture, a policy) leaves the page as it is.
  void p?.catch?.(() => {});
}
