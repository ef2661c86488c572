// The look settings kept in the galaxy page's local storage. A stored value that cannot be read (not
// JSON, not an object, storage that throws) counts as no value: a bad setting never stops the galaxy.
import { DEFAULT_VISUAL, type GalaxyStore, type Visual } from "./store";

export const SETTINGS_KEY = "glimmerfen.settings.v2";
export const SAVE_DELAY_MS = 400;

const RANGES: Record<"bloom" | "exposure" | "starSize" | "nebula" | "dimFiltered", [number, number]> = {
  bloom: [0, 3],
  exposure: [0, 3],
  starSize: [0, 3],
  nebula: [0, 2],
  dimFiltered: [0, 1],
};
const SWITCHES = ["showNebula", "showLabels", "motionBlur", "autoRotate"] as const;

type StorageLike = Pick<Storage, "getItem" | "setItem" | "removeItem">;

// The page's storage, or null where reaching it throws (storage switched off).
export function pageStorage(win: Window): StorageLike | null {
  try {
    return win.localStorage;
  } catch {
    return null;
  }
}

// The stored settings that can be used: numbers clamped to their range, switches only as booleans.
export function readSettings(storage: StorageLike | null): Partial<Visual> {
  let text: string | null = null;
  try {
    text = storage?.getItem(SETTINGS_KEY) ?? null;
  } catch {
    return {};
  }
  if (text === null) return {};
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return {};
  const s = stored as Record<string, unknown>;
  const out: Partial<Visual> = {};
  for (const [key, [lo, hi]] of Object.entries(RANGES) as [keyof typeof RANGES, [number, number]][]) {
    const v = s[key];
    if (typeof v === "number" && Number.isFinite(v)) out[key] = Math.min(hi, Math.max(lo, v));
  }
  for (const key of SWITCHES) if (typeof s[key] === "boolean") out[key] = s[key] as boolean;
  return out;
}

const isDefaultLook = (visual: Visual): boolean =>
  (Object.keys(DEFAULT_VISUAL) as (keyof Visual)[]).every((key) => visual[key] === DEFAULT_VISUAL[key]);

// Saves the whole look 400 ms after it changed (one pending save), at once when the page is hidden.
// The default look is kept as no stored look at all, so "Reset look" (whose restored defaults are a
// change like any other) leaves nothing behind, and a later release's defaults reach the player.
// Answers the way to stop.
export function keepSettingsSaved(win: Window, store: GalaxyStore, storage: StorageLike | null): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const save = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    const visual = store.state.visual;
    try {
      if (isDefaultLook(visual)) storage?.removeItem(SETTINGS_KEY);
      else storage?.setItem(SETTINGS_KEY, JSON.stringify(visual));
    } catch {
      // A full or refused storage keeps the look for this visit only.
    }
  };
  const stop = store.on("visual", () => {
    if (timer === undefined) timer = setTimeout(save, SAVE_DELAY_MS);
  });
  const onHidden = () => {
    if (win.document.visibilityState === "hidden" && timer !== undefined) save();
  };
  win.document.addEventListener("visibilitychange", onHidden);
  return () => {
    stop();
    win.document.removeEventListener("visibilitychange", onHidden);
    if (timer !== undefined) clearTimeout(timer);
  };
}

// "Reset look": the stored look goes and the defaults come back.
export function resetLook(store: GalaxyStore, storage: StorageLike | null): void {
  try {
    storage?.removeItem(SETTINGS_KEY);
  } catch {
    // Nothing stored can be removed from a storage that refuses.
  }
  store.set("visual", { ...DEFAULT_VISUAL });
}
