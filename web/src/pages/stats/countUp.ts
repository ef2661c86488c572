// The count-up of the stat tiles: a cubic ease-out from the previous value to the new one.
export const COUNT_UP_MS = 480;

// The eased value at `elapsed` ms of a count from `from` to `to`.
export function countUpValue(from: number, to: number, elapsed: number, duration = COUNT_UP_MS): number {
  if (elapsed >= duration || duration <= 0) return to;
  const x = Math.max(0, elapsed) / duration;
  return from + (to - from) * (1 - (1 - x) ** 3);
}

// Whether motion is reduced, by the preference or the system's setting.
export function motionReduced(preference: boolean): boolean {
  if (preference) return true;
  try {
    return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
  } catch {
    return false;
  }
}

// The text of a count: the given decimals, or the rounded value, with prefix and suffix.
export function countText(value: number, decimals: number, prefix = "", suffix = ""): string {
  return `${prefix}${decimals > 0 ? value.toFixed(decimals) : String(Math.round(value))}${suffix}`;
}
