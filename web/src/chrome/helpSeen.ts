// Whether the tour has opened by itself once on this PC. A storage that cannot be read counts as seen,
// so a broken storage never opens the tour at every start.
import { writeText } from "../prefs/storage";

export const HELP_SEEN_KEY = "kst.helpSeen.v1";

export function helpSeen(): boolean {
  try {
    const storage = typeof localStorage === "undefined" ? undefined : localStorage;
    if (!storage) return true;
    return storage.getItem(HELP_SEEN_KEY) === "1";
  } catch {
    return true;
  }
}

export function markHelpSeen(): void {
  writeText(HELP_SEEN_KEY, "1");
}

