// The tracker's sound cues go through here; the sound module registers the player that makes them
// heard. Without one, cues are silent.
import type { SoundCueSet } from "../prefs/prefs";

export type TrackerCue = "rankup" | "win" | "loss" | "draw";
export type CuePlayer = (cue: TrackerCue, set: SoundCueSet) => void;

let player: CuePlayer | null = null;

// Registers (or with null removes) the player of cues.
export function setCuePlayer(next: CuePlayer | null): void {
  player = next;
}

// Plays one cue of a set; a failing player is ignored.
export function playTrackerCue(cue: TrackerCue, set: SoundCueSet): void {
  try {
    player?.(cue, set);
  } catch {
    // A cue that cannot play is no reason to lose the match that caused it.
  }
}
