// Soft round textures drawn once on a canvas: the glow of the core and the halo behind text.
import * as THREE from "three";

/** A white radial falloff, for additive sprites tinted by their material colour. */
export function glowTexture(doc: Document, size = 128, stops: readonly [number, number][] = [[0, 1], [0.2, 0.55], [0.5, 0.14], [1, 0]]): THREE.Texture {
  const canvas = doc.createElement("canvas");
  canvas.width = canvas.height = size;
  const ctx = canvas.getContext("2d");
  if (ctx) {
    const g = ctx.createRadialGradient(size / 2, size / 2, 0, size / 2, size / 2, size / 2);
    for (const [at, alpha] of stops) g.addColorStop(at, `rgba(255,255,255,${alpha})`);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, size, size);
  }
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}
