// Name labels over the sky: up to 14, chosen every 0.22 s from the most popular visible printings in
// front of the camera (one per card), placed so none crowds another or the screen's edge. Close in,
// with a card selected, only its label shows.
import * as THREE from "three";
import { LABEL_LIMIT, LABEL_POOL, labelFits, labelScore, mostPopular, TopList, type PlacedLabel } from "./candidates";
import { drawLabel, LABEL_HEIGHT, LABEL_WIDTH } from "./labelText";

const CHOOSE_SECONDS = 0.22;
const FADE_TAU = 0.12;
/** Label height on screen, CSS pixels. */
const LABEL_PX = 19;
const KEPT_TEXTURES = 64;

export interface LabelStars {
  popularity: Uint16Array;
  oracle: Uint32Array;
  shown(i: number): boolean;
  at(i: number, out: [number, number, number]): [number, number, number];
  name(i: number): string;
}

interface Slot {
  sprite: THREE.Sprite;
  star: number;
  opacity: number;
}

export class NameLabels {
  readonly group = new THREE.Group();
  private readonly popular: Uint32Array;
  private readonly slots: Slot[] = [];
  private readonly textures = new Map<string, THREE.CanvasTexture>();
  private readonly pool = new TopList(512);
  private wanted = new Set<number>();
  private sinceChoice = Infinity;
  private readonly p: [number, number, number] = [0, 0, 0];
  private readonly v = new THREE.Vector3();

  constructor(
    private readonly stars: LabelStars,
    private readonly doc: Document,
  ) {
    this.popular = mostPopular(stars.popularity, LABEL_POOL);
    for (let k = 0; k < LABEL_LIMIT; k++) {
      const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ transparent: true, opacity: 0, depthTest: false, depthWrite: false, sizeAttenuation: false }));
      sprite.center.set(0.5, -0.35);
      sprite.visible = false;
      sprite.renderOrder = 4;
      this.group.add(sprite);
      this.slots.push({ sprite, star: -1, opacity: 0 });
    }
  }

  private texture(name: string): THREE.CanvasTexture {
    let t = this.textures.get(name);
    if (t) {
      this.textures.delete(name);
      this.textures.set(name, t);
      return t;
    }
    const canvas = this.doc.createElement("canvas");
    drawLabel(canvas, name);
    t = new THREE.CanvasTexture(canvas);
    t.colorSpace = THREE.SRGBColorSpace;
    this.textures.set(name, t);
    for (const [key, old] of this.textures) {
      if (this.textures.size <= KEPT_TEXTURES) break;
      if (this.slots.some((s) => s.sprite.material.map === old)) continue;
      old.dispose();
      this.textures.delete(key);
    }
    return t;
  }

  private choose(camera: THREE.PerspectiveCamera, selected: number, onlySelected: boolean): void {
    const wanted = new Set<number>();
    if (onlySelected) {
      if (selected >= 0) wanted.add(selected);
      this.wanted = wanted;
      return;
    }
    const eye = camera.position;
    this.pool.clear();
    for (const i of this.popular) {
      if (!this.stars.shown(i)) continue;
      const p = this.stars.at(i, this.p);
      this.v.set(p[0], p[1], p[2]).applyMatrix4(camera.matrixWorldInverse);
      if (this.v.z >= 0) continue;
      const d2 = (p[0] - eye.x) ** 2 + (p[1] - eye.y) ** 2 + (p[2] - eye.z) ** 2;
      this.pool.offer(i, labelScore(this.stars.popularity[i]!, d2));
    }
    const placed: PlacedLabel[] = [];
    const oracles = new Set<number>();
    for (let k = 0; k < this.pool.size && wanted.size < LABEL_LIMIT; k++) {
      const i = this.pool.index[k]!;
      const o = this.stars.oracle[i]!;
      if (oracles.has(o)) continue;
      const p = this.stars.at(i, this.p);
      this.v.set(p[0], p[1], p[2]).project(camera);
      if (!labelFits(this.v.x, this.v.y, placed)) continue;
      placed.push({ x: this.v.x, y: this.v.y });
      oracles.add(o);
      wanted.add(i);
    }
    this.wanted = wanted;
  }

  /** `on`: labels are wanted at all (exploring, labels switched on). */
  update(dt: number, camera: THREE.PerspectiveCamera, distance: number, selected: number, on: boolean, viewHeightPx: number): void {
    const hasSelection = selected >= 0;
    const inRange = on && distance <= 1500 && distance >= (hasSelection ? 20 : 46);
    const onlySelected = hasSelection;
    this.sinceChoice += dt;
    if (this.sinceChoice >= CHOOSE_SECONDS) {
      this.sinceChoice = 0;
      if (inRange) this.choose(camera, selected, onlySelected);
      else this.wanted = new Set();
    }
    const placed = new Set(this.slots.map((s) => s.star));
    const waiting = [...this.wanted].filter((i) => !placed.has(i));
    const ease = 1 - Math.exp(-dt / FADE_TAU);
    const height = ((2 * LABEL_PX) / Math.max(1, viewHeightPx)) * Math.tan(((camera.fov / 2) * Math.PI) / 180);
    for (const slot of this.slots) {
      if (slot.star < 0 && waiting.length > 0) {
        slot.star = waiting.shift()!;
        slot.sprite.material.map = this.texture(this.stars.name(slot.star));
        slot.sprite.material.needsUpdate = true;
        slot.opacity = 0;
      }
      if (slot.star < 0) continue;
      const goal = this.wanted.has(slot.star) ? 1 : 0;
      slot.opacity += (goal - slot.opacity) * ease;
      const p = this.stars.at(slot.star, this.p);
      slot.sprite.position.set(p[0], p[1], p[2]);
      slot.sprite.scale.set((height * LABEL_WIDTH) / LABEL_HEIGHT, height, 1);
      slot.sprite.material.opacity = slot.opacity;
      slot.sprite.visible = slot.opacity > 0.01;
      if (goal === 0 && slot.opacity < 0.01) {
        slot.star = -1;
        slot.sprite.visible = false;
      }
    }
  }

  dispose(): void {
    for (const t of this.textures.values()) t.dispose();
    for (const s of this.slots) s.sprite.material.dispose();
  }
}
