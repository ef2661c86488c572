// Card images floating at their stars once the camera is close: up to 48, chosen every 0.18 s among
// the visible stars around the camera by popularity and nearness (one per card), the hovered and the
// selected card always among them. Each fades with distance and in or out over about 0.1 s.
import * as THREE from "three";
import { IMAGE_LIMIT, IMAGE_NEAR, imageRadius, imageScore, TopList } from "./candidates";
import type { ImageCache } from "./imageCache";

const WIDTH = 6;
const HEIGHT = (WIDTH * 204) / 146;
const EMPHASIS = 1.6;
const CHOOSE_SECONDS = 0.18;
const FADE_TAU = 0.1;
export const HIT_OPACITY = 0.12;

export interface ImageStars {
  count: number;
  popularity: Uint16Array;
  oracle: Uint32Array;
  shown(i: number): boolean;
  at(i: number, out: [number, number, number]): [number, number, number];
}

interface Slot {
  sprite: THREE.Sprite;
  star: number;
  opacity: number;
}

export class CardImages {
  readonly group = new THREE.Group();
  private readonly slots: Slot[] = [];
  private readonly pool = new TopList(512);
  private wanted: number[] = [];
  private sinceChoice = Infinity;
  private readonly p: [number, number, number] = [0, 0, 0];
  private readonly raycaster = new THREE.Raycaster();

  constructor(
    private readonly stars: ImageStars,
    private readonly images: ImageCache<number>,
  ) {
    for (let k = 0; k < IMAGE_LIMIT; k++) {
      const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ transparent: true, opacity: 0, depthTest: false, depthWrite: false }));
      sprite.visible = false;
      sprite.renderOrder = 3;
      this.group.add(sprite);
      this.slots.push({ sprite, star: -1, opacity: 0 });
    }
  }

  private choose(eye: THREE.Vector3, distance: number, hovered: number, selected: number): void {
    const wanted: number[] = [];
    if (distance < IMAGE_NEAR) {
      const radius = imageRadius(distance);
      const r2 = radius * radius;
      const { count, popularity } = this.stars;
      this.pool.clear();
      for (let i = 0; i < count; i++) {
        if (!this.stars.shown(i)) continue;
        const p = this.stars.at(i, this.p);
        const d2 = (p[0] - eye.x) ** 2 + (p[1] - eye.y) ** 2 + (p[2] - eye.z) ** 2;
        if (d2 > r2) continue;
        const score = imageScore(popularity[i]!, d2, radius);
        if (score > this.pool.floor) this.pool.offer(i, score);
      }
      const oracles = new Set<number>();
      for (const i of [selected, hovered]) {
        if (i >= 0 && i < count && !wanted.includes(i)) {
          wanted.push(i);
          oracles.add(this.stars.oracle[i]!);
        }
      }
      for (let k = 0; k < this.pool.size && wanted.length < IMAGE_LIMIT; k++) {
        const i = this.pool.index[k]!;
        const o = this.stars.oracle[i]!;
        if (oracles.has(o)) continue;
        oracles.add(o);
        wanted.push(i);
      }
    }
    this.wanted = wanted;
    this.images.keepOnly(new Set(wanted));
  }

  update(dt: number, camera: THREE.PerspectiveCamera, distance: number, hovered: number, selected: number): void {
    const eye = camera.position;
    this.sinceChoice += dt;
    if (this.sinceChoice >= CHOOSE_SECONDS) {
      this.sinceChoice = 0;
      this.choose(eye, distance, hovered, selected);
    }
    const wanted = new Set(this.wanted);
    // Slots whose star is no longer wanted fade out; free slots take the newly wanted stars.
    const placed = new Set(this.slots.filter((s) => s.star >= 0).map((s) => s.star));
    // Asking for a texture also starts loading it.
    const ready = this.wanted.filter((i) => !placed.has(i) && this.images.get(i) !== null);
    const radius = imageRadius(distance);
    const ease = 1 - Math.exp(-dt / FADE_TAU);
    for (const slot of this.slots) {
      if (slot.star < 0 && ready.length > 0) slot.star = ready.shift()!;
      if (slot.star < 0) continue;
      const texture = this.images.get(slot.star);
      const p = this.stars.at(slot.star, this.p);
      const d = Math.hypot(p[0] - eye.x, p[1] - eye.y, p[2] - eye.z);
      const near = 1 - Math.min(1, Math.max(0, (d - radius * 0.6) / (radius * 0.4)));
      const goal = texture && wanted.has(slot.star) && distance < IMAGE_NEAR ? near : 0;
      slot.opacity += (goal - slot.opacity) * ease;
      const material = slot.sprite.material;
      if (texture && material.map !== texture) {
        material.map = texture;
        material.needsUpdate = true;
      }
      material.opacity = slot.opacity;
      const k = slot.star === hovered || slot.star === selected ? EMPHASIS : 1;
      slot.sprite.scale.set(WIDTH * k, HEIGHT * k, 1);
      slot.sprite.position.set(p[0], p[1], p[2]);
      slot.sprite.visible = slot.opacity > 0.01 && material.map !== null;
      if (goal === 0 && slot.opacity < 0.01) {
        slot.star = -1;
        slot.sprite.visible = false;
      }
    }
  }

  /** The card whose image is under a point in device coordinates (−1 to 1), nearest first, or −1. */
  hit(ndc: THREE.Vector2, camera: THREE.Camera): number {
    this.raycaster.setFromCamera(ndc, camera);
    const live = this.slots.filter((s) => s.star >= 0 && s.sprite.visible && s.opacity >= HIT_OPACITY).map((s) => s.sprite);
    const hits = this.raycaster.intersectObjects(live, false);
    const first = hits[0]?.object;
    return first ? (this.slots.find((s) => s.sprite === first)?.star ?? -1) : -1;
  }

  dispose(): void {
    for (const s of this.slots) s.sprite.material.dispose();
  }
}
