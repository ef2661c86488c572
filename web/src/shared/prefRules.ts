// Value rules shared by the main window's preferences and the companion pages' view of them.

export const DEFAULT_OPACITY = 0.92;
export const MIN_OPACITY = 0.55;
export const MAX_OPACITY = 1;

export type OverlayDensity = "cozy" | "compact" | "minimal";
export type OverlayWindowMode = "overlay" | "companion";

// A number or numeric text rounded to 0.01 and held within 0.55..1; anything that is not a finite
// number (after the usual conversion, so null counts as 0) gives 0.92.
export function clampOpacity(value: unknown): number {
  if (value === undefined) return DEFAULT_OPACITY;
  let n: number;
  if (typeof value === "number") n = value;
  else if (typeof value === "string") n = value.trim() === "" ? 0 : Number(value);
  else if (value === null || typeof value === "boolean") n = Number(value);
  else return DEFAULT_OPACITY;
  if (!Number.isFinite(n)) return DEFAULT_OPACITY;
  const rounded = Math.round(n * 100) / 100;
  return Math.min(MAX_OPACITY, Math.max(MIN_OPACITY, rounded));
}

// "cozy" and "minimal" stay; anything else is "compact".
export function normaliseDensity(value: unknown): OverlayDensity {
  return value === "cozy" || value === "minimal" ? value : "compact";
}

// "companion" stays; anything else is "overlay".
export function normaliseWindowMode(value: unknown): OverlayWindowMode {
  return value === "companion" ? "companion" : "overlay";
}

// Booleans whose default is on: only a stored false turns them off.
export const onUnlessFalse = (value: unknown): boolean => value !== false;
// Booleans whose default is off: only a stored true turns them on.
export const offUnlessTrue = (value: unknown): boolean => value === true;
