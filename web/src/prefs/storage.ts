// Local storage that never throws: a disabled, full or throwing storage reads as empty and ignores
// writes, so no storage failure reaches a render.

// The one record every window keeps its preferences in.
export const PREFS_KEY = "kst.prefs";

function storage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

// The text under `key`, or null when there is none or storage cannot be read.
export function readText(key: string): string | null {
  try {
    const value = storage()?.getItem(key);
    return typeof value === "string" ? value : null;
  } catch {
    return null;
  }
}

// The parsed JSON under `key`, or undefined when missing or unreadable.
export function readJson(key: string): unknown {
  const text = readText(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

// Stores a text; answers whether it was stored.
export function writeText(key: string, value: string): boolean {
  try {
    const s = storage();
    if (!s) return false;
    s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function writeJson(key: string, value: unknown): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return writeText(key, text);
}

export function removeKey(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Nothing to remove from a storage that cannot be reached.
  }
}

// A plain record of the object's own enumerable keys, or an empty one for anything else (arrays,
// null, texts). Reading through it never reaches a prototype.
export function ownRecord(value: unknown): Record<string, unknown> {
  const out: Record<string, unknown> = Object.create(null) as Record<string, unknown>;
  if (!value || typeof value !== "object" || Array.isArray(value)) return out;
  for (const key of Object.keys(value)) out[key] = (value as Record<string, unknown>)[key];
  return out;
}
