// The sets bundle as the meta pages read it from the store: present once the sets feed has loaded one.
import type { Rotation, SetsBundle } from "../meta/setsReader";

export function setsBundleOf(value: unknown): SetsBundle | null {
  if (value === null || typeof value !== "object") return null;
  const v = value as { sets?: unknown; date?: unknown };
  return Array.isArray(v.sets) && typeof v.date === "string" ? (value as SetsBundle) : null;
}

// The coming Standard rotation of the sets bundle, when it names one.
export function standardRotation(sets: SetsBundle | null): Rotation | undefined {
  return sets?.formats?.standard?.rotation;
}
