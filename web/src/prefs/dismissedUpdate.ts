import { readText, removeKey, writeText } from "./storage";

export const DISMISSED_UPDATE_KEY = "kst.dismissedUpdateVersion";
export const LAST_SEEN_VERSION_KEY = "kst.lastSeenVersion";
export const OBSOLETE_META_URL_KEY = "kst.metaUrl";

// The last update version the user dismissed, or null.
export function readDismissedUpdateVersion(): string | null {
  const v = readText(DISMISSED_UPDATE_KEY);
  return v === null || v === "" ? null : v;
}

// Stores the dismissed version, or removes the key when there is none.
export function writeDismissedUpdateVersion(version: string | null): void {
  if (version === null || version === "") removeKey(DISMISSED_UPDATE_KEY);
  else writeText(DISMISSED_UPDATE_KEY, version);
}
