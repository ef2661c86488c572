import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeAudioContext, installFakeAudio, type FakeGain, type FakeOscillator } from "../testing/fakeAudio";
import { CUE_SETS, CUES, cueNotes } from "./cues";
import { playCue, prewarmCues, previewCue, previewRankUpSequence, resetCuePlayer, RESUME_WAIT_MS } from "./player";
import { scheduleCue } from "./synth";

let undo: () => void = () => {};
beforeEach(() => {
  vi.useFakeTimers();
  resetCuePlayer();
});
afterEach(() => {
  undo();
  vi.useRealTimers();
});

const flush = () => vi.advanceTimersByTimeAsync(0);
const gainOf = (osc: FakeOscillator) => osc.outputs[0] as FakeGain;
const onlyContext = () => {
  expect(FakeAudioContext.made).toHaveLength(1);
  return FakeAudioContext.made[0]!;
};

describe("a cue's notes on the context", () => {
  it("start at now + 10 ms + their delay, with the attack, the fall and the stop of their length", () => {
    undo = installFakeAudio({ currentTime: 2 });
    playCue("win", "crystal");
    const ctx = onlyContext();
    const [a, b, c, partial] = ctx.oscillators();
    expect(ctx.oscillators().map((o) => [o.type, o.frequency.events[0]!.value])).toEqual([
      ["triangle", 659],
      ["triangle", 831],
      ["triangle", 988],
      ["triangle", 988 * 1.012],
    ]);
    ctx.oscillators().forEach((o, i) => expect(o.startedAt).toBeCloseTo([2.01, 2.07, 2.14, 2.14][i]!, 12));
    // 0.14 s note: R = 0.077; the gain reaches the floor at D + 0.15 R and the voice stops at D + R.
    expect(c!.stoppedAt).toBeCloseTo(2.14 + 0.14 + 0.077, 9);
    expect(partial!.stoppedAt).toBe(c!.stoppedAt);
    const fall = gainOf(c!).gain.events;
    expect(fall.map((e) => e.kind)).toEqual(["set", "exp", "exp"]);
    expect(fall[0]).toMatchObject({ kind: "set", value: 0.0001 });
    expect(fall[0]!.time).toBeCloseTo(2.14, 12);
    expect(fall[1]!.value).toBe(0.05);
    expect(fall[1]!.time).toBeCloseTo(2.148, 9);
    expect(fall[2]!.value).toBe(0.0001);
    expect(fall[2]!.time).toBeCloseTo(2.14 + 0.14 + 0.15 * 0.077, 9);
    expect(gainOf(partial!).gain.events[1]!.value).toBeCloseTo(0.35 * 0.05, 12);
    // Short notes keep a release of at least 40 ms.
    expect(a!.stoppedAt).toBeCloseTo(2.01 + 0.08 + 0.044, 9);
    expect(b!.stoppedAt).toBeCloseTo(2.07 + 0.1 + 0.055, 9);
    for (const osc of ctx.oscillators()) expect(gainOf(osc).outputs[0]).toBe(ctx.destination);
  });

  it("gives a silent peak the smallest audible gain instead of a ramp to zero", () => {
    undo = installFakeAudio();
    const ctx = new FakeAudioContext();
    scheduleCue(ctx as unknown as BaseAudioContext, [{ wave: "sine", frequency: 440, duration: 0.1, delay: 0, peak: 0 }], 0);
    expect(gainOf(ctx.oscillators()[0]!).gain.events[1]!.value).toBe(0.001);
  });

  it.each(CUE_SETS.flatMap((set) => CUES.map((cue) => [set.id, cue.id] as const)))(
    "%s %s: noise bursts only on the warm set's notes and low triangles",
    (set, cue) => {
      undo = installFakeAudio();
      const ctx = new FakeAudioContext();
      scheduleCue(ctx as unknown as BaseAudioContext, cueNotes(set, cue), 1);
      const notes = cueNotes(set, cue);
      const bursts = ctx.bufferSources();
      expect(bursts.length).toBe(set === "tabletop" ? notes.length : 0);
      bursts.forEach((burst, i) => {
        const note = notes[i]!;
        expect(burst.startedAt).toBeCloseTo(1 + note.delay, 12);
        expect(burst.buffer!.length).toBe(Math.floor(48000 * Math.min(0.04, note.duration)));
        const filter = burst.outputs[0] as unknown as { frequency: { events: { value: number }[] } };
        expect(filter.frequency.events[0]!.value).toBe(1200);
      });
    },
  );

  it("adds a 900 Hz burst to an unflagged triangle below 300 Hz, fading to nothing at its end", () => {
    undo = installFakeAudio();
    const ctx = new FakeAudioContext();
    scheduleCue(ctx as unknown as BaseAudioContext, [{ wave: "triangle", frequency: 299, duration: 0.02, delay: 0.1, peak: 0.1 }], 0, () => 0.99);
    const [burst] = ctx.bufferSources();
    const samples = burst!.buffer!.data;
    expect(samples.length).toBe(960);
    expect(samples[0]).toBeCloseTo(0.98, 6);
    expect(Math.abs(samples[959]!)).toBeLessThan(0.002);
    const filter = burst!.outputs[0] as unknown as { frequency: { events: { value: number }[] }; outputs: FakeGain[] };
    expect(filter.frequency.events[0]!.value).toBe(900);
    expect(filter.outputs[0]!.gain.events).toEqual([
      { kind: "set", value: 0.05, time: 0.1 },
      { kind: "exp", value: 0.0001, time: 0.1 + 0.05 },
    ]);
  });
});

