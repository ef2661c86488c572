import { describe, expect, it } from "vitest";
import { ARMS } from "./arms";
import { putPolar } from "./circle";
import { hash, unit, wobble, wobbleSalted, salt } from "./jitter";

describe("jitter", () => {
  it.each([
    [0, 0.114788],
    [1, 0.24679],
  ])("hash (%i) is %f to six places on every machine", (n, value) => {
    expect(hash(n).toFixed(6)).toBe(value.toFixed(6));
  });

  it("stays in [0, 1) over the whole 32-bit range, its ends included", () => {
    for (const n of [0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x9e3779b9, 123456789]) {
      const v = hash(n);
      expect(v).toBeGreaterThanOrEqual(0);
      expect(v).toBeLessThan(1);
    }
  });

  it("gives each stream its own values, and wobble stays inside ±1.5 around 0", () => {
    expect(unit(5, 3)).not.toBe(unit(5, 4));
    let sum = 0;
    for (let i = 0; i < 2000; i++) {
      const v = wobble(i, 7);
      expect(Math.abs(v)).toBeLessThan(1.5);
      expect(wobbleSalted(i, salt(7), salt(108), salt(209))).toBe(v);
      sum += v;
    }
    expect(Math.abs(sum / 2000)).toBeLessThan(0.05);
  });
});

describe("colour arms", () => {
  const TAU = 2 * Math.PI;
  it.each([
    ["white", 1, 0, 0, 1],
    ["blue", 2, TAU / 5, 0, 1],
    ["white-blue", 3, TAU / 10, -9, 2],
    ["blue-black", 6, (3 * TAU) / 10, 9, 2],
    ["white-blue-black, odd", 7, TAU / 5, -18, 3],
  ])("%s points between its colours with its band", (_, v, angle, band, count) => {
    expect(ARMS.angle[v]).toBeCloseTo(angle, 9);
    expect(ARMS.band[v]).toBe(band);
    expect(ARMS.count[v]).toBe(count);
  });

  it("gives colourless and the balanced five-colour identity a hashed direction", () => {
    expect(ARMS.angle[0]).toBeCloseTo(hash(0) * TAU, 12);
    expect(ARMS.angle[31]).toBeCloseTo(hash(31 * 7919) * TAU, 12);
    expect(ARMS.band[31]).toBe(-36);
  });
});

describe("points on a circle", () => {
  it("match the built-in sine and cosine within 3e-8 over many turns, both signs", () => {
    const exact = new Float64Array(3);
    let worst = 0;
    for (let a = -40; a <= 40; a += 0.000731) {
      putPolar(exact, 0, a, 1);
      worst = Math.max(worst, Math.abs(exact[0]! - Math.cos(a)), Math.abs(exact[2]! - Math.sin(a)));
    }
    expect(worst).toBeLessThan(3e-8);
  });
});
