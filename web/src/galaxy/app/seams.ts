// What the boot hands the scene and the interface layer, and what it gets back from each.
import type { Universe } from "../data/universe";
import type { GalaxyStore } from "./store";

/** The hovered star's position on screen (CSS pixels from the canvas' top left), or null. */
export type HoverAnchor = { x: number; y: number } | null;

export interface SceneOptions {
  canvas: HTMLCanvasElement;
  /** The canvas' WebGL2 context, made by the boot (no antialiasing, no alpha, high performance). */
  gl: WebGL2RenderingContext;
  universe: Universe;
  store: GalaxyStore;
  /** Inside the main window's frame (start tier 2, pixel ratio at most 1.25, no intro flight). */
  framed: boolean;
  onHoverAnchor(anchor: HoverAnchor): void;
}

export interface GalaxyScene {
  /** Starts the frame loop. */
  start(): void;
  /** Stops the frame loop and frees what the scene holds on the graphics processor. */
  destroy(): void;
}

export type CreateScene = (options: SceneOptions) => GalaxyScene;

export interface MountedUI {
  setHoverAnchor(anchor: HoverAnchor): void;
  enter(): void;
  openTitle(): void;
  openTour(): void;
  destroy(): void;
}

export type MountUI = (root: HTMLElement, universe: Universe, store: GalaxyStore) => MountedUI;
