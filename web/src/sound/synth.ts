// Builds the nodes of one cue on an audio context: an enveloped oscillator per note, a detuned second
// voice for notes with a partial, and a short low-passed noise burst for the warm set's plucks. Works on
// any BaseAudioContext, so an offline context renders exactly what a live one would play.
import type { CueNote } from "./cues";

// Every cue starts this far after "now", so its first attack is never clipped by the scheduling itself.
export const CUE_LEAD_S = 0.01;
const FLOOR_GAIN = 0.0001;
const ATTACK_S = 0.008;
const PARTIAL_PEAK = 0.35;
const NOISE_MAX_S = 0.04;
const NOISE_FALL_S = 0.05;
// Triangle notes this low sound hollow without a little breath at the attack.
const LOW_TRIANGLE_HZ = 300;

// When a note's tail ends: R = max(0.04, 0.55 × D). The gain reaches the floor at D + 0.15 R and the
// oscillator stops at D + R.
export function noteRelease(duration: number): number {
  return Math.max(0.04, 0.55 * duration);
}

export function noteStop(note: CueNote, start: number): number {
  return start + note.duration + noteRelease(note.duration);
}

export function hasNoiseBurst(note: CueNote): boolean {
  return note.noise === true || (note.wave === "triangle" && note.frequency < LOW_TRIANGLE_HZ);
}

function envelope(param: AudioParam, start: number, peak: number, duration: number): void {
  param.setValueAtTime(FLOOR_GAIN, start);
  param.exponentialRampToValueAtTime(peak, start + ATTACK_S);
  param.exponentialRampToValueAtTime(FLOOR_GAIN, start + duration + 0.15 * noteRelease(duration));
}

function voice(ctx: BaseAudioContext, note: CueNote, frequency: number, peak: number, start: number): void {
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = note.wave;
  osc.frequency.setValueAtTime(frequency, start);
  envelope(gain.gain, start, peak, note.duration);
  osc.connect(gain);
  gain.connect(ctx.destination);
  osc.start(start);
  osc.stop(noteStop(note, start));
}

function noiseBurst(ctx: BaseAudioContext, note: CueNote, peak: number, start: number, random: () => number): void {
  const length = Math.floor(ctx.sampleRate * Math.min(NOISE_MAX_S, note.duration));
  if (length <= 0) return;
  const buffer = ctx.createBuffer(1, length, ctx.sampleRate);
  const samples = buffer.getChannelData(0);
  for (let i = 0; i < length; i++) samples[i] = (random() * 2 - 1) * (1 - i / length);
  const source = ctx.createBufferSource();
  source.buffer = buffer;
  const filter = ctx.createBiquadFilter();
  filter.type = "lowpass";
  filter.frequency.setValueAtTime(note.noise === true ? 1200 : 900, start);
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(0.5 * peak, start);
  gain.gain.exponentialRampToValueAtTime(FLOOR_GAIN, start + NOISE_FALL_S);
  source.connect(filter);
  filter.connect(gain);
  gain.connect(ctx.destination);
  source.start(start);
}

// Schedules every note of a cue whose start is `start` (context time, s) and answers when its last
// oscillator stops. Cues never cut each other: a second cue simply overlaps the first.
export function scheduleCue(
  ctx: BaseAudioContext,
  notes: readonly CueNote[],
  start: number,
  random: () => number = Math.random,
): number {
  let end = start;
  for (const note of notes) {
    const at = start + note.delay;
    const peak = Math.max(0.001, note.peak);
    voice(ctx, note, note.frequency, peak, at);
    if (note.partial !== undefined && note.partial > 0) {
      voice(ctx, note, note.frequency * (1 + 0.02 * note.partial), PARTIAL_PEAK * peak, at);
    }
    if (hasNoiseBurst(note)) {
      try {
        noiseBurst(ctx, note, peak, at, random);
      } catch {
        // A cue without its breath of noise still says what happened.
      }
    }
    end = Math.max(end, noteStop(note, at));
  }
  return end;
}
