// The galaxy's scene: every printing a star, in one of six layouts, with the camera rig, picking,
// flights, decorations and the post chain. It follows the store (layout, filter, visual, selection,
// highlight, format focus, cues, shell, insets) and writes back what it measures (hovered, selected,
// matchCount, stats, viewHeading, armAngles, cinematic). Everything moves by the frame's time.
import * as THREE from "three";
import type { GalaxyScene, SceneOptions } from "../app/seams";
import type { CameraCue } from "../app/store";
import { FORMATS } from "../data/columns.mjs";
import { armAnglesChanged, measureArmAngles } from "./armAngles";
import { CardImages } from "./cardImages";
import { CoreGlow } from "./core";
import { densityGoals, eraRings, TRAIL_LAYOUTS, trailColour, trailPoints } from "./decor";
import { EraRings } from "./eraRingsView";
import { armFlight, introFlight, skipFlight, type Flight } from "./flights";
import { ImageCache } from "./imageCache";
import { CanvasInput } from "./input";
import { NameLabels } from "./labels";
import { FOV_DEGREES, FRAMING_ELEVATION, framingDistance, LayoutBook, setClusters } from "./layouts";
import { Fade, Morph } from "./morph";
import { Nebula } from "./nebula";
import { PickPass } from "./pickPass";
import { pickReaches, pointScale } from "./pickRules";
import { postChain } from "./post";
import { approach, CameraRig } from "./rig";
import { MARK_FORMAT, MARK_HIGHLIGHT, MARK_NEWEST, StarField } from "./starField";
import { starColour, starLooks } from "./starLook";
import { pixelRatio, startTier, TierGovernor, TIERS } from "./tiers";
import { PrintingTrail } from "./trailLine";

const SELECT_DISTANCE = 120;
const SELECT_RATE = 1.45;
const REFRAME_BEYOND = 260;
const EASE_RATE = 2.2;
const FOCUS_RATE = 4.2;
const PULSE_SECONDS = 11;
const PICK_EVERY_MS = 100;
const RANDOM_DRAWS = 64;

/** What a measurement draws: everything, the stars alone, or a plain point cloud of the same stars. */
export type DrawMode = "full" | "stars" | "plain";

export interface GalaxySceneControls extends GalaxyScene {
  /** Holds the quality tier still (benchmarks compare tiers); null lets it move again. */
  pinTier(tier: number | null): void;
  readonly tier: number;
  setDrawMode(mode: DrawMode): void;
  /** Frames drawn so far. */
  readonly frames: number;
  /**
   * Where star i is drawn now, in CSS pixels from the canvas' top left, and how far it is from the
   * camera; null when off screen or behind.
   */
  starOnScreen(i: number): { x: number; y: number; depth: number } | null;
  /** Whether star i is shown (passes the filter, or is fading in). */
  starShown(i: number): boolean;
  /** Where star i is now in the scene (x, y, z), mid-morph included. */
  starWorld(i: number): [number, number, number];
  /** Whether the camera, the morph and the fade are all at rest. */
  settled(): boolean;
}