describe("the player", () => {
  it("resumes a suspended context before it schedules, a little later while its output restarts, and reuses the one context", async () => {
    undo = installFakeAudio({ state: "suspended", currentTime: 5 });
    playCue("ui", "soft");
    const ctx = onlyContext();
    expect(ctx.log).toEqual(["resume"]);
    await flush();
    expect(ctx.log.slice(0, 2)).toEqual(["resume", "oscillator"]);
    expect(ctx.oscillators()[0]!.startedAt).toBeCloseTo(5.11, 12);
    playCue("ui", "soft");
    expect(FakeAudioContext.made).toHaveLength(1);
    expect(ctx.log.filter((c) => c === "resume")).toHaveLength(1);
    expect(ctx.oscillators()).toHaveLength(2);
  });

  // The audio clock as a device keeps it: from the moment the test starts, in steps of `stepMs` (a device
  // that reports its time once per output buffer reads behind the page's timers).
  const audioClock = (ctx: FakeAudioContext, stepMs: number) => {
    const t0 = Date.now();
    Object.defineProperty(ctx, "currentTime", { get: () => (Math.floor((Date.now() - t0) / stepMs) * stepMs) / 1000 });
  };

  it.each<[string, Parameters<typeof installFakeAudio>[0], number]>([
    ["on a device that already plays, whose clock reads in 40 ms steps", {}, 40],
    ["on a parked device that wakes in 6 ms", { state: "suspended", resume: "late", resumeAfterMs: 6 }, 1],
    ["on a device busy with the game that wakes in two seconds", { state: "suspended", resume: "late", resumeAfterMs: 2000 }, 1],
  ])("starts the pack demo's rank-up 420 ms after its win is heard, %s", async (_name, options, stepMs) => {
    undo = installFakeAudio(options);
    previewRankUpSequence("tabletop");
    const ctx = onlyContext();
    audioClock(ctx, stepMs);
    const parkedAt: number[] = [];
    const suspend = ctx.suspend.bind(ctx);
    ctx.suspend = () => {
      parkedAt.push(ctx.currentTime);
      return suspend();
    };
    await vi.advanceTimersByTimeAsync(4000);
    const notes = ctx.oscillators();
    expect(notes.map((o) => o.frequency.events[0]!.value)).toEqual([196, 247, 294, 196, 247, 294, 392]);
    const winStart = notes[0]!.startedAt!;
    const rankup = notes.slice(3);
    rankup.forEach((o, i) => expect(o.startedAt! - winStart).toBeCloseTo(0.42 + [0, 0.06, 0.13, 0.22][i]!, 9));
    // The device is parked once, half a second after the rank-up has rung out.
    expect(parkedAt).toHaveLength(1);
    expect(parkedAt[0]!).toBeGreaterThanOrEqual(Math.max(...rankup.map((o) => o.stoppedAt!)) + 0.5 - 1e-9);
  });

  it("drops the whole demo when the device does not wake in time", async () => {
    undo = installFakeAudio({ state: "suspended", resume: "hang" });
    previewRankUpSequence("soft");
    await vi.advanceTimersByTimeAsync(RESUME_WAIT_MS + 1000);
    expect(onlyContext().oscillators()).toEqual([]);
  });

  it("previews the pack's win when no cue is named", () => {
    undo = installFakeAudio();
    previewCue("soft");
    expect(onlyContext().oscillators().map((o) => o.frequency.events[0]!.value)).toEqual([392, 494, 587]);
  });

  const failures: [string, () => () => void][] = [
    ["no audio constructor", () => installFakeAudio({}, null)],
    ["a constructor that throws", () => installFakeAudio({}, function Broken() {
      throw new Error("no audio device");
    })],
    ["a resume that rejects", () => installFakeAudio({ state: "suspended", resume: "reject" })],
    ["a resume that throws", () => installFakeAudio({ state: "suspended", resume: "throw" })],
    ["a resume that never settles", () => installFakeAudio({ state: "suspended", resume: "hang" })],
  ];

  it.each(failures)("%s: silence, nothing thrown, and the next working cue plays", async (_name, install) => {
    undo = install();
    expect(() => playCue("win", "soft")).not.toThrow();
    await vi.advanceTimersByTimeAsync(1500);
    const scheduled = FakeAudioContext.made.flatMap((c) => c.oscillators());
    expect(scheduled).toEqual([]);
    undo();
    undo = installFakeAudio();
    resetCuePlayer();
    playCue("win", "soft");
    expect(onlyContext().oscillators()).toHaveLength(3);
  });

  it.each<[string, number, number]>([
    ["a device that wakes in two seconds, as on a machine busy with the game, still plays the cue", 2000, 3],
    ["a device that wakes only after the wait drops the cue", RESUME_WAIT_MS + 1000, 0],
  ])("%s", async (_name, resumeAfterMs, notes) => {
    undo = installFakeAudio({ state: "suspended", resume: "late", resumeAfterMs });
    playCue("win", "soft");
    const ctx = onlyContext();
    await vi.advanceTimersByTimeAsync(resumeAfterMs + 1000);
    expect(ctx.oscillators()).toHaveLength(notes);
  });

  it("after a dropped cue the next one plays", async () => {
    undo = installFakeAudio({ state: "suspended", resume: "hang" });
    playCue("win", "soft");
    const ctx = onlyContext();
    await vi.advanceTimersByTimeAsync(RESUME_WAIT_MS);
    ctx.state = "running";
    await vi.advanceTimersByTimeAsync(1000);
    expect(ctx.oscillators()).toEqual([]);
    playCue("loss", "soft");
    expect(ctx.oscillators().map((o) => o.frequency.events[0]!.value)).toEqual([349, 277]);
  });

  it("opens the device ahead when asked, parks it between cues, and resumes it before the next", async () => {
    undo = installFakeAudio({ state: "suspended" });
    prewarmCues();
    const ctx = onlyContext();
    await flush();
    expect(ctx.log).toEqual(["resume"]);
    ctx.currentTime = 0.5;
    await vi.advanceTimersByTimeAsync(500);
    expect(ctx.log).toEqual(["resume", "suspend"]);
    // A cue on the parked context resumes it first and is parked again half a second after its end.
    playCue("ui", "soft");
    expect(ctx.log.at(-1)).toBe("resume");
    await flush();
    expect(ctx.log.slice(2)).toEqual(["resume", "oscillator", "gain"]);
    const stop = ctx.oscillators()[0]!.stoppedAt!;
    ctx.currentTime = stop + 0.49;
    await vi.advanceTimersByTimeAsync(stop * 1000 + 10);
    expect(ctx.log.at(-1)).toBe("gain");
    ctx.currentTime = stop + 0.5;
    await vi.advanceTimersByTimeAsync(600);
    expect(ctx.log.at(-1)).toBe("suspend");
  });

  it("never hands notes to a context it has just asked to suspend", async () => {
    undo = installFakeAudio();
    playCue("ui", "soft");
    const ctx = onlyContext();
    ctx.currentTime = 1;
    await vi.advanceTimersByTimeAsync(1000);
    expect(ctx.log.at(-1)).toBe("suspend");
    // The fake's state changes at once; a real context still reads "running" for a moment.
    ctx.state = "running";
    playCue("ui", "soft");
    expect(ctx.oscillators()).toHaveLength(1);
    expect(ctx.log.at(-1)).toBe("resume");
    await flush();
    expect(ctx.oscillators()).toHaveLength(2);
  });

  it("opens a new context when the old one was closed", () => {
    undo = installFakeAudio();
    playCue("ui", "crystal");
    FakeAudioContext.made[0]!.state = "closed";
    playCue("ui", "crystal");
    expect(FakeAudioContext.made).toHaveLength(2);
    expect(FakeAudioContext.made[1]!.oscillators()).toHaveLength(1);
  });

  it("keeps the notes of a cue whose noise buffer cannot be made", () => {
    undo = installFakeAudio({ failBuffers: true });
    expect(() => playCue("win", "tabletop")).not.toThrow();
    const ctx = onlyContext();
    expect(ctx.oscillators()).toHaveLength(3);
    expect(ctx.bufferSources()).toEqual([]);
  });

  it.each([
    ["an unknown cue", "fanfare", "soft"],
    ["an unknown set", "win", "loud"],
    ["a set id from the prototype", "win", "toString"],
  ])("plays nothing for %s and opens no context", (_name, cue, set) => {
    undo = installFakeAudio();
    playCue(cue as never, set as never);
    expect(FakeAudioContext.made).toEqual([]);
  });
});
