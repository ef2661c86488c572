import { describe, expect, it } from "vitest";
import { pixelRatio, startTier, TierGovernor } from "./tiers";

// Feeds whole measurement windows of steady frames at one frame rate.
const frames = (gov: TierGovernor, fps: number, seconds: number, morphing = false) => {
  let last = null;
  for (let t = 0; t < seconds - 1e-9; t += 1 / fps) last = gov.frame(1 / fps, morphing) ?? last;
  return last;
};

describe("quality tiers", () => {
  it.each([
    [41, 4, 3],
    [34, 4, 3],
    [30, 4, 2],
    [26, 4, 2],
    [25, 4, 1],
    [10, 2, 0],
    [50, 3, 3],
  ])("at %i fps from tier %i goes to tier %i", (fps, from, to) => {
    const gov = new TierGovernor(from);
    frames(gov, fps, 0.45);
    expect(gov.tier).toBe(to);
  });

  it("cannot fall again for 1.6 s after a fall", () => {
    const gov = new TierGovernor(5);
    frames(gov, 30, 0.45);
    expect(gov.tier).toBe(3);
    frames(gov, 30, 1.1);
    expect(gov.tier).toBe(3);
    frames(gov, 30, 0.7);
    expect(gov.tier).toBe(1);
  });

  it("rises by one above 58 fps, then waits 9 s", () => {
    const gov = new TierGovernor(1);
    frames(gov, 60, 0.45);
    expect(gov.tier).toBe(2);
    frames(gov, 60, 8.4);
    expect(gov.tier).toBe(2);
    frames(gov, 60, 1);
    expect(gov.tier).toBe(3);
  });

  it("measures but holds still while pinned or during a layout morph", () => {
    const gov = new TierGovernor(3);
    expect(frames(gov, 20, 0.45, true)?.fps).toBeCloseTo(20, 0);
    expect(gov.tier).toBe(3);
    gov.pin(5);
    frames(gov, 5, 3);
    expect(gov.tier).toBe(5);
    gov.pin(null);
    frames(gov, 5, 0.6);
    expect(gov.tier).toBe(2);
  });

  it("reports frame rate and milliseconds per frame per window", () => {
    const gov = new TierGovernor(3);
    const m = frames(gov, 25, 0.45);
    expect(m?.fps).toBeCloseTo(25, 6);
    expect(m?.ms).toBeCloseTo(40, 6);
  });

  it("starts lower inside the main window and caps its pixel ratio", () => {
    expect([startTier(true), startTier(false)]).toEqual([2, 3]);
    expect(pixelRatio(2, true, 2)).toBeCloseTo(1.25 * 0.95, 9);
    expect(pixelRatio(3, false, 3)).toBe(2);
    expect(pixelRatio(1, false, 0)).toBe(0.78);
  });
});
