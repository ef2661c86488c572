// The galaxy's one state store. The scene and the interface read and write it; a key's listeners hear
// each change at once, and `onAny` listeners hear the keys changed within one microtask together.
import { defaultFilter, type CardFilter } from "../data/filter";
import type { ColorLetter } from "../data/columns.mjs";

export const LAYOUTS = ["galaxy", "timeline", "sets", "colorwheel", "sphere", "price"] as const;
export type Layout = (typeof LAYOUTS)[number];
export type Shell = "title" | "play";

export interface Visual {
  bloom: number;
  exposure: number;
  starSize: number;
  nebula: number;
  showNebula: boolean;
  showLabels: boolean;
  motionBlur: boolean;
  dimFiltered: number;
  autoRotate: boolean;
}

export const DEFAULT_VISUAL: Readonly<Visual> = Object.freeze({
  bloom: 1,
  exposure: 1,
  starSize: 1,
  nebula: 1,
  showNebula: true,
  showLabels: true,
  motionBlur: false,
  dimFiltered: 0.018,
  autoRotate: true,
});

export interface Stats {
  fps: number;
  visible: number;
  total: number;
  drawCalls: number;
  ms: number;
}

export interface Insets {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export type CameraCue = { kind: "skip-cinematic" } | { kind: "cinematic" } | { kind: "arm"; color: ColorLetter };

export interface GalaxyState {
  ready: boolean;
  loadProgress: number;
  loadLabel: string;
  shell: Shell;
  layout: Layout;
  filter: CardFilter;
  visual: Visual;
  hovered: number;
  selected: number;
  results: number[];
  matchCount: number;
  stats: Stats;
  insets: Insets;
  formatFocus: string;
  cameraCue: CameraCue | null;
  cinematic: boolean;
  highlightOracles: Set<number>;
  viewHeading: number;
  armAngles: Record<ColorLetter, number>;
}

export type StateKey = keyof GalaxyState;
type KeyListener<K extends StateKey> = (value: GalaxyState[K], old: GalaxyState[K]) => void;

export function initialState(): GalaxyState {
  const step = (2 * Math.PI) / 5;
  return {
    ready: false,
    loadProgress: 0,
    loadLabel: "Charting the glimmerfen",
    shell: "title",
    layout: "galaxy",
    filter: defaultFilter(),
    visual: { ...DEFAULT_VISUAL },
    hovered: -1,
    selected: -1,
    results: [],
    matchCount: 0,
    stats: { fps: 0, visible: 0, total: 0, drawCalls: 0, ms: 0 },
    insets: { left: 0, right: 0, top: 0, bottom: 0 },
    formatFocus: "",
    cameraCue: null,
    cinematic: false,
    highlightOracles: new Set(),
    viewHeading: 0,
    armAngles: { W: 0, U: step, B: 2 * step, R: 3 * step, G: 4 * step },
  };
}

export class GalaxyStore {
  readonly state: GalaxyState = initialState();
  private readonly listeners = new Map<StateKey, Set<KeyListener<StateKey>>>();
  private readonly anyListeners = new Set<(keys: Set<StateKey>) => void>();
  private pending: Set<StateKey> | null = null;

  get<K extends StateKey>(key: K): GalaxyState[K] {
    return this.state[key];
  }

  on<K extends StateKey>(key: K, listener: KeyListener<K>): () => void {
    let set = this.listeners.get(key);
    if (!set) this.listeners.set(key, (set = new Set()));
    const l = listener as unknown as KeyListener<StateKey>;
    set.add(l);
    return () => set!.delete(l);
  }

  onAny(listener: (keys: Set<StateKey>) => void): () => void {
    this.anyListeners.add(listener);
    return () => this.anyListeners.delete(listener);
  }

  set<K extends StateKey>(key: K, value: GalaxyState[K]): void {
    const old = this.state[key];
    if (Object.is(old, value)) return;
    this.state[key] = value;
    this.changed(key, value, old);
  }

  // For a value changed in place: its listeners get it as both new and old.
  touch(key: StateKey): void {
    const value = this.state[key];
    this.changed(key, value, value);
  }

  patchFilter(patch: Partial<CardFilter>): void {
    Object.assign(this.state.filter, patch);
    this.touch("filter");
  }

  patchVisual(patch: Partial<Visual>): void {
    Object.assign(this.state.visual, patch);
    this.touch("visual");
  }

  patchInsets(patch: Partial<Insets>): void {
    const old = this.state.insets;
    const next = { ...old, ...patch };
    if (next.left === old.left && next.right === old.right && next.top === old.top && next.bottom === old.bottom) return;
    this.set("insets", next);
  }

  private changed<K extends StateKey>(key: K, value: GalaxyState[K], old: GalaxyState[K]): void {
    for (const l of [...(this.listeners.get(key) ?? [])]) {
      try {
        l(value, old);
      } catch (error) {
        console.error("[zqv] store listener failed:", error);
      }
    }
    if (this.pending) {
      this.pending.add(key);
      return;
    }
    this.pending = new Set([key]);
    queueMicrotask(() => {
      const keys = this.pending!;
      this.pending = null;
      for (const l of [...this.anyListeners]) {
        try {
          l(keys);
        } catch (error) {
          console.error("[zqv] store listener failed:", error);
        }
      }
    });
  }
}
