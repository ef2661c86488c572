// All printings as one point cloud. The geometry holds both ends of the layout morph and of the filter
// fade, so switching layout or filter uploads new ends once and the graphics processor blends; the
// pick material draws the same cloud with each star's index + 1 as its colour.
import * as THREE from "three";
import type { StarLook } from "./starLook";

/** Bits of the per-star emphasis attribute. */
export const MARK_HIGHLIGHT = 1;
export const MARK_FORMAT = 2;
export const MARK_NEWEST = 4;

const SHARED_VERTEX = /* glsl */ `
  attribute vec3 fromPosition;
  attribute float visFrom;
  attribute float visTo;
  attribute vec2 look;
  uniform float morph;
  uniform float fade;
  uniform float pointScale;
  uniform float starSize;
  float starVisibility() { return mix(visFrom, visTo, fade); }
  vec4 starView() { return modelViewMatrix * vec4(mix(fromPosition, position, morph), 1.0); }
  float drawnSize(vec4 view, float emphasis) {
    return max(1.4, look.x * starSize * (1.0 + emphasis * 1.2) * pointScale / max(0.001, -view.z));
  }
`;

const STAR_VERTEX = /* glsl */ `
  ${SHARED_VERTEX}
  attribute vec3 tint;
  attribute float twinkle;
  attribute float oracle;
  attribute float mark;
  uniform float exposure;
  uniform float dim;
  uniform float time;
  uniform float focus;
  uniform float pulse;
  uniform int hovered;
  uniform int selected;
  uniform float hoveredOracle;
  uniform float selectedOracle;
  varying vec3 vColour;
  void main() {
    vec4 view = starView();
    gl_Position = projectionMatrix * view;
    int bits = int(mark + 0.5);
    float emphasis = 0.0;
    if (gl_VertexID == hovered || gl_VertexID == selected) emphasis = 1.0;
    else if (oracle == hoveredOracle || oracle == selectedOracle) emphasis = 0.7;
    if ((bits & 1) != 0) emphasis = max(emphasis, 0.6);
    if ((bits & 2) != 0) emphasis = max(emphasis, 0.45);
    if ((bits & 4) != 0) emphasis = max(emphasis, pulse);
    float brightness = look.y * exposure * mix(dim, 1.0, starVisibility());
    brightness *= (1.0 + emphasis * 1.5) * mix(1.0, 0.55, focus * (1.0 - emphasis));
    brightness *= 0.86 + 0.14 * sin(time * (1.3 + twinkle * 2.1) + twinkle * 40.0);
    gl_PointSize = drawnSize(view, emphasis);
    vColour = tint * brightness;
  }
`;

const STAR_FRAGMENT = /* glsl */ `
  varying vec3 vColour;
  void main() {
    vec2 c = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(c, c);
    if (r2 > 1.0) discard;
    float fall = 1.0 - r2;
    gl_FragColor = vec4(vColour * (exp(-r2 * 9.0) + fall * fall * 0.3), 1.0);
  }
`;

const PICK_VERTEX = /* glsl */ `
  ${SHARED_VERTEX}
  flat varying vec3 vId;
  void main() {
    if (starVisibility() < 0.5) {
      gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
      gl_PointSize = 0.0;
      return;
    }
    vec4 view = starView();
    gl_Position = projectionMatrix * view;
    gl_PointSize = clamp(max(6.0, drawnSize(view, 0.0) * 1.55), 4.0, 220.0);
    int id = gl_VertexID + 1;
    vId = vec3(float(id & 255), float((id >> 8) & 255), float((id >> 16) & 255)) / 255.0;
  }
`;

const PICK_FRAGMENT = /* glsl */ `
  flat varying vec3 vId;
  void main() {
    vec2 c = gl_PointCoord * 2.0 - 1.0;
    if (dot(c, c) > 1.0) discard;
    gl_FragColor = vec4(vId, 1.0);
  }
`;