export function createScene(options: SceneOptions): GalaxySceneControls {
  const { canvas, gl, universe, store, framed } = options;
  const doc = canvas.ownerDocument;
  const win = doc.defaultView!;
  const n = universe.count;
  const automated = Boolean((win.navigator as Navigator & { webdriver?: boolean }).webdriver);

  const renderer = new THREE.WebGLRenderer({ canvas, context: gl, antialias: false, alpha: false, powerPreference: "high-performance" });
  renderer.setClearColor(0x000000, 1);
  renderer.toneMapping = THREE.NoToneMapping;
  renderer.info.autoReset = false;

  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(FOV_DEGREES, 1, 0.1, 4000);
  const rig = new CameraRig();

  const book = new LayoutBook(universe);
  const galaxyBound = book.get("galaxy").bound || 1;
  let layout = book.get(store.state.layout);
  const morph = new Morph(layout.positions);
  const fade = new Fade(n);
  const mask = new Uint8Array(n);
  const looks = starLooks(universe);
  const stars = new StarField(n, looks, universe.col.oracleIdx, layout.positions);
  scene.add(stars.points);

  // The newest set pulses once after entering the galaxy.
  let newestSet = -1;
  universe.meta.sets.forEach((s, k) => {
    if (newestSet < 0 || s.released > universe.meta.sets[newestSet]!.released) newestSet = k;
  });

  const nebula = new Nebula(Object.values(store.state.armAngles));
  scene.add(nebula.layer);
  const core = new CoreGlow(doc);
  scene.add(core.group);
  const firstRankOfYear = new Map<number, number>();
  for (let i = 0; i < n; i++) {
    const y = universe.year[i]!;
    const r = book.ranks.chronoRank[i]!;
    const known = firstRankOfYear.get(y);
    if (known === undefined || r < known) firstRankOfYear.set(y, r);
  }
  const rings = new EraRings(eraRings(book.ranks.yearMax, (y) => firstRankOfYear.get(y) ?? null), doc);
  scene.add(rings.group);
  const trail = new PrintingTrail();
  scene.add(trail.group);
  const here: [number, number, number] = [0, 0, 0];
  const starAt = (i: number, out: [number, number, number]) => morph.at(i, out);
  const shown = (i: number) => fade.shown(i);
  const images = new CardImages(
    { count: n, popularity: universe.col.popularity, oracle: universe.col.oracleIdx, shown, at: starAt },
    new ImageCache<number>((i) => universe.image(i, "small")),
  );
  scene.add(images.group);
  const labels = new NameLabels({ popularity: universe.col.popularity, oracle: universe.col.oracleIdx, shown, at: starAt, name: (i) => universe.name(i) }, doc);
  scene.add(labels.group);

  const post = postChain(renderer, scene, camera);
  const pick = new PickPass(stars.pickPoints);
  const governor = new TierGovernor(startTier(framed));
  let drawMode: DrawMode = "full";
  let plain: THREE.Points | null = null;

  // Eased values.
  let worldScale = layout.bound / galaxyBound;
  let worldScaleGoal = worldScale;
  let nebulaDensity = 0;
  let coreDensity = 0;
  let focus = 0;
  const weights = { galaxy: 1, sets: 0, cloud: 0 };
  const weightGoals = { ...weights };
  let pulseStart = -Infinity;
  let clock = 0;

  let flight: Flight | null = null;
  let filterDirty = true;
  let marksDirty = true;
  let visibleList: Uint32Array | null = null;
  let pointer: { x: number; y: number } | null = null;
  let movePick = false;
  let lastPickAt = -Infinity;
  let lastPose = "";
  let frames = 0;
  let running = false;
  let raf = 0;
  let last = 0;
  let width = 1;
  let height = 1;

  // Layout weights of the nebula: arms, set clusters, or one soft cloud.
  const aimWeights = () => {
    const l = store.state.layout;
    weightGoals.galaxy = l === "galaxy" ? 1 : 0;
    weightGoals.sets = l === "sets" ? 1 : 0;
    weightGoals.cloud = l === "galaxy" || l === "sets" ? 0 : 1;
  };
  aimWeights();
  Object.assign(weights, weightGoals);
  if (store.state.layout === "sets") useClusters();

  function useClusters(): void {
    const sets = book.get("sets");
    nebula.setClusters(setClusters(universe, book.ranks), sets.bound * 1.05);
  }

  const freeAspect = () => {
    const { left, right } = store.state.insets;
    return Math.max(1, width - left - right) / Math.max(1, height);
  };
  const framing = () => framingDistance(layout.bound, freeAspect());
  const framePose = () => ({ target: [0, 0, 0] as [number, number, number], phi: FRAMING_ELEVATION[store.state.layout], distance: framing() });

  const applyView = () => {
    const { left, right } = store.state.insets;
    camera.aspect = width / Math.max(1, height);
    const shift = (right - left) / 2;
    if (shift !== 0) camera.setViewOffset(width, height, shift, 0, width, height);
    else camera.clearViewOffset();
    camera.near = rig.near();
    camera.far = rig.far();
    camera.updateProjectionMatrix();
  };

  const resize = () => {
    width = Math.max(1, canvas.clientWidth || win.innerWidth);
    height = Math.max(1, canvas.clientHeight || win.innerHeight);
    const ratio = pixelRatio(win.devicePixelRatio, framed, governor.tier);
    renderer.setPixelRatio(ratio);
    renderer.setSize(width, height, false);
    post.composer.setSize(width, height, false);
    const buffer = renderer.getDrawingBufferSize(new THREE.Vector2());
    pick.setSize(buffer.x, buffer.y);
    const tier = TIERS[governor.tier]!;
    nebula.setQuality(buffer.x, buffer.y, tier.nebulaScale, tier.nebulaSteps);
    trail.setResolution(buffer.x, buffer.y);
    stars.uniforms.pointScale!.value = pointScale(buffer.y, (FOV_DEGREES * Math.PI) / 180);
    applyView();
  };

  const applyVisual = () => {
    const v = store.state.visual;
    renderer.toneMappingExposure = v.exposure;
    const u = stars.uniforms;
    u.exposure!.value = v.exposure;
    u.starSize!.value = v.starSize;
    u.dim!.value = v.dimFiltered;
    post.setBloom(v.bloom);
    post.setMotionBlur(v.motionBlur);
    rig.autoRotate = v.autoRotate || store.state.shell === "title";
  };

  const rewriteMarks = () => {
    marksDirty = false;
    const { highlightOracles, formatFocus } = store.state;
    const formatBit = formatFocus ? 1 << FORMATS.indexOf(formatFocus) : 0;
    const { oracleIdx, formatMask, setIdx } = universe.col;
    const m = stars.marks;
    for (let i = 0; i < n; i++) {
      let bits = 0;
      if (highlightOracles.size > 0 && highlightOracles.has(oracleIdx[i]!)) bits |= MARK_HIGHLIGHT;
      if (formatBit > 0 && (formatMask[i]! & formatBit) !== 0) bits |= MARK_FORMAT;
      if (setIdx[i] === newestSet) bits |= MARK_NEWEST;
      m[i] = bits;
    }
    stars.marksChanged();
  };

  const rewriteVisibility = () => {
    filterDirty = false;
    const count = universe.applyFilter(store.state.filter, mask);
    fade.retarget(mask);
    stars.setVisibility(fade.from, fade.to);
    visibleList = null;
    store.set("matchCount", count);
  };

  const changeLayout = () => {
    layout = book.get(store.state.layout);
    const from = morph.retarget(layout.positions);
    stars.setPositions(from, layout.positions);
    worldScaleGoal = layout.bound / galaxyBound;
    aimWeights();
    if (store.state.layout === "sets") useClusters();
    const angles = measureArmAngles(layout.positions, universe.col.colorIdentity, store.state.armAngles);
    if (armAnglesChanged(angles, store.state.armAngles)) store.set("armAngles", angles);
    if (flight?.kind === "arm") flight = null;
    if (rig.distance > REFRAME_BEYOND && !flight) rig.aim(framePose());
    showTrail();
  };

  const showTrail = () => {
    const i = store.state.selected;
    if (i < 0 || i >= n) {
      trail.hide();
      return;
    }
    const printings = universe.printingsOf(i);
    if (printings.length < 2) {
      trail.hide();
      return;
    }
    const land = (universe.col.typeMask[i]! & 32) !== 0;
    trail.show(trailPoints(layout.positions, printings), trailColour(starColour(universe.col.colorIdentity[i]!, land)));
  };

  const endFlight = (skip: boolean) => {
    if (!flight) return;
    if (skip) skipFlight(rig, flight);
    const wasIntro = flight.kind === "intro";
    flight = null;
    if (wasIntro) store.set("cinematic", false);
  };

  const startIntro = () => {
    flight = introFlight(rig, FRAMING_ELEVATION[store.state.layout], framing());
    store.set("cinematic", true);
  };

  const handleCue = (cue: CameraCue | null) => {
    if (!cue) return;
    store.set("cameraCue", null);
    if (cue.kind === "cinematic") startIntro();
    else if (cue.kind === "skip-cinematic") {
      if (flight?.kind === "intro") endFlight(true);
    } else if (cue.kind === "arm") {
      if (flight?.kind === "intro") endFlight(true);
      const angle = store.state.armAngles[cue.color];
      flight = armFlight(rig, angle, FRAMING_ELEVATION[store.state.layout], framing());
    }
  };

  const resetView = () => {
    endFlight(false);
    store.set("selected", -1);
    rig.aim(framePose());
  };

  const randomCard = () => {
    if (!visibleList) {
      let k = 0;
      for (let i = 0; i < n; i++) if (mask[i]) k++;
      visibleList = new Uint32Array(k);
      k = 0;
      for (let i = 0; i < n; i++) if (mask[i]) visibleList[k++] = i;
    }
    if (visibleList.length === 0) return;
    let best = -1;
    let bestScore = -1;
    for (let d = 0; d < RANDOM_DRAWS; d++) {
      const i = visibleList[Math.floor(Math.random() * visibleList.length)]!;
      const score = (universe.col.popularity[i]! / 65535) * Math.random();
      if (score > bestScore) {
        best = i;
        bestScore = score;
      }
    }
    store.set("selected", best);
  };

  const screenPoint = new THREE.Vector3();
  const starOnScreen = (i: number): { x: number; y: number; depth: number } | null => {
    if (i < 0 || i >= n) return null;
    const p = morph.at(i, here);
    screenPoint.set(p[0], p[1], p[2]).applyMatrix4(camera.matrixWorldInverse);
    if (screenPoint.z >= 0) return null;
    const depth = screenPoint.length();
    screenPoint.applyMatrix4(camera.projectionMatrix);
    if (Math.abs(screenPoint.x) > 1 || Math.abs(screenPoint.y) > 1) return null;
    return { x: ((screenPoint.x + 1) / 2) * width, y: ((1 - screenPoint.y) / 2) * height, depth };
  };

  const ndc = new THREE.Vector2();
  const imageAt = (x: number, y: number): number => {
    ndc.set((x / width) * 2 - 1, 1 - (y / height) * 2);
    return images.hit(ndc, camera);
  };
  const starAtPointer = (x: number, y: number): number => {
    const ratio = renderer.getPixelRatio();
    return pick.pick(renderer, camera, x * ratio, y * ratio);
  };

  const input = new CanvasInput(canvas, rig, {
    active: () => store.state.shell === "play",
    interrupted: () => {
      if (flight?.kind === "intro") endFlight(true);
    },
    hover: (x, y) => {
      pointer = { x, y };
      movePick = true;
    },
    leave: () => {
      pointer = null;
      store.set("hovered", -1);
    },
    click: (x, y) => {
      const image = imageAt(x, y);
      if (image >= 0) {
        store.set("selected", image);
        return;
      }
      const i = starAtPointer(x, y);
      const at = i >= 0 ? starOnScreen(i) : null;
      if (i >= 0 && at && pickReaches(at.x - x, at.y - y)) {
        store.set("hovered", i);
        store.set("selected", i);
      } else store.set("selected", -1);
    },
    escape: () => {
      if (flight) endFlight(true);
      else store.set("selected", -1);
    },
    randomCard,
    resetView,
  });

  const stops = [
    store.on("layout", changeLayout),
    store.on("filter", () => (filterDirty = true)),
    store.on("highlightOracles", () => (marksDirty = true)),
    store.on("formatFocus", () => (marksDirty = true)),
    store.on("visual", applyVisual),
    store.on("insets", () => applyView()),
    store.on("cameraCue", handleCue),
    store.on("selected", (i) => {
      if (i >= 0 && i < n) {
        if (flight) endFlight(false);
        const p = morph.at(i, here);
        rig.aim({ target: [p[0], p[1], p[2]], distance: Math.min(rig.goal.distance, SELECT_DISTANCE) }, SELECT_RATE);
      }
      showTrail();
    }),
    store.on("shell", (now, old) => {
      applyVisual();
      if (now === "play" && old === "title") {
        pulseStart = clock;
        if (!framed && !automated) startIntro();
        else rig.aim(framePose());
      }
      if (now === "title") endFlight(false);
    }),
  ];

  const onResize = () => resize();
  win.addEventListener("resize", onResize);
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(onResize) : null;
  observer?.observe(canvas);
  const onLost = () => {
    running = false;
    win.cancelAnimationFrame(raf);
  };
  canvas.addEventListener("webglcontextlost", onLost);

  const poseKey = () => {
    const r = (v: number) => Math.round(v * 10);
    const p = camera.position;
    return `${r(rig.distance)} ${rig.target.map(r).join(" ")} ${r(p.x)} ${r(p.y)} ${r(p.z)}`;
  };

  const updateCamera = () => {
    const p = rig.position();
    camera.position.set(p[0], p[1], p[2]);
    camera.lookAt(rig.target[0], rig.target[1], rig.target[2]);
    applyView();
    camera.updateMatrixWorld();
  };

  const hoverPick = (now: number) => {
    if (!pointer) return;
    const key = poseKey();
    const poseMoved = key !== lastPose && now - lastPickAt >= PICK_EVERY_MS;
    if (!movePick && !poseMoved) return;
    movePick = false;
    lastPose = key;
    lastPickAt = now;
    const image = imageAt(pointer.x, pointer.y);
    store.set("hovered", image >= 0 ? image : starAtPointer(pointer.x, pointer.y));
  };

  const easeAll = (dt: number) => {
    const a = approach(EASE_RATE, dt);
    worldScale += (worldScaleGoal - worldScale) * a;
    for (const k of ["galaxy", "sets", "cloud"] as const) weights[k] += (weightGoals[k] - weights[k]) * a;
    const { filter, highlightOracles, selected, layout: name, visual, matchCount } = store.state;
    const goals = densityGoals({
      layout: name,
      showNebula: visual.showNebula,
      matchCount,
      total: n,
      highlightOnly: highlightOracles.size > 0 && filter.oracles.size === 0,
      selected: selected >= 0,
    });
    nebulaDensity += (goals.nebula - nebulaDensity) * a;
    coreDensity += (goals.core - coreDensity) * a;
    focus += ((selected >= 0 ? 1 : 0) - focus) * approach(FOCUS_RATE, dt);
  };

  const draw = (now: number) => {
    if (!running) return;
    raf = win.requestAnimationFrame(draw);
    const dt = last ? Math.max(0, (now - last) / 1000) : 0;
    last = now;
    clock += dt;
    renderer.info.reset();

    if (filterDirty) rewriteVisibility();
    if (marksDirty) rewriteMarks();
    input.applyHeld(dt);
    if (flight && flight.step(rig, dt)) endFlight(false);
    rig.step(dt);
    morph.step(dt);
    fade.step(dt);
    easeAll(dt);
    updateCamera();

    const u = stars.uniforms;
    u.morph!.value = morph.fraction;
    u.fade!.value = fade.fraction;
    u.time!.value = clock;
    u.focus!.value = focus;
    u.pulse!.value = Math.max(0, 1 - (clock - pulseStart) / PULSE_SECONDS);
    const { hovered, selected, shell, visual } = store.state;
    u.hovered!.value = hovered;
    u.selected!.value = selected;
    u.hoveredOracle!.value = hovered >= 0 ? universe.col.oracleIdx[hovered]! : -1;
    u.selectedOracle!.value = selected >= 0 ? universe.col.oracleIdx[selected]! : -1;

    const decorated = drawMode === "full";
    core.group.visible = decorated;
    if (decorated) {
      core.update(dt, coreDensity, rig.distance, rig.phi, worldScale);
      rings.update(dt, store.state.layout === "galaxy" && shell === "play", rig.distance);
      trail.update(dt, TRAIL_LAYOUTS.has(store.state.layout));
      images.update(dt, camera, rig.distance, hovered, selected);
      labels.update(dt, camera, rig.distance, selected, shell === "play" && visual.showLabels, height);
    }
    for (const g of [rings.group, trail.group, images.group, labels.group]) if (!decorated) g.visible = false;
    hoverPick(now);

    if (drawMode === "plain") {
      renderer.setRenderTarget(null);
      renderer.render(plainScene(), camera);
    } else if (drawMode === "stars") {
      nebula.layer.visible = false;
      renderer.setRenderTarget(null);
      renderer.render(scene, camera);
    } else {
      nebula.render(renderer, { camera, ...weights, worldScale, strength: nebulaDensity * visual.nebula });
      post.composer.render(dt);
    }
    frames++;

    const measured = governor.frame(dt, morph.running);
    if (measured) {
      store.set("stats", {
        fps: Math.round(measured.fps * 10) / 10,
        visible: store.state.matchCount,
        total: n,
        drawCalls: renderer.info.render.calls,
        ms: Math.round(measured.ms * 100) / 100,
      });
    }
    if (governor.tier !== appliedTier) {
      appliedTier = governor.tier;
      resize();
    }
    if (Math.abs(store.state.viewHeading - rig.theta) > 1e-4) store.set("viewHeading", rig.theta);
    options.onHoverAnchor(hovered >= 0 ? starOnScreen(hovered) : null);
  };
  let appliedTier = governor.tier;

  // The plain cloud measurements compare against: three's own point material at the stars' places.
  const plainStage = new THREE.Scene();
  function plainScene(): THREE.Scene {
    if (!plain) {
      const g = new THREE.BufferGeometry();
      g.setAttribute("position", new THREE.BufferAttribute(layout.positions, 3));
      plain = new THREE.Points(g, new THREE.PointsMaterial({ size: 2, sizeAttenuation: false, color: 0xffffff }));
      plain.frustumCulled = false;
      plainStage.add(plain);
    }
    return plainStage;
  }

  applyVisual();
  handleCue(store.state.cameraCue);
  if (store.state.shell === "play") rig.jump({ ...framePose(), theta: rig.theta });
  const initialAngles = measureArmAngles(layout.positions, universe.col.colorIdentity, store.state.armAngles);
  if (armAnglesChanged(initialAngles, store.state.armAngles)) store.set("armAngles", initialAngles);
  if (store.state.selected >= 0) {
    const p = morph.at(store.state.selected, here);
    rig.jump({ target: [p[0], p[1], p[2]], theta: rig.theta, phi: rig.phi, distance: SELECT_DISTANCE });
    showTrail();
  }

  return {
    start() {
      if (running) return;
      resize();
      running = true;
      last = 0;
      raf = win.requestAnimationFrame(draw);
    },
    destroy() {
      running = false;
      win.cancelAnimationFrame(raf);
      stops.forEach((stop) => stop());
      input.dispose();
      win.removeEventListener("resize", onResize);
      observer?.disconnect();
      canvas.removeEventListener("webglcontextlost", onLost);
      for (const part of [stars, nebula, core, rings, trail, images, labels, pick, post]) part.dispose();
      plain?.geometry.dispose();
      renderer.dispose();
    },
    pinTier(tier) {
      governor.pin(tier);
    },
    get tier() {
      return governor.tier;
    },
    setDrawMode(mode) {
      drawMode = mode;
      if (plain) {
        plainStage.remove(plain);
        plain.geometry.dispose();
        plain = null;
      }
    },
    get frames() {
      return frames;
    },
    starOnScreen,
    starShown: shown,
    starWorld: (i) => [...morph.at(i, [0, 0, 0])] as [number, number, number],
    settled() {
      const g = rig.goal;
      const still =
        Math.abs(g.distance - rig.distance) < 0.01 * Math.max(1, rig.distance) * 0.01 &&
        Math.abs(g.theta - rig.theta) < 1e-4 &&
        Math.abs(g.phi - rig.phi) < 1e-4 &&
        g.target.every((v, k) => Math.abs(v - rig.target[k]!) < 0.01);
      return still && !flight && !morph.running && fade.fraction >= 1;
    },
  };
}
