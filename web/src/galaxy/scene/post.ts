// The image chain after the scene is drawn: an optional trail of bright stars (motion blur), then one
// effect pass of bloom, chromatic aberration, vignette, film noise, filmic tone mapping and a colour
// grade. Buffers are half-float so the stars' additive light keeps its range until tone mapping.
import {
  BlendFunction,
  BloomEffect,
  ChromaticAberrationEffect,
  CopyMaterial,
  Effect,
  EffectComposer,
  EffectPass,
  KernelSize,
  NoiseEffect,
  Pass,
  RenderPass,
  ToneMappingEffect,
  ToneMappingMode,
  VignetteEffect,
} from "postprocessing";
import * as THREE from "three";

const TRAIL_FRAGMENT = /* glsl */ `
  uniform sampler2D inputBuffer;
  uniform sampler2D previous;
  uniform float keep;
  varying vec2 vUv;
  void main() {
    vec4 now = texture2D(inputBuffer, vUv);
    gl_FragColor = max(now, texture2D(previous, vUv) * keep);
  }
`;

const FULLSCREEN_VERTEX = /* glsl */ `
  varying vec2 vUv;
  void main() {
    vUv = position.xy * 0.5 + 0.5;
    gl_Position = vec4(position.xy, 1.0, 1.0);
  }
`;

/**
 * Bright stars leave trails: each pixel keeps the larger of its new value and 0.45 of the last frame's,
 * so a moving star smears while the dark background recovers at once.
 */
export class TrailPass extends Pass {
  private history: THREE.WebGLRenderTarget;
  private readonly copy = new CopyMaterial();
  private readonly material: THREE.ShaderMaterial;
  private fresh = true;

  constructor(keep = 0.45) {
    super("TrailPass");
    this.material = new THREE.ShaderMaterial({
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: TRAIL_FRAGMENT,
      uniforms: { inputBuffer: { value: null }, previous: { value: null }, keep: { value: keep } },
      depthTest: false,
      depthWrite: false,
    });
    this.fullscreenMaterial = this.material;
    this.history = new THREE.WebGLRenderTarget(1, 1, { type: THREE.HalfFloatType, depthBuffer: false });
  }

  override render(renderer: THREE.WebGLRenderer, inputBuffer: THREE.WebGLRenderTarget, outputBuffer: THREE.WebGLRenderTarget): void {
    const u = this.material.uniforms;
    u.inputBuffer!.value = inputBuffer.texture;
    u.previous!.value = this.history.texture;
    u.keep!.value = this.fresh ? 0 : 0.45;
    this.fullscreenMaterial = this.material;
    renderer.setRenderTarget(this.renderToScreen ? null : outputBuffer);
    renderer.render(this.scene, this.camera);
    // Keep this frame for the next one.
    this.copy.inputBuffer = this.renderToScreen ? inputBuffer.texture : outputBuffer.texture;
    this.fullscreenMaterial = this.copy;
    renderer.setRenderTarget(this.history);
    renderer.render(this.scene, this.camera);
    this.fullscreenMaterial = this.material;
    this.fresh = false;
  }

  /** Forgets the last frame (after the pass was off, its trail would be stale). */
  reset(): void {
    this.fresh = true;
  }

  override setSize(width: number, height: number): void {
    this.history.setSize(width, height);
    this.fresh = true;
  }

  override dispose(): void {
    this.history.dispose();
    this.copy.dispose();
    this.material.dispose();
    super.dispose();
  }
}

const GRADE_FRAGMENT = /* glsl */ `
  void mainImage(const in vec4 inputColor, const in vec2 uv, out vec4 outputColor) {
    vec3 c = inputColor.rgb;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    // Richer colour in the darks and mids, left alone in the highlights.
    c = mix(vec3(luma), c, 1.0 + 0.34 * (1.0 - smoothstep(0.30, 0.92, luma)));
    // Cool shadows, warm highlights.
    c *= mix(vec3(0.82, 0.9, 1.14), vec3(1.06, 1.0, 0.93), smoothstep(0.04, 0.72, luma));
    // A fifth of an S-curve for contrast.
    vec3 s = clamp(c, 0.0, 1.0);
    c = mix(c, s * s * (3.0 - 2.0 * s), 0.2);
    outputColor = vec4(c, inputColor.a);
  }
`;

/** The final grade: saturation by luma, a shadow-to-highlight tint and a little contrast. */
export class GradeEffect extends Effect {
  constructor() {
    super("GradeEffect", GRADE_FRAGMENT, { blendFunction: BlendFunction.NORMAL });
  }
}

export interface PostChain {
  composer: EffectComposer;
  trail: TrailPass;
  bloom: BloomEffect;
  setBloom(value: number): void;
  setMotionBlur(on: boolean): void;
  dispose(): void;
}

export function postChain(renderer: THREE.WebGLRenderer, scene: THREE.Scene, camera: THREE.Camera): PostChain {
  const composer = new EffectComposer(renderer, { frameBufferType: THREE.HalfFloatType, multisampling: 0 });
  composer.addPass(new RenderPass(scene, camera));
  const trail = new TrailPass();
  trail.enabled = false;
  composer.addPass(trail);
  const bloom = new BloomEffect({
    blendFunction: BlendFunction.ADD,
    intensity: 1.12,
    luminanceThreshold: 0.36,
    luminanceSmoothing: 0.22,
    mipmapBlur: true,
    radius: 0.8,
    kernelSize: KernelSize.HUGE,
  });
  const aberration = new ChromaticAberrationEffect({
    offset: new THREE.Vector2(0.00032, 0.00032),
    radialModulation: true,
    modulationOffset: 0.42,
  });
  const vignette = new VignetteEffect({ offset: 0.26, darkness: 0.66 });
  const noise = new NoiseEffect({ blendFunction: BlendFunction.OVERLAY, premultiply: true });
  noise.blendMode.opacity.value = 0.028;
  const toneMapping = new ToneMappingEffect({ mode: ToneMappingMode.ACES_FILMIC, resolution: 256, whitePoint: 5.2, middleGrey: 0.42 });
  composer.addPass(new EffectPass(camera, bloom, aberration, vignette, noise, toneMapping, new GradeEffect()));
  return {
    composer,
    trail,
    bloom,
    setBloom(value) {
      bloom.intensity = 1.12 * value;
    },
    setMotionBlur(on) {
      if (on && !trail.enabled) trail.reset();
      trail.enabled = on;
    },
    dispose() {
      composer.dispose();
    },
  };
}