export class StarField {
  readonly geometry = new THREE.BufferGeometry();
  readonly points: THREE.Points;
  readonly pickPoints: THREE.Points;
  readonly material: THREE.ShaderMaterial;
  readonly pickMaterial: THREE.ShaderMaterial;
  readonly marks: Uint8Array;
  private readonly from: THREE.BufferAttribute;
  private readonly to: THREE.BufferAttribute;
  private readonly visFrom: THREE.BufferAttribute;
  private readonly visTo: THREE.BufferAttribute;
  private readonly mark: THREE.BufferAttribute;

  constructor(count: number, look: StarLook, oracle: Uint32Array, initial: Float32Array) {
    this.from = new THREE.BufferAttribute(initial, 3);
    this.to = new THREE.BufferAttribute(initial, 3);
    this.visFrom = new THREE.BufferAttribute(new Uint8Array(count).fill(255), 1, true);
    this.visTo = new THREE.BufferAttribute(new Uint8Array(count).fill(255), 1, true);
    this.marks = new Uint8Array(count);
    this.mark = new THREE.BufferAttribute(this.marks, 1, false);
    const g = this.geometry;
    g.setAttribute("position", this.to);
    g.setAttribute("fromPosition", this.from);
    g.setAttribute("visFrom", this.visFrom);
    g.setAttribute("visTo", this.visTo);
    g.setAttribute("look", new THREE.BufferAttribute(look.sizeBrightness, 2));
    g.setAttribute("tint", new THREE.BufferAttribute(look.colour, 3, true));
    g.setAttribute("twinkle", new THREE.BufferAttribute(look.twinkle, 1));
    g.setAttribute("oracle", new THREE.BufferAttribute(Float32Array.from(oracle.subarray(0, count)), 1));
    g.setAttribute("mark", this.mark);
    const shared = {
      morph: { value: 1 },
      fade: { value: 1 },
      pointScale: { value: 1 },
      starSize: { value: 1 },
    };
    this.material = new THREE.ShaderMaterial({
      vertexShader: STAR_VERTEX,
      fragmentShader: STAR_FRAGMENT,
      uniforms: {
        ...shared,
        exposure: { value: 1 },
        dim: { value: 0.018 },
        time: { value: 0 },
        focus: { value: 0 },
        pulse: { value: 0 },
        hovered: { value: -1 },
        selected: { value: -1 },
        hoveredOracle: { value: -1 },
        selectedOracle: { value: -1 },
      },
      blending: THREE.AdditiveBlending,
      depthTest: false,
      depthWrite: false,
      transparent: true,
    });
    // The pick material shares the blend uniforms, so both draw the stars at the same places.
    this.pickMaterial = new THREE.ShaderMaterial({
      vertexShader: PICK_VERTEX,
      fragmentShader: PICK_FRAGMENT,
      uniforms: shared,
      blending: THREE.NoBlending,
      depthTest: true,
      depthWrite: true,
    });
    this.points = new THREE.Points(g, this.material);
    this.pickPoints = new THREE.Points(g, this.pickMaterial);
    for (const p of [this.points, this.pickPoints]) {
      p.frustumCulled = false;
      p.renderOrder = 1;
    }
  }

  get uniforms(): Record<string, THREE.IUniform> {
    return this.material.uniforms;
  }

  /** New layout ends: the stars blend from `from` to `to` as `morph` runs from 0 to 1. */
  setPositions(from: Float32Array, to: Float32Array): void {
    this.replace(this.from, from);
    this.replace(this.to, to);
  }

  /** New fade ends (0 to 255 per star). */
  setVisibility(from: Uint8Array, to: Uint8Array): void {
    this.replace(this.visFrom, from);
    this.replace(this.visTo, to);
  }

  /** The emphasis bits were rewritten in `marks`. */
  marksChanged(): void {
    this.mark.needsUpdate = true;
  }

  private replace(attribute: THREE.BufferAttribute, array: Float32Array | Uint8Array): void {
    // Same length and type, so three rewrites the buffer in place.
    attribute.array = array;
    attribute.needsUpdate = true;
  }

  dispose(): void {
    this.geometry.dispose();
    this.material.dispose();
    this.pickMaterial.dispose();
  }
}
