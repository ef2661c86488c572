// Automatic quality: six tiers of nebula resolution and steps and render scale. The frame rate is
// measured over windows of at least 0.4 s; a slow window drops the tier (further the slower it is) and
// a fast one raises it by one, each followed by a cool-down so one change settles before the next.

export interface Tier {
  nebulaScale: number;
  nebulaSteps: number;
  renderScale: number;
}

export const TIERS: readonly Tier[] = [
  [0.24, 24, 0.78],
  [0.28, 28, 0.88],
  [0.34, 32, 0.95],
  [0.4, 38, 1],
  [0.46, 46, 1],
  [0.52, 54, 1],
].map(([nebulaScale, nebulaSteps, renderScale]) => ({ nebulaScale: nebulaScale!, nebulaSteps: nebulaSteps!, renderScale: renderScale! }));

export const MEASURE_SECONDS = 0.4;
export const SLOW_FPS = 42;
export const FAST_FPS = 58;
export const DROP_COOLDOWN = 1.6;
export const RISE_COOLDOWN = 9;

export const startTier = (framed: boolean): number => (framed ? 2 : 3);

/** The pixel ratio of the drawing buffer: the device's, capped lower inside the main window. */
export const pixelRatio = (devicePixelRatio: number, framed: boolean, tier: number): number =>
  Math.min(devicePixelRatio || 1, framed ? 1.25 : 2) * TIERS[tier]!.renderScale;

export interface Measurement {
  fps: number;
  ms: number;
}

export class TierGovernor {
  tier: number;
  /** A pinned tier never changes by itself (benchmarks pin one). */
  pinned = false;
  private cooldown = 0;
  private windowTime = 0;
  private windowFrames = 0;

  constructor(tier: number) {
    this.tier = tier;
  }

  pin(tier: number | null): void {
    this.pinned = tier !== null;
    if (tier !== null) this.tier = Math.min(TIERS.length - 1, Math.max(0, Math.round(tier)));
  }

  /**
   * Counts one drawn frame of dt seconds. Answers the measurement when a window closed (the caller
   * stores it in stats), else null; `morphing` holds the tier still while a layout change runs.
   */
  frame(dt: number, morphing: boolean): Measurement | null {
    this.cooldown = Math.max(0, this.cooldown - dt);
    this.windowTime += dt;
    this.windowFrames++;
    if (this.windowTime < MEASURE_SECONDS) return null;
    const fps = this.windowFrames / this.windowTime;
    const measured = { fps, ms: (this.windowTime * 1000) / this.windowFrames };
    this.windowTime = 0;
    this.windowFrames = 0;
    if (this.pinned || this.cooldown > 0 || morphing) return measured;
    if (fps < SLOW_FPS) {
      const deficit = SLOW_FPS - fps;
      const drop = deficit > 16 ? 3 : deficit > 8 ? 2 : 1;
      const next = Math.max(0, this.tier - drop);
      if (next !== this.tier) {
        this.tier = next;
        this.cooldown = DROP_COOLDOWN;
      }
    } else if (fps > FAST_FPS && this.tier < TIERS.length - 1) {
      this.tier++;
      this.cooldown = RISE_COOLDOWN;
    }
    return measured;
  }
}
