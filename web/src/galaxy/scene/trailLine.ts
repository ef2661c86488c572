// The selected card's printing trail as one fat line (three's screen-space lines, 1.85 px wide),
// fading in over 0.28 s and out faster when the card or the layout no longer wants it.
import * as THREE from "three";
import { Line2 } from "three/examples/jsm/lines/Line2.js";
import { LineGeometry } from "three/examples/jsm/lines/LineGeometry.js";
import { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";

const OPACITY = 0.78;
const FADE_IN = 0.28;
const FADE_OUT = 0.12;

export class PrintingTrail {
  readonly material = new LineMaterial({ linewidth: 1.85, transparent: true, opacity: 0, depthTest: false, depthWrite: false, worldUnits: false });
  private line: Line2 | null = null;
  readonly group = new THREE.Group();
  private level = 0;
  private wanted = false;

  /** Shows a trail through these points (x, y, z each) in this colour; null hides it. */
  show(points: Float32Array | null, colour?: readonly [number, number, number]): void {
    if (!points || points.length < 6) {
      this.wanted = false;
      return;
    }
    this.clearLine();
    const geometry = new LineGeometry();
    geometry.setPositions(points);
    this.line = new Line2(geometry, this.material);
    this.line.frustumCulled = false;
    this.line.renderOrder = 2;
    this.line.computeLineDistances();
    this.group.add(this.line);
    if (colour) this.material.color.setRGB(colour[0], colour[1], colour[2]);
    this.wanted = true;
    this.level = 0;
  }

  hide(): void {
    this.wanted = false;
  }

  setResolution(width: number, height: number): void {
    this.material.resolution.set(width, height);
  }

  update(dt: number, allowed: boolean): void {
    const goal = this.wanted && allowed ? 1 : 0;
    const rate = dt / (goal > this.level ? FADE_IN : FADE_OUT);
    this.level = goal > this.level ? Math.min(goal, this.level + rate) : Math.max(goal, this.level - rate);
    this.material.opacity = OPACITY * this.level;
    this.group.visible = this.level > 0.005 && this.line !== null;
    if (this.level === 0 && !this.wanted) this.clearLine();
  }

  private clearLine(): void {
    if (!this.line) return;
    this.group.remove(this.line);
    this.line.geometry.dispose();
    this.line = null;
  }

  dispose(): void {
    this.clearLine();
    this.material.dispose();
  }
}
