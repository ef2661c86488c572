// Camera flights: scripted moves that drive the rig's goals over time. The intro flight sweeps in
// from close to the core; the arm flight swings out along one colour's arm. Both are stepped by the
// frame's time and end on the pose they aim at, so skipping one is jumping to that pose.
import { CameraRig, shortestTurn, type Pose, type Vec3 } from "./rig";

export const INTRO_SECONDS = 45;
export const ARM_SECONDS = 2.15;
export const SKIP_RATE = 4.2;

export const smoothstep = (s: number): number => {
  const t = Math.min(1, Math.max(0, s));
  return t * t * (3 - 2 * t);
};

export interface Flight {
  readonly kind: "intro" | "arm";
  /** Moves the rig's goals for the time now elapsed; true when the flight is over. */
  step(rig: CameraRig, dt: number): boolean;
  /** The pose the flight ends on. */
  readonly end: Pose;
}

const lerp = (a: number, b: number, t: number): number => a + (b - a) * t;
const lerp3 = (a: Vec3, b: Vec3, t: number): Vec3 => [lerp(a[0], b[0], t), lerp(a[1], b[1], t), lerp(a[2], b[2], t)];

export function introFlight(rig: CameraRig, elevation: number, framing: number): Flight {
  const start: Pose = { target: [8, 4, 0], theta: rig.theta, phi: 1.22, distance: 48 };
  const end: Pose = { target: [0, 0, 0], theta: rig.theta + 1.85, phi: elevation, distance: framing };
  rig.jump(start);
  let t = 0;
  return {
    kind: "intro",
    end,
    step(r, dt) {
      t += dt;
      const s = smoothstep(t / INTRO_SECONDS);
      r.aim({
        target: lerp3(start.target, end.target, s),
        theta: lerp(start.theta, end.theta, s),
        phi: lerp(start.phi, end.phi, s),
        distance: lerp(start.distance, end.distance, s),
      });
      return t >= INTRO_SECONDS;
    },
  };
}

export function armFlight(rig: CameraRig, armAngle: number, elevation: number, framing: number): Flight {
  const from: Pose = { target: [...rig.goal.target], theta: rig.goal.theta, phi: rig.goal.phi, distance: rig.goal.distance };
  const heading = from.theta + shortestTurn(from.theta, Math.PI / 2 - armAngle);
  const end: Pose = { target: [0, 0, 0], theta: heading, phi: elevation, distance: Math.min(rig.distance, framing * 0.6) };
  const along: Vec3 = [Math.cos(armAngle), 0, Math.sin(armAngle)];
  let t = 0;
  return {
    kind: "arm",
    end,
    step(r, dt) {
      t += dt;
      const p = Math.min(1, t / ARM_SECONDS);
      const s = smoothstep(p);
      const swing = Math.sin(Math.PI * p);
      const base = lerp3(from.target, end.target, s);
      r.aim({
        target: [base[0] + along[0] * 155 * swing, base[1], base[2] + along[2] * 155 * swing],
        theta: lerp(from.theta, end.theta, s),
        phi: lerp(from.phi, end.phi, s),
        distance: lerp(from.distance, end.distance, s) * (1 - 0.34 * swing),
      });
      return p >= 1;
    },
  };
}

/** Ends a flight at once: the goals jump to its end and the rig eases there briskly. */
export function skipFlight(rig: CameraRig, flight: Flight): void {
  rig.aim(flight.end, SKIP_RATE);
}
