// Plays cues on the page's one audio context. The context is made on first use and made again when it
// was closed; a suspended one is resumed first. A cue whose context is not running within five seconds
// is dropped rather than played late: a match-end chime a minute after the match would only confuse,
// while waking the device on a machine busy with the game itself can take a few seconds.
// Opening the audio device the first time can take longer than that on a busy machine, so while sounds
// are on the context is opened ahead (`prewarmCues`) and parked suspended between cues: resuming a
// parked context takes milliseconds, and a parked one costs nothing while the program sits in the tray.
import { cueNotes, type CueId, type SoundCueSet } from "./cues";
import { CUE_LEAD_S, scheduleCue } from "./synth";

export const RESUME_WAIT_MS = 5000;
export const RANKUP_AFTER_WIN_MS = 420;
// How long after a cue's last note the context is parked again.
export const PARK_AFTER_S = 0.5;
// A device that was just woken drops the first few tens of milliseconds it is handed while its output
// restarts; a cue that had to wake it starts this much later so that its first note is heard whole.
export const WAKE_LEAD_S = 0.1;

type AudioContextConstructor = new () => AudioContext;

let context: AudioContext | null = null;
// The resume in flight, shared by the cues that wait for it.
let resuming: Promise<void> | null = null;
// Context time at which the last scheduled note has stopped, and the timer that parks the context then.
let soundingUntil = 0;
let parkTimer: ReturnType<typeof setTimeout> | null = null;
// A suspend was asked for: until a resume has settled the context must not take notes, or they would
// wait for the next resume.
let parked = false;

function audioConstructor(): AudioContextConstructor | undefined {
  try {
    const scope = globalThis as { AudioContext?: AudioContextConstructor; webkitAudioContext?: AudioContextConstructor };
    return scope.AudioContext ?? scope.webkitAudioContext;
  } catch {
    return undefined;
  }
}

function openContext(): AudioContext | null {
  if (context && context.state !== "closed") return context;
  context = null;
  soundingUntil = 0;
  parked = false;
  if (parkTimer !== null) clearTimeout(parkTimer);
  parkTimer = null;
  const Make = audioConstructor();
  if (typeof Make !== "function") return null;
  try {
    context = new Make();
  } catch {
    context = null;
  }
  return context;
}

function resumeOnce(ctx: AudioContext): Promise<void> {
  if (!resuming) {
    let started: Promise<void>;
    try {
      started = Promise.resolve(ctx.resume());
    } catch (error) {
      started = Promise.reject(error);
    }
    const settled = started.finally(() => {
      if (resuming === settled) resuming = null;
    });
    void settled.then(
      () => {
        if (ctx === context) parked = false;
      },
      () => {},
    );
    resuming = settled;
  }
  return resuming;
}

// Resolves true once the context runs, false when it refuses or does not run within the wait.
function running(ctx: AudioContext): Promise<boolean> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), RESUME_WAIT_MS);
    resumeOnce(ctx).then(
      () => {
        clearTimeout(timer);
        resolve(ctx.state === "running");
      },
      () => {
        clearTimeout(timer);
        resolve(false);
      },
    );
  });
}

function park(ctx: AudioContext): void {
  if (parkTimer !== null) clearTimeout(parkTimer);
  parkTimer = null;
  try {
    if (ctx !== context || ctx.state !== "running") return;
    const left = soundingUntil + PARK_AFTER_S - ctx.currentTime;
    if (left > 0) {
      parkTimer = setTimeout(() => park(ctx), left * 1000);
      return;
    }
    parked = true;
    void Promise.resolve(ctx.suspend()).catch(() => {});
  } catch {
    // A context that cannot be parked keeps running; the next cue still finds it.
  }
}

// Cues that sound together, each `at` seconds after the first one begins.
type CuePart = { cue: CueId; at: number };

function schedule(ctx: AudioContext, parts: readonly CuePart[], set: SoundCueSet, wake = 0): void {
  try {
    const start = ctx.currentTime + CUE_LEAD_S + wake;
    for (const part of parts) {
      soundingUntil = Math.max(soundingUntil, scheduleCue(ctx, cueNotes(set, part.cue), start + part.at));
    }
    if (parkTimer === null) park(ctx);
  } catch {
    // A context that broke between cues: this cue is silent, the next one opens a new context.
  }
}

// Plays the parts on the context's own clock once it runs. Never throws.
function play(parts: readonly CuePart[], set: SoundCueSet): void {
  if (parts.every((part) => cueNotes(set, part.cue).length === 0)) return;
  const ctx = openContext();
  if (!ctx) return;
  let state: AudioContextState;
  try {
    state = ctx.state;
  } catch {
    return;
  }
  if (state === "running" && !parked) {
    schedule(ctx, parts, set);
    return;
  }
  void running(ctx).then((ok) => {
    if (ok) schedule(ctx, parts, set, WAKE_LEAD_S);
  });
}

// Plays one cue of one set now, whatever the preferences say. Never throws; unknown ids play nothing.
export function playCue(cue: CueId, set: SoundCueSet): void {
  play([{ cue, at: 0 }], set);
}

// Opens the audio device ahead of the first cue and parks it; called while sounds are on. Never throws.
export function prewarmCues(): void {
  const ctx = openContext();
  if (!ctx) return;
  try {
    if (ctx.state === "running" && !parked) {
      if (parkTimer === null) park(ctx);
      return;
    }
  } catch {
    return;
  }
  void resumeOnce(ctx).then(
    () => {
      if (parkTimer === null) park(ctx);
    },
    () => {},
  );
}

// The Settings page's preview of one cue (the pack's win when none is named).
export function previewCue(set: SoundCueSet, cue: CueId = "win"): void {
  playCue(cue, set);
}

// The pack demo: the win, then the rank-up a beat after the win is heard. Both are laid on the audio
// clock together, so the beat holds however long the device takes to wake for the win and however far
// the page's timers drift from the audio clock.
export function previewRankUpSequence(set: SoundCueSet): void {
  play(
    [
      { cue: "win", at: 0 },
      { cue: "rankup", at: RANKUP_AFTER_WIN_MS / 1000 },
    ],
    set,
  );
}

// Forgets the context (tests start each case from a page that never played).
export function resetCuePlayer(): void {
  if (parkTimer !== null) clearTimeout(parkTimer);
  context = null;
  resuming = null;
  soundingUntil = 0;
  parkTimer = null;
  parked = false;
}
