// The nebula: a volume ray-marched through tileable noise at a fraction of the screen's resolution,
// blurred and accumulated over frames, then laid under the stars. The galaxy's clouds follow its
// spiral arms, the "sets" layout's gather around the set clusters, the other layouts get one soft
// cloud; the three blend as layouts morph. A still camera stops the march once the image settled.
import * as THREE from "three";
import { STAR_COLOURS } from "./starLook";
import { FULLSCREEN_VERTEX, FullscreenDraw, fullscreenTriangle } from "./fullscreen";
import { CLUSTER_VOLUME, clusterVolume, NOISE_SIZE, noiseVolume } from "./nebulaField";

export const NEBULA_MAX_PIXELS = 1150000;
const SETTLE_FRAMES = 8;

const MARCH_FRAGMENT = /* glsl */ `
  precision highp sampler3D;
  uniform sampler3D noise;
  uniform sampler3D clusters;
  uniform mat4 inverseViewProjection;
  uniform vec3 eye;
  uniform int steps;
  uniform float seed;
  uniform float galaxyWeight;
  uniform float setsWeight;
  uniform float cloudWeight;
  uniform float worldScale;
  uniform float reach;
  uniform float clusterExtent;
  uniform float arms[5];
  uniform vec3 armColours[5];
  varying vec2 vUv;

  float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
  }

  vec4 sampleAt(vec3 p) {
    vec3 q = p / worldScale;
    float cloud = texture(noise, q * (1.0 / 170.0)).r * 0.8 + texture(noise, q * (1.0 / 57.0) + 0.37).r * 0.45 - 0.2;
    cloud = max(cloud, 0.0);
    vec3 colour = vec3(0.0);
    float density = 0.0;
    if (galaxyWeight > 0.001) {
      float r = length(q.xz);
      float h = q.y / (8.0 + 0.05 * r);
      float disc = exp(-h * h) * smoothstep(10.0, 70.0, r) * (1.0 - smoothstep(250.0, 380.0, r));
      float theta = atan(q.z, q.x) - r * 0.0092;
      vec3 tint = vec3(0.0);
      float along = 0.0;
      for (int k = 0; k < 5; k++) {
        float d = abs(mod(theta - arms[k] + 3.14159265, 6.2831853) - 3.14159265);
        float a = exp(-d * d * 7.0);
        tint += armColours[k] * a;
        along += a;
      }
      float g = disc * (0.3 + 0.7 * min(1.0, along)) * cloud * galaxyWeight;
      colour += (tint / max(along, 0.001) * 1.1 + vec3(0.45, 0.36, 0.55)) * g;
      density += g;
    }
    if (setsWeight > 0.001) {
      float c = texture(clusters, p / clusterExtent * 0.5 + 0.5).r * (0.25 + cloud * 0.6) * 0.25 * setsWeight;
      colour += vec3(0.5, 0.46, 0.9) * c;
      density += c;
    }
    if (cloudWeight > 0.001) {
      float l = length(q) / 320.0;
      float c = exp(-l * l * 2.2) * cloud * 0.7 * cloudWeight;
      colour += vec3(0.4, 0.45, 0.85) * c;
      density += c;
    }
    return vec4(colour, density);
  }

  void main() {
    vec4 far = inverseViewProjection * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - eye);
    float b = dot(eye, dir);
    float c = dot(eye, eye) - reach * reach;
    float disc = b * b - c;
    if (disc <= 0.0) { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); return; }
    float s = sqrt(disc);
    float t0 = max(0.0, -b - s);
    float t1 = -b + s;
    if (t1 <= t0) { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); return; }
    float dt = (t1 - t0) / float(steps);
    float t = t0 + dt * hash12(gl_FragCoord.xy + seed);
    vec3 light = vec3(0.0);
    float through = 1.0;
    for (int k = 0; k < 64; k++) {
      if (k >= steps) break;
      vec4 here = sampleAt(eye + dir * t);
      // Clouds right at the camera thin out, so flying into one does not fill the view with fog.
      float near = smoothstep(0.0, 110.0, t);
      light += here.rgb * dt * through * near;
      through *= exp(-here.a * dt * 0.006);
      t += dt;
    }
    gl_FragColor = vec4(light * 0.006, 1.0);
  }
`;

const BLUR_FRAGMENT = /* glsl */ `
  uniform sampler2D source;
  uniform vec2 stepUv;
  varying vec2 vUv;
  void main() {
    vec4 c = texture2D(source, vUv) * 0.38774;
    c += (texture2D(source, vUv + stepUv) + texture2D(source, vUv - stepUv)) * 0.24477;
    c += (texture2D(source, vUv + 2.0 * stepUv) + texture2D(source, vUv - 2.0 * stepUv)) * 0.06136;
    gl_FragColor = c;
  }
`;

