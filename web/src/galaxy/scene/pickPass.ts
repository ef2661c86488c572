// Picking by drawing: the stars are drawn into a one-pixel scissor of an RGBA8 target, each as its
// index + 1, with depth so the nearest wins, and that one pixel is read back. One draw and a 4-byte
// read instead of ray tests against every star.
import * as THREE from "three";
import { decodePick } from "./pickRules";

export class PickPass {
  private readonly target = new THREE.WebGLRenderTarget(1, 1, {
    type: THREE.UnsignedByteType,
    format: THREE.RGBAFormat,
    depthBuffer: true,
    minFilter: THREE.NearestFilter,
    magFilter: THREE.NearestFilter,
    generateMipmaps: false,
  });
  private readonly scene = new THREE.Scene();
  private readonly pixel = new Uint8Array(4);
  private readonly clear = new THREE.Color();

  constructor(points: THREE.Points) {
    this.scene.add(points);
    this.scene.matrixWorldAutoUpdate = false;
  }

  /** Matches the drawing buffer's size in device pixels. */
  setSize(width: number, height: number): void {
    if (this.target.width !== width || this.target.height !== height) this.target.setSize(Math.max(1, width), Math.max(1, height));
  }

  /** The star under a point of the drawing buffer (device pixels from the top left), or −1. */
  pick(renderer: THREE.WebGLRenderer, camera: THREE.Camera, x: number, y: number): number {
    const { width, height } = this.target;
    const px = Math.floor(x);
    const py = Math.floor(height - 1 - y);
    if (px < 0 || py < 0 || px >= width || py >= height) return -1;
    const before = renderer.getRenderTarget();
    const clearColour = renderer.getClearColor(this.clear);
    const clearAlpha = renderer.getClearAlpha();
    const autoClear = renderer.autoClear;
    this.target.viewport.set(0, 0, width, height);
    this.target.scissor.set(px, py, 1, 1);
    this.target.scissorTest = true;
    renderer.setRenderTarget(this.target);
    renderer.setClearColor(0x000000, 0);
    renderer.autoClear = true;
    renderer.render(this.scene, camera);
    renderer.readRenderTargetPixels(this.target, px, py, 1, 1, this.pixel);
    renderer.setRenderTarget(before);
    renderer.setClearColor(clearColour, clearAlpha);
    renderer.autoClear = autoClear;
    return decodePick(this.pixel[0]!, this.pixel[1]!, this.pixel[2]!);
  }

  dispose(): void {
    this.target.dispose();
  }
}
