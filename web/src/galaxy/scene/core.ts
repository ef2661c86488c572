// The glowing core: five additive sprites at the centre, each turning slowly, flattened as the view
// comes down to the disc's plane; the outermost is a glare that only shows from far away.
import * as THREE from "three";
import { distanceFade } from "./decor";
import { glowTexture } from "./glowTexture";

const LAYERS: readonly { scale: number; colour: number; opacity: number; spin: number }[] = [
  { scale: 214, colour: 0xff8a3c, opacity: 0.15, spin: 0.02 },
  { scale: 124, colour: 0xffc070, opacity: 0.21, spin: -0.031 },
  { scale: 58, colour: 0xffe9c2, opacity: 0.3, spin: 0.047 },
  { scale: 21, colour: 0xfffaf0, opacity: 0.46, spin: -0.062 },
  // Its scale follows the camera distance.
  { scale: 0, colour: 0xffd9a8, opacity: 0.3, spin: 0.006 },
];
const GLARE = 4;

export class CoreGlow {
  readonly group = new THREE.Group();
  private readonly sprites: THREE.Sprite[];
  private readonly texture: THREE.Texture;

  constructor(doc: Document) {
    this.texture = glowTexture(doc);
    this.sprites = LAYERS.map((layer) => {
      const sprite = new THREE.Sprite(
        new THREE.SpriteMaterial({
          map: this.texture,
          color: layer.colour,
          transparent: true,
          opacity: 0,
          blending: THREE.AdditiveBlending,
          depthTest: false,
          depthWrite: false,
        }),
      );
      sprite.renderOrder = 0.5;
      sprite.frustumCulled = false;
      this.group.add(sprite);
      return sprite;
    });
  }

  /** `density` is the eased core density (0 hides it), `phi` the view's elevation. */
  update(dt: number, density: number, distance: number, phi: number, worldScale: number): void {
    this.group.visible = density > 0.001;
    if (!this.group.visible) return;
    const flatten = Math.max(0.22, Math.abs(Math.cos(phi)));
    LAYERS.forEach((layer, k) => {
      const sprite = this.sprites[k]!;
      const material = sprite.material;
      material.rotation += layer.spin * dt;
      const scale = k === GLARE ? 0.4 * distance : layer.scale * worldScale;
      sprite.scale.set(scale, scale * (k === GLARE ? 1 : flatten), 1);
      const far = k === GLARE ? distanceFade(distance, 900, 1800) : 1;
      material.opacity = layer.opacity * density * far;
    });
  }

  dispose(): void {
    this.texture.dispose();
    for (const s of this.sprites) s.material.dispose();
  }
}