const ACCUMULATE_FRAGMENT = /* glsl */ `
  uniform sampler2D fresh;
  uniform sampler2D previous;
  uniform float weight;
  varying vec2 vUv;
  void main() {
    gl_FragColor = mix(texture2D(previous, vUv), texture2D(fresh, vUv), weight);
  }
`;

const COMPOSITE_FRAGMENT = /* glsl */ `
  uniform sampler2D nebula;
  uniform float strength;
  varying vec2 vUv;
  void main() {
    gl_FragColor = vec4(texture2D(nebula, vUv).rgb * strength, 1.0);
  }
`;

const target = (): THREE.WebGLRenderTarget =>
  new THREE.WebGLRenderTarget(1, 1, { type: THREE.HalfFloatType, depthBuffer: false, minFilter: THREE.LinearFilter, magFilter: THREE.LinearFilter });

export interface NebulaView {
  camera: THREE.PerspectiveCamera;
  /** Layout weights (galaxy arms, set clusters, one soft cloud), summing to about 1. */
  galaxy: number;
  sets: number;
  cloud: number;
  worldScale: number;
  /** Density times the intensity setting. */
  strength: number;
}

export class Nebula {
  /** Drawn under the stars in the main scene. */
  readonly layer: THREE.Mesh;
  private readonly noise: THREE.Data3DTexture;
  private clusters: THREE.Data3DTexture;
  private readonly march: THREE.ShaderMaterial;
  private readonly blur: THREE.ShaderMaterial;
  private readonly accumulate: THREE.ShaderMaterial;
  private readonly composite: THREE.ShaderMaterial;
  private readonly raw = target();
  private readonly blurred = target();
  private accum = [target(), target()];
  private readonly draw = new FullscreenDraw();
  private readonly inverse = new THREE.Matrix4();
  private readonly lastPose = new THREE.Matrix4();
  private readonly lastProjection = new THREE.Matrix4();
  private settled = 0;
  private lastKey = "";
  private frame = 0;

  constructor(arms: readonly number[]) {
    this.noise = new THREE.Data3DTexture(noiseVolume(), NOISE_SIZE, NOISE_SIZE, NOISE_SIZE);
    this.noise.format = THREE.RedFormat;
    this.noise.minFilter = this.noise.magFilter = THREE.LinearFilter;
    this.noise.wrapS = this.noise.wrapT = this.noise.wrapR = THREE.RepeatWrapping;
    this.noise.unpackAlignment = 1;
    this.noise.needsUpdate = true;
    this.clusters = this.volume(new Uint8Array(8), 2);
    this.march = new THREE.ShaderMaterial({
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: MARCH_FRAGMENT,
      uniforms: {
        noise: { value: this.noise },
        clusters: { value: this.clusters },
        inverseViewProjection: { value: this.inverse },
        eye: { value: new THREE.Vector3() },
        steps: { value: 32 },
        seed: { value: 0 },
        galaxyWeight: { value: 1 },
        setsWeight: { value: 0 },
        cloudWeight: { value: 0 },
        worldScale: { value: 1 },
        reach: { value: 420 },
        clusterExtent: { value: 400 },
        arms: { value: [...arms] },
        armColours: { value: STAR_COLOURS.map(([r, g, b]) => new THREE.Vector3(r, g, b)) },
      },
      depthTest: false,
      depthWrite: false,
    });
    this.blur = new THREE.ShaderMaterial({
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: BLUR_FRAGMENT,
      uniforms: { source: { value: null }, stepUv: { value: new THREE.Vector2() } },
      depthTest: false,
      depthWrite: false,
    });
    this.accumulate = new THREE.ShaderMaterial({
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: ACCUMULATE_FRAGMENT,
      uniforms: { fresh: { value: null }, previous: { value: null }, weight: { value: 1 } },
      depthTest: false,
      depthWrite: false,
    });
    this.composite = new THREE.ShaderMaterial({
      vertexShader: FULLSCREEN_VERTEX,
      fragmentShader: COMPOSITE_FRAGMENT,
      uniforms: { nebula: { value: this.accum[0]!.texture }, strength: { value: 1 } },
      blending: THREE.AdditiveBlending,
      depthTest: false,
      depthWrite: false,
      transparent: true,
    });
    this.layer = new THREE.Mesh(fullscreenTriangle(), this.composite);
    this.layer.frustumCulled = false;
    this.layer.renderOrder = 0;
  }

