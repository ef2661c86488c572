import { describe, expect, it } from "vitest";
import { armFlight, introFlight, INTRO_SECONDS, skipFlight } from "./flights";
import { CameraRig, PHI_MAX, PHI_MIN, shortestTurn } from "./rig";

const run = (rig: CameraRig, seconds: number, fps: number) => {
  for (let t = 0; t < seconds; t += 1 / fps) rig.step(1 / fps);
};

describe("camera rig", () => {
  it("starts at its initial pose, looking at the origin from the heading and elevation", () => {
    const rig = new CameraRig();
    expect([rig.theta, rig.phi, rig.distance]).toEqual([Math.PI / 4, 0.34 * Math.PI, 900]);
    const [x, y, z] = rig.position();
    expect(Math.hypot(x, y, z)).toBeCloseTo(900, 6);
    expect(y).toBeCloseTo(900 * Math.cos(0.34 * Math.PI), 6);
    expect(x).toBeCloseTo(z, 6);
    expect([rig.near(), rig.far()]).toEqual([1.8, 7900]);
  });

  it("eases to its goal the same way at 10 and at 60 frames a second", () => {
    const slow = new CameraRig();
    const fast = new CameraRig();
    for (const rig of [slow, fast]) {
      rig.autoRotate = false;
      rig.aim({ distance: 100, theta: 2, target: [10, 0, 0] });
    }
    run(slow, 0.6, 10);
    run(fast, 0.6, 60);
    expect(slow.distance).toBeCloseTo(fast.distance, 0);
    expect(slow.distance).toBeCloseTo(100 + 800 * Math.exp(-6.5 * 0.6), 0);
    expect(slow.target[0]).toBeCloseTo(fast.target[0], 1);
  });

  it("takes at most a tenth of a second per step, so a stalled frame does not jump", () => {
    const rig = new CameraRig();
    rig.aim({ distance: 100 });
    rig.step(5);
    expect(rig.distance).toBeCloseTo(100 + 800 * Math.exp(-0.65), 6);
  });

  it.each([
    ["a drag down past the pole", (r: CameraRig) => r.orbit(0, 100000, 800), PHI_MIN],
    ["a drag up past the ground", (r: CameraRig) => r.orbit(0, -100000, 800), PHI_MAX],
  ])("keeps the elevation inside its range: %s", (_, move, phi) => {
    const rig = new CameraRig();
    move(rig);
    expect(rig.goal.phi).toBe(phi);
  });

  it.each([
    ["a wheel pixel", (r: CameraRig) => r.wheel(100, 0, 800), Math.exp(0.11)],
    ["a wheel line", (r: CameraRig) => r.wheel(3, 1, 800), Math.exp(3 * 16 * 0.0011)],
    ["a wheel page", (r: CameraRig) => r.wheel(1, 2, 800), Math.exp(800 * 0.0011)],
    ["a pinch apart", (r: CameraRig) => r.pinch(100, 200), 0.5 ** 1.6],
  ])("zooms by %s", (_, move, factor) => {
    const rig = new CameraRig();
    move(rig);
    expect(rig.goal.distance).toBeCloseTo(900 * factor, 6);
  });

  it("keeps the distance within 3 and 4200", () => {
    const rig = new CameraRig();
    rig.zoom(1e9);
    expect(rig.goal.distance).toBe(4200);
    rig.zoom(1e-9);
    expect(rig.goal.distance).toBe(3);
  });

  it("pans by the view's height per canvas height, along the screen", () => {
    const rig = new CameraRig();
    rig.aim({ theta: 0, phi: Math.PI / 2 });
    rig.jump(rig.goal);
    rig.pan(-100, 0, 1000);
    const perPixel = (2 * 900 * Math.tan((27.5 * Math.PI) / 180)) / 1000;
    expect(rig.goal.target[0]).toBeCloseTo(100 * perPixel, 6);
    rig.pan(0, 50, 1000);
    expect(rig.goal.target[1]).toBeCloseTo(50 * perPixel, 6);
  });

  it("flies forward along its heading on the ground", () => {
    const rig = new CameraRig();
    rig.aim({ theta: 0 });
    rig.jump(rig.goal);
    rig.fly(1, 0, 0, 0.5, false);
    expect(rig.goal.target[2]).toBeCloseTo(-0.85 * 900 * 0.5, 6);
    rig.fly(0, 0, 1, 0.5, true);
    expect(rig.goal.target[1]).toBeCloseTo(0.85 * 900 * 2.6 * 0.5, 6);
  });

  it("auto-rotates only after 2.5 s without input and not while dragging", () => {
    const rig = new CameraRig();
    const start = rig.goal.theta;
    run(rig, 2.4, 10);
    expect(rig.goal.theta).toBe(start);
    run(rig, 1, 10);
    expect(rig.goal.theta).toBeGreaterThan(start);
    const held = rig.goal.theta;
    rig.dragging = true;
    run(rig, 1, 10);
    expect(rig.goal.theta).toBe(held);
    rig.dragging = false;
    rig.orbit(0, 0, 800);
    run(rig, 1, 10);
    expect(rig.goal.theta).toBe(held);
  });

  it.each([
    [0.1, 6.2, 6.1 - 2 * Math.PI],
    [3, -3, 2 * Math.PI - 6],
    [1, 2, 1],
  ])("turns the shortest way from %f to %f", (from, to, turn) => {
    expect(shortestTurn(from, to)).toBeCloseTo(turn, 9);
  });
});

describe("flights", () => {
  it("runs the intro from close to the core out to the framing, and a skip jumps the goals to its end", () => {
    const rig = new CameraRig();
    const theta = rig.theta;
    const flight = introFlight(rig, 1.07, 700);
    expect([rig.distance, rig.phi, ...rig.target]).toEqual([48, 1.22, 8, 4, 0]);
    flight.step(rig, INTRO_SECONDS / 2);
    expect(rig.goal.distance).toBeCloseTo((48 + 700) / 2, 6);
    expect(flight.step(rig, INTRO_SECONDS / 2)).toBe(true);
    expect(rig.goal.theta).toBeCloseTo(theta + 1.85, 9);

    const other = new CameraRig();
    const again = introFlight(other, 1.07, 700);
    skipFlight(other, again);
    expect(other.goal).toMatchObject({ distance: 700, phi: 1.07, target: [0, 0, 0] });
    expect(other.rate).toBe(4.2);
  });

  it("flies to an arm the short way, dipping closer and swinging out along it on the way", () => {
    const rig = new CameraRig();
    rig.aim({ theta: 0.2 });
    rig.jump(rig.goal);
    const arm = (4 * Math.PI) / 5;
    const flight = armFlight(rig, arm, 1.07, 1000);
    expect(flight.end.theta).toBeCloseTo(0.2 + shortestTurn(0.2, Math.PI / 2 - arm), 9);
    expect(flight.end.distance).toBe(600);
    flight.step(rig, 2.15 / 2);
    const swing = [rig.goal.target[0] / Math.cos(arm), rig.goal.target[2] / Math.sin(arm)];
    expect(swing[0]).toBeCloseTo(155, 6);
    expect(swing[1]).toBeCloseTo(155, 6);
    expect(rig.goal.distance).toBeCloseTo(((900 + 600) / 2) * 0.66, 6);
    expect(flight.step(rig, 2.15 / 2)).toBe(true);
    expect(rig.goal.target.map((v) => Math.abs(v) < 1e-9)).toEqual([true, true, true]);
  });
});
