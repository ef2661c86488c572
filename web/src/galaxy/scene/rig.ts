// The camera rig: the camera orbits a target point at a heading, elevation and distance, and each of
// those eases towards its goal every frame, so input, flights and framing only ever move goals. Stepped
// by the frame's time, so it behaves the same at 5 and at 60 frames a second.
import { FOV_DEGREES } from "./layouts";

export type Vec3 = [number, number, number];

export const RIG_RATE = 6.5;
export const AUTO_ROTATE_SPEED = 0.028;
export const AUTO_ROTATE_IDLE = 2.5;
export const PHI_MIN = 0.02;
export const PHI_MAX = Math.PI - 0.02;
export const DISTANCE_MIN = 3;
export const DISTANCE_MAX = 4200;
const MAX_STEP = 0.1;
const RATE_RECOVERY = 1.4;

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));
export const clampPhi = (phi: number): number => clamp(phi, PHI_MIN, PHI_MAX);
export const clampDistance = (d: number): number => clamp(d, DISTANCE_MIN, DISTANCE_MAX);

/** The easing fraction of one step at this rate. */
export const approach = (rate: number, dt: number): number => 1 - Math.exp(-rate * dt);

export interface Pose {
  target: Vec3;
  theta: number;
  phi: number;
  distance: number;
}

/** Camera position for a pose: the target plus distance along the heading and elevation. */
export function poseOffset(theta: number, phi: number, distance: number): Vec3 {
  const s = Math.max(1e-5, Math.sin(phi));
  return [distance * s * Math.sin(theta), distance * Math.cos(phi), distance * s * Math.cos(theta)];
}

export class CameraRig {
  target: Vec3 = [0, 0, 0];
  theta = Math.PI / 4;
  phi = 0.34 * Math.PI;
  distance = 900;
  goal: Pose = { target: [0, 0, 0], theta: Math.PI / 4, phi: 0.34 * Math.PI, distance: 900 };
  rate = RIG_RATE;
  /** Seconds since the last input; auto-rotation starts after a while of none. */
  idle = 0;
  dragging = false;
  autoRotate = true;

  /** Moves the goals to a pose with this smoothing rate (the rate eases back to the usual one). */
  aim(pose: Partial<Pose>, rate?: number): void {
    if (pose.target) this.goal.target = [...pose.target];
    if (pose.theta !== undefined) this.goal.theta = pose.theta;
    if (pose.phi !== undefined) this.goal.phi = clampPhi(pose.phi);
    if (pose.distance !== undefined) this.goal.distance = clampDistance(pose.distance);
    if (rate !== undefined) this.rate = rate;
  }

  /** Puts the camera at a pose at once. */
  jump(pose: Pose): void {
    this.aim(pose);
    this.target = [...this.goal.target];
    this.theta = this.goal.theta;
    this.phi = this.goal.phi;
    this.distance = this.goal.distance;
  }

  /** Input arrived: auto-rotation waits again. */
  touched(): void {
    this.idle = 0;
  }

  step(dtSeconds: number): void {
    const dt = Math.min(MAX_STEP, Math.max(0, dtSeconds));
    this.idle += dt;
    if (this.autoRotate && !this.dragging && this.idle >= AUTO_ROTATE_IDLE) this.goal.theta += AUTO_ROTATE_SPEED * dt;
    const a = approach(this.rate, dt);
    this.theta += (this.goal.theta - this.theta) * a;
    this.phi += (this.goal.phi - this.phi) * a;
    this.distance += (this.goal.distance - this.distance) * a;
    for (let k = 0; k < 3; k++) this.target[k] = this.target[k]! + (this.goal.target[k]! - this.target[k]!) * a;
    this.rate += (RIG_RATE - this.rate) * approach(RATE_RECOVERY, dt);
  }

  position(): Vec3 {
    const o = poseOffset(this.theta, this.phi, this.distance);
    return [this.target[0] + o[0], this.target[1] + o[1], this.target[2] + o[2]];
  }

  near(): number {
    return Math.max(0.1, this.distance * 0.002);
  }

  far(): number {
    return Math.max(4000, 6 * this.distance + 2500);
  }

  // Input, in canvas pixels.

  orbit(dx: number, dy: number, canvasHeight: number): void {
    const perPixel = 2.6 / Math.max(1, canvasHeight);
    this.goal.theta -= dx * perPixel;
    this.goal.phi = clampPhi(this.goal.phi - dy * perPixel);
    this.touched();
  }

  pan(dx: number, dy: number, canvasHeight: number): void {
    const perPixel = (2 * this.distance * Math.tan((FOV_DEGREES / 2) * (Math.PI / 180))) / Math.max(1, canvasHeight);
    const [right, up] = this.screenAxes();
    for (let k = 0; k < 3; k++) this.goal.target[k] = this.goal.target[k]! + (-dx * right[k]! + dy * up[k]!) * perPixel;
    this.touched();
  }

  /** Zooms by a factor of the goal distance (above 1 moves away). */
  zoom(factor: number): void {
    if (Number.isFinite(factor) && factor > 0) this.goal.distance = clampDistance(this.goal.distance * factor);
    this.touched();
  }

  pinch(oldSpread: number, newSpread: number): void {
    if (oldSpread > 0 && newSpread > 0) this.zoom((oldSpread / newSpread) ** 1.6);
  }

  wheel(deltaY: number, deltaMode: number, canvasHeight: number): void {
    const unit = deltaMode === 1 ? 16 : deltaMode === 2 ? canvasHeight : 1;
    this.zoom(Math.exp(deltaY * unit * 0.0011));
  }

  /** Flies the target: forward/right along the ground under the camera's heading, up straight up. */
  fly(forward: number, right: number, up: number, dt: number, fast: boolean): void {
    const speed = 0.85 * this.distance * (fast ? 2.6 : 1) * dt;
    const f: Vec3 = [-Math.sin(this.theta), 0, -Math.cos(this.theta)];
    const r: Vec3 = [Math.cos(this.theta), 0, -Math.sin(this.theta)];
    this.goal.target[0] += (forward * f[0] + right * r[0]) * speed;
    this.goal.target[1] += up * speed;
    this.goal.target[2] += (forward * f[2] + right * r[2]) * speed;
    this.touched();
  }

  /** The camera's right and up directions on screen. */
  screenAxes(): [Vec3, Vec3] {
    const right: Vec3 = [Math.cos(this.theta), 0, -Math.sin(this.theta)];
    const back = poseOffset(this.theta, this.phi, 1);
    // up = back × right
    const up: Vec3 = [
      back[1] * right[2] - back[2] * right[1],
      back[2] * right[0] - back[0] * right[2],
      back[0] * right[1] - back[1] * right[0],
    ];
    return [right, up];
  }
}

/** The shortest signed turn from one heading to another. */
export function shortestTurn(from: number, to: number): number {
  const tau = 2 * Math.PI;
  let d = (to - from) % tau;
  if (d > Math.PI) d -= tau;
  if (d < -Math.PI) d += tau;
  return d;
}
