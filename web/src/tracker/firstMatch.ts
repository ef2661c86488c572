// The one-time celebration of the first match recorded on this machine.
import { readText, writeText } from "../prefs/storage";

export const FIRST_MATCH_KEY = "kst.firstMatch.celebrated";

// True once the celebration was shown (false when storage cannot be read).
export function hasCelebratedFirstMatch(): boolean {
  return readText(FIRST_MATCH_KEY) === "1";
}

// Remembers that the celebration was shown; storage failures are ignored.
export function markFirstMatchCelebrated(): void {
  writeText(FIRST_MATCH_KEY, "1");
}

// True when the list went from no match to at least one and nothing was celebrated yet.
export function shouldCelebrateFirstMatch(before: number, after: number): boolean {
  return !hasCelebratedFirstMatch() && before === 0 && after >= 1;
}
