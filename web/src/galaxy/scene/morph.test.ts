import { describe, expect, it } from "vitest";
import { initialState } from "../app/store";
import { armAnglesChanged, measureArmAngles } from "./armAngles";
import { Fade, Morph, MORPH_SECONDS, smootherstep } from "./morph";

describe("layout morph", () => {
  it("follows the smootherstep curve over 1.5 s", () => {
    const m = new Morph(Float32Array.from([0, 0, 0]));
    m.retarget(Float32Array.from([10, 0, 0]));
    const at = () => m.at(0, [0, 0, 0])[0];
    expect(at()).toBe(0);
    m.step(MORPH_SECONDS / 2);
    expect(at()).toBeCloseTo(5, 6);
    m.step(MORPH_SECONDS / 4);
    expect(at()).toBeCloseTo(10 * smootherstep(0.75), 5);
    expect(smootherstep(0.75)).toBeCloseTo(6 * 0.75 ** 5 - 15 * 0.75 ** 4 + 10 * 0.75 ** 3, 12);
    m.step(1);
    expect(at()).toBe(10);
    expect(m.running).toBe(false);
  });

  it("starts a second switch within 1.5 s from where the stars are, without a jump", () => {
    const m = new Morph(Float32Array.from([0, 0, 0, 4, 4, 4]));
    m.retarget(Float32Array.from([10, 0, 0, 4, 4, 4]));
    m.step(0.5);
    const before = m.at(0, [0, 0, 0])[0];
    const start = m.retarget(Float32Array.from([-10, 0, 0, 0, 0, 0]));
    expect(start[0]).toBeCloseTo(before, 5);
    expect(m.at(0, [0, 0, 0])[0]).toBeCloseTo(before, 5);
    expect(Array.from(start.subarray(3))).toEqual([4, 4, 4]);
    m.step(MORPH_SECONDS);
    expect(m.at(1, [0, 0, 0])).toEqual([0, 0, 0]);
  });
});

describe("filter fade", () => {
  it("fades between the old and the new visibility, and a change mid-fade starts where it is", () => {
    const f = new Fade(2);
    f.retarget(Uint8Array.from([0, 1]));
    expect([f.at(0), f.at(1)]).toEqual([1, 1]);
    f.step(0.15);
    expect(f.at(0)).toBeCloseTo(0.5, 1);
    f.retarget(Uint8Array.from([1, 1]));
    expect(f.at(0)).toBeCloseTo(0.5, 1);
    expect(f.shown(0)).toBe(true);
    f.step(0.3);
    expect(f.at(0)).toBe(1);
  });
});

describe("arm angles", () => {
  const DEFAULT_ARM_ANGLES = initialState().armAngles;
  it("measures each mono colour's mean direction and keeps a colour without one", () => {
    const positions = Float32Array.from([1, 0, 1, 2, 5, 2, 0, 0, -3, 1, 0, 0, -1, 0, 0]);
    const identity = Uint8Array.from([1, 1, 2, 4, 4]);
    const angles = measureArmAngles(positions, identity, DEFAULT_ARM_ANGLES);
    expect(angles.W).toBeCloseTo(Math.PI / 4, 9);
    expect(angles.U).toBeCloseTo(-Math.PI / 2, 9);
    expect(angles.B).toBe(DEFAULT_ARM_ANGLES.B); // two opposite stars: no direction
    expect(angles.G).toBe(DEFAULT_ARM_ANGLES.G);
    expect(armAnglesChanged(angles, DEFAULT_ARM_ANGLES)).toBe(true);
    expect(armAnglesChanged({ ...angles, W: angles.W + 0.00005 }, angles)).toBe(false);
  });
});
