// The era rings of the galaxy layout: a faint circle at the radius where each era's printings begin,
// with its name beside it; rings fade in from camera distance 200 to 380, names from 80 to 200.
import * as THREE from "three";
import { distanceFade, type EraRing } from "./decor";
import { drawLabel, LABEL_HEIGHT, LABEL_WIDTH } from "./labelText";

const SEGMENTS = 160;
const LABEL_HEIGHT_WORLD = 26;

export class EraRings {
  readonly group = new THREE.Group();
  private readonly lines: THREE.LineLoop[] = [];
  private readonly labels: THREE.Sprite[] = [];
  private level = 0;

  constructor(rings: readonly EraRing[], doc: Document) {
    for (const ring of rings) {
      const points = new Float32Array(3 * SEGMENTS);
      for (let k = 0; k < SEGMENTS; k++) {
        const a = (k / SEGMENTS) * 2 * Math.PI;
        points.set([Math.cos(a) * ring.radius, 0, Math.sin(a) * ring.radius], 3 * k);
      }
      const geometry = new THREE.BufferGeometry();
      geometry.setAttribute("position", new THREE.BufferAttribute(points, 3));
      const line = new THREE.LineLoop(
        geometry,
        new THREE.LineBasicMaterial({ color: 0x8fa6ff, transparent: true, opacity: 0, blending: THREE.AdditiveBlending, depthTest: false, depthWrite: false }),
      );
      line.renderOrder = 0.7;
      this.lines.push(line);
      this.group.add(line);
      const canvas = doc.createElement("canvas");
      drawLabel(canvas, ring.label);
      const texture = new THREE.CanvasTexture(canvas);
      texture.colorSpace = THREE.SRGBColorSpace;
      const label = new THREE.Sprite(new THREE.SpriteMaterial({ map: texture, transparent: true, opacity: 0, depthTest: false, depthWrite: false }));
      const width = 34;
      label.scale.set(width, (width * LABEL_HEIGHT) / LABEL_WIDTH, 1);
      label.position.set(Math.cos(ring.labelAngle) * ring.radius, LABEL_HEIGHT_WORLD, Math.sin(ring.labelAngle) * ring.radius);
      label.renderOrder = 4;
      this.labels.push(label);
      this.group.add(label);
    }
  }

  /** `shown`: the galaxy layout in the exploring shell; the rings ease in and out of it. */
  update(dt: number, shown: boolean, distance: number): void {
    this.level += ((shown ? 1 : 0) - this.level) * (1 - Math.exp(-dt * 4));
    this.group.visible = this.level > 0.005;
    if (!this.group.visible) return;
    const ring = 0.22 * this.level * distanceFade(distance, 200, 380);
    const label = 0.85 * this.level * distanceFade(distance, 80, 200);
    for (const l of this.lines) (l.material as THREE.LineBasicMaterial).opacity = ring;
    for (const s of this.labels) s.material.opacity = label;
  }

  dispose(): void {
    for (const l of this.lines) {
      l.geometry.dispose();
      (l.material as THREE.Material).dispose();
    }
    for (const s of this.labels) {
      s.material.map?.dispose();
      s.material.dispose();
    }
  }
}