  private volume(data: Uint8Array, size: number): THREE.Data3DTexture {
    const t = new THREE.Data3DTexture(data, size, size, size);
    t.format = THREE.RedFormat;
    t.minFilter = t.magFilter = THREE.LinearFilter;
    t.wrapS = t.wrapT = t.wrapR = THREE.ClampToEdgeWrapping;
    t.unpackAlignment = 1;
    t.needsUpdate = true;
    return t;
  }

  /** The set clusters (x, y, z, radius each) whose soft balls form the "sets" layout's clouds. */
  setClusters(clusters: Float64Array, extent: number): void {
    this.clusters.dispose();
    this.clusters = this.volume(clusterVolume(clusters, extent), CLUSTER_VOLUME);
    this.march.uniforms.clusters!.value = this.clusters;
    this.march.uniforms.clusterExtent!.value = extent;
    this.settled = 0;
  }

  setArms(arms: readonly number[]): void {
    this.march.uniforms.arms!.value = [...arms];
    this.settled = 0;
  }

  /** Sizes the march for a drawing buffer and a tier's scale and steps. */
  setQuality(width: number, height: number, scale: number, steps: number): void {
    let w = Math.max(1, Math.round(width * scale));
    let h = Math.max(1, Math.round(height * scale));
    if (w * h > NEBULA_MAX_PIXELS) {
      const k = Math.sqrt(NEBULA_MAX_PIXELS / (w * h));
      w = Math.floor(w * k);
      h = Math.floor(h * k);
    }
    if (this.raw.width !== w || this.raw.height !== h) {
      for (const t of [this.raw, this.blurred, ...this.accum]) t.setSize(w, h);
      this.settled = 0;
    }
    this.march.uniforms.steps!.value = steps;
  }

  /** Marches, blurs and accumulates when the view changed or has not settled yet. */
  render(renderer: THREE.WebGLRenderer, view: NebulaView): void {
    this.composite.uniforms.strength!.value = view.strength;
    this.layer.visible = view.strength > 0.001;
    if (!this.layer.visible) return;
    const cam = view.camera;
    const key = `${view.galaxy.toFixed(3)} ${view.sets.toFixed(3)} ${view.worldScale.toFixed(4)}`;
    const moved = !cam.matrixWorld.equals(this.lastPose) || !cam.projectionMatrix.equals(this.lastProjection) || key !== this.lastKey;
    if (moved) {
      this.lastPose.copy(cam.matrixWorld);
      this.lastProjection.copy(cam.projectionMatrix);
      this.lastKey = key;
    } else if (this.settled >= SETTLE_FRAMES) return;
    const u = this.march.uniforms;
    this.inverse.copy(cam.projectionMatrix).multiply(cam.matrixWorldInverse).invert();
    (u.eye!.value as THREE.Vector3).setFromMatrixPosition(cam.matrixWorld);
    u.seed!.value = (this.frame++ % 64) * 17.13;
    u.galaxyWeight!.value = view.galaxy;
    u.setsWeight!.value = view.sets;
    u.cloudWeight!.value = view.cloud;
    u.worldScale!.value = view.worldScale;
    u.reach!.value = 420 * Math.max(view.worldScale, 1);
    const before = renderer.getRenderTarget();
    this.draw.draw(renderer, this.march, this.raw);
    const b = this.blur.uniforms;
    b.source!.value = this.raw.texture;
    (b.stepUv!.value as THREE.Vector2).set(1 / this.raw.width, 0);
    this.draw.draw(renderer, this.blur, this.blurred);
    b.source!.value = this.blurred.texture;
    (b.stepUv!.value as THREE.Vector2).set(0, 1 / this.raw.height);
    this.draw.draw(renderer, this.blur, this.raw);
    // A moving view blends half of the new image in; a still one averages its jittered marches.
    const [previous, next] = this.accum as [THREE.WebGLRenderTarget, THREE.WebGLRenderTarget];
    this.settled = moved ? 1 : this.settled + 1;
    const a = this.accumulate.uniforms;
    a.fresh!.value = this.raw.texture;
    a.previous!.value = previous.texture;
    a.weight!.value = moved ? (this.frame <= 1 ? 1 : 0.5) : 1 / this.settled;
    this.draw.draw(renderer, this.accumulate, next);
    this.accum = [next, previous];
    this.composite.uniforms.nebula!.value = next.texture;
    renderer.setRenderTarget(before);
  }

  dispose(): void {
    for (const t of [this.raw, this.blurred, ...this.accum]) t.dispose();
    this.noise.dispose();
    this.clusters.dispose();
    for (const m of [this.march, this.blur, this.accumulate, this.composite]) m.dispose();
    this.layer.geometry.dispose();
    this.draw.dispose();
  }
}
