// The galaxy's 3D scene: one point per printing. This first scene lays the stars out on the colour
// arms by release order and fades out what the filter hides; the layouts, picking, camera rig,
// decorations and post chain grow from here.
import * as THREE from "three";
import { applyFilter } from "../data/filter";
import type { GalaxyScene, SceneOptions } from "../app/seams";

const ARM_COLORS: [number, number][] = [
  [1, 0xffeeb0],
  [2, 0x4aa8ff],
  [4, 0xa96ff0],
  [8, 0xff5638],
  [16, 0x46d972],
];
const COLORLESS = new THREE.Color(0xb4cbe6);

function starLayout({ universe }: SceneOptions): { positions: Float32Array; colors: Float32Array } {
  const n = universe.count;
  const { releaseDay, colorIdentity } = universe.col;
  const order = Array.from({ length: n }, (_, i) => i).sort((a, b) => releaseDay[a] - releaseDay[b] || a - b);
  const rank = new Float32Array(n);
  order.forEach((i, r) => (rank[i] = n > 1 ? r / (n - 1) : 0));
  const positions = new Float32Array(n * 3);
  const colors = new Float32Array(n * 3);
  const c = new THREE.Color();
  for (let i = 0; i < n; i++) {
    const id = colorIdentity[i];
    let x = 0;
    let z = 0;
    c.setRGB(0, 0, 0);
    let k = 0;
    ARM_COLORS.forEach(([bit, hex], arm) => {
      if ((id & bit) === 0) return;
      const a = (arm * 2 * Math.PI) / 5;
      x += Math.cos(a);
      z += Math.sin(a);
      c.add(new THREE.Color(hex));
      k += 1;
    });
    const spread = (Math.sin(i * 12.9898) * 43758.5453) % 1;
    const angle = (Math.hypot(x, z) < 0.001 ? spread * 2 * Math.PI : Math.atan2(z, x)) + rank[i] * 2.7;
    const r = 30 + 290 * Math.sqrt(rank[i]);
    positions[i * 3] = Math.cos(angle) * r;
    positions[i * 3 + 1] = spread * 12;
    positions[i * 3 + 2] = Math.sin(angle) * r;
    const color = k > 0 ? c.multiplyScalar(1 / k) : COLORLESS;
    colors.set([color.r, color.g, color.b], i * 3);
  }
  return { positions, colors };
}

export function createScene(options: SceneOptions): GalaxyScene {
  const { canvas, gl, universe, store } = options;
  const renderer = new THREE.WebGLRenderer({ canvas, context: gl, antialias: false });
  renderer.setClearColor(0x000000, 1);
  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(55, 1, 0.5, 5000);
  camera.position.set(0, 520, 620);
  camera.lookAt(0, 0, 0);
  const { positions, colors } = starLayout(options);
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute("position", new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute("color", new THREE.BufferAttribute(colors, 3));
  const visible = new Uint8Array(universe.count);
  const visibility = new THREE.BufferAttribute(new Float32Array(universe.count), 1);
  geometry.setAttribute("visible", visibility);
  const material = new THREE.ShaderMaterial({
    uniforms: { dim: { value: store.state.visual.dimFiltered }, scale: { value: 1 } },
    vertexShader: `
      attribute vec3 color;
      attribute float visible;
      uniform float dim;
      uniform float scale;
      varying vec3 vColor;
      void main() {
        vec4 view = modelViewMatrix * vec4(position, 1.0);
        gl_Position = projectionMatrix * view;
        gl_PointSize = max(1.4, scale * 2.2 / -view.z);
        vColor = color * mix(dim, 1.0, visible);
      }`,
    fragmentShader: `
      varying vec3 vColor;
      void main() {
        float d = length(gl_PointCoord - 0.5);
        gl_FragColor = vec4(vColor * smoothstep(0.5, 0.0, d), 1.0);
      }`,
    blending: THREE.AdditiveBlending,
    depthTest: false,
    transparent: true,
  });
  scene.add(new THREE.Points(geometry, material));

  let filterDirty = true;
  const stopFilter = store.on("filter", () => (filterDirty = true));
  const stopVisual = store.on("visual", (v) => (material.uniforms.dim.value = v.dimFiltered));
  let frame = 0;
  let running = false;
  let last = performance.now();
  let frames = 0;

  const resize = () => {
    const w = canvas.clientWidth || 1;
    const h = canvas.clientHeight || 1;
    renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, options.framed ? 1.25 : 2));
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    material.uniforms.scale.value = (h * renderer.getPixelRatio() * 0.5) / Math.tan((camera.fov * Math.PI) / 360);
  };

  const draw = (now: number) => {
    if (!running) return;
    frame = requestAnimationFrame(draw);
    if (filterDirty) {
      filterDirty = false;
      const shown = applyFilter(universe, store.state.filter, visible);
      const values = visibility.array as Float32Array;
      for (let i = 0; i < visible.length; i++) values[i] = visible[i];
      visibility.needsUpdate = true;
      store.set("matchCount", shown);
    }
    if (store.state.visual.autoRotate) scene.rotation.y += 0.0005;
    renderer.render(scene, camera);
    frames += 1;
    if (now - last >= 400) {
      const ms = (now - last) / frames;
      store.set("stats", { fps: Math.round(1000 / ms), visible: store.state.matchCount, total: universe.count, drawCalls: renderer.info.render.calls, ms: Math.round(ms * 100) / 100 });
      last = now;
      frames = 0;
    }
  };

  const onLost = () => {
    running = false;
    cancelAnimationFrame(frame);
    store.set("loadLabel", "Graphics context lost — reload to continue");
  };
  canvas.addEventListener("webglcontextlost", onLost);
  window.addEventListener("resize", resize);

  return {
    start() {
      resize();
      running = true;
      frame = requestAnimationFrame(draw);
    },
    destroy() {
      running = false;
      cancelAnimationFrame(frame);
      stopFilter();
      stopVisual();
      canvas.removeEventListener("webglcontextlost", onLost);
      window.removeEventListener("resize", resize);
      geometry.dispose();
      material.dispose();
      renderer.dispose();
    },
  };
}
