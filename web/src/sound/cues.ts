// The sound cues as data: five cues in each of three sets, each cue a few synthesised notes. Nothing
// here touches the audio API; `synth.ts` turns a cue into nodes and `player.ts` plays it.
import type { SoundCueSet } from "../prefs/prefs";

export type CueId = "win" | "loss" | "draw" | "rankup" | "ui";
export type { SoundCueSet };

export const CUES: readonly { id: CueId; label: string; description: string }[] = [
  { id: "win", label: "Victory", description: "Match win" },
  { id: "loss", label: "Defeat", description: "Match loss" },
  { id: "draw", label: "Draw", description: "Drawn game" },
  { id: "rankup", label: "Rank up", description: "Ladder step" },
  { id: "ui", label: "Soft click", description: "Light UI tick" },
];

export const CUE_SETS: readonly { id: SoundCueSet; label: string; description: string; mood: string }[] = [
  { id: "soft", label: "Arena Soft", description: "Quiet sine taps that sit under the game", mood: "Polite" },
  { id: "crystal", label: "Crystal Chimes", description: "Glassier bells — clearer pitch, still short", mood: "Bright" },
  { id: "tabletop", label: "Tabletop Thunk", description: "Muted wood-pluck feel — less digital", mood: "Warm" },
];

export interface CueNote {
  wave: OscillatorType;
  // Hz.
  frequency: number;
  // Seconds, before the release.
  duration: number;
  // Seconds from the cue's start.
  delay: number;
  peak: number;
  // 0..1: adds a slightly detuned second voice.
  partial?: number;
  // Adds a short filtered noise burst at the note's start.
  noise?: boolean;
}

type NoteRow = [frequency: number, duration: number, delay: number, peak: number, partial?: number];

function notes(wave: OscillatorType, noise: boolean, rows: NoteRow[]): CueNote[] {
  return rows.map(([frequency, duration, delay, peak, partial]) => {
    const note: CueNote = { wave, frequency, duration, delay, peak };
    if (partial !== undefined) note.partial = partial;
    if (noise) note.noise = true;
    return note;
  });
}

const CUE_NOTES: Readonly<Record<SoundCueSet, Readonly<Record<CueId, readonly CueNote[]>>>> = {
  soft: {
    win: notes("sine", false, [[392, 0.08, 0, 0.06], [494, 0.1, 0.07, 0.07], [587, 0.14, 0.15, 0.065]]),
    loss: notes("sine", false, [[349, 0.1, 0, 0.055], [277, 0.16, 0.09, 0.05]]),
    draw: notes("sine", false, [[440, 0.09, 0, 0.05], [440, 0.09, 0.14, 0.04]]),
    rankup: notes("sine", false, [[392, 0.07, 0, 0.06], [494, 0.08, 0.06, 0.07], [587, 0.09, 0.13, 0.07], [784, 0.18, 0.22, 0.065, 0.4]]),
    ui: notes("sine", false, [[660, 0.04, 0, 0.035]]),
  },
  crystal: {
    win: notes("triangle", false, [[659, 0.08, 0, 0.05], [831, 0.1, 0.06, 0.055], [988, 0.14, 0.13, 0.05, 0.6]]),
    loss: notes("triangle", false, [[740, 0.09, 0, 0.045], [554, 0.15, 0.08, 0.04]]),
    draw: notes("triangle", false, [[698, 0.08, 0, 0.04], [698, 0.1, 0.12, 0.035, 0.3]]),
    rankup: notes("triangle", false, [[659, 0.06, 0, 0.05], [831, 0.07, 0.05, 0.055], [988, 0.08, 0.11, 0.055], [1319, 0.2, 0.2, 0.05, 0.7]]),
    ui: notes("triangle", false, [[1047, 0.035, 0, 0.03]]),
  },
  tabletop: {
    win: notes("triangle", true, [[196, 0.07, 0, 0.07], [247, 0.09, 0.07, 0.08], [294, 0.12, 0.15, 0.07]]),
    loss: notes("triangle", true, [[220, 0.09, 0, 0.065], [165, 0.15, 0.09, 0.06]]),
    draw: notes("triangle", true, [[185, 0.08, 0, 0.055], [185, 0.08, 0.13, 0.045]]),
    rankup: notes("triangle", true, [[196, 0.06, 0, 0.07], [247, 0.07, 0.06, 0.08], [294, 0.08, 0.13, 0.08], [392, 0.16, 0.22, 0.075]]),
    ui: notes("triangle", true, [[330, 0.04, 0, 0.04]]),
  },
};

export const isCueSetId = (value: unknown): value is SoundCueSet => CUE_SETS.some((s) => s.id === value);
export const isCueId = (value: unknown): value is CueId => CUES.some((c) => c.id === value);

// The notes of one cue of one set; unknown ids give none (and so play nothing).
export function cueNotes(set: unknown, cue: unknown): readonly CueNote[] {
  if (!isCueSetId(set) || !isCueId(cue)) return [];
  return CUE_NOTES[set][cue];
}
