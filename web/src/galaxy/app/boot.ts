// The galaxy page's start: catalogue, settings, interface, query, scene and messages, in that order,
// with the boot overlay showing the progress. Any failure ends in the overlay's error text and an
// "error" message to the main window; so does a graphics context lost once the galaxy runs.
import { CatalogueError } from "../data/catalogueCheck";
import { COUNT_LOCALE, loadUniverse, type LoadOptions } from "../data/loadUniverse";
import type { Universe } from "../data/universe";
import { interceptOutsideLinks, listenToParent, postToParent } from "./bridge";
import { isFramed } from "./framed";
import { registerOfflineShell } from "./offlineShell";
import { applyQuery, keepQueryWritten, readQuery } from "./query";
import type { CreateScene, GalaxyScene, MountedUI, MountUI } from "./seams";
import { keepSettingsSaved, pageStorage, readSettings } from "./settings";
import { GalaxyStore } from "./store";

export const NO_WEBGL2 = "This needs WebGL2, which this browser or GPU does not provide.";
export const CONTEXT_LOST = "Graphics context lost — reload to continue";
export const OVERLAY_FADE_MS = 900;
// Marks on the page's performance timeline, for the benchmarks: the catalogue asked for, the catalogue
// checked, the galaxy ready.
export const MARKS = {
  load: "glimmerfen:load",
  columns: "glimmerfen:columns",
  indexing: "glimmerfen:indexing",
  catalogue: "glimmerfen:catalogue",
  ready: "glimmerfen:ready",
} as const;

function mark(win: Window, name: string) {
  try {
    win.performance?.mark(name);
  } catch {
    // A timeline that refuses marks only costs the benchmarks their figures.
  }
}

export interface BootParts {
  createScene: CreateScene;
  mountUI: MountUI;
  load?: typeof loadUniverse;
  loadOptions?: LoadOptions;
}

export interface DebugHandle {
  scene: GalaxyScene | null;
  universe: Universe | null;
  store: GalaxyStore;
  ui: MountedUI | null;
}

declare global {
  interface Window {
    __zqv?: DebugHandle;
  }
}

const frames = (win: Window, n: number) =>
  new Promise<void>((resolve) => {
    const step = (left: number) => (left === 0 ? resolve() : win.requestAnimationFrame(() => step(left - 1)));
    step(n);
  });

function overlay(doc: Document) {
  const root = doc.getElementById("boot");
  const fill = doc.getElementById("boot-fill");
  const label = doc.getElementById("boot-label");
  return {
    progress(fraction: number, text: string) {
      if (fill) fill.style.width = `${Math.round(Math.min(1, Math.max(0, fraction)) * 100)}%`;
      if (label) label.textContent = text;
    },
    fail(text: string) {
      root?.classList.add("boot--error");
      if (fill) fill.style.background = "#ff8f7a";
      if (label) label.textContent = text;
    },
    done(win: Window) {
      if (!root) return;
      root.classList.add("done");
      win.setTimeout(() => root.remove(), OVERLAY_FADE_MS);
    },
  };
}

// A notice over the galaxy that stays until the page is reloaded (the boot overlay is gone by then).
export function showNotice(doc: Document, text: string): HTMLElement {
  const notice = doc.createElement("div");
  notice.className = "zqv-notice";
  notice.setAttribute("role", "alert");
  notice.textContent = text;
  doc.body.append(notice);
  return notice;
}

export async function boot(win: Window, parts: BootParts): Promise<DebugHandle> {
  const doc = win.document;
  const store = new GalaxyStore();
  const handle: DebugHandle = { scene: null, universe: null, store, ui: null };
  const shown = overlay(doc);
  const framed = isFramed(win);
  let booted = false;
  let lost = false;
  try {
    if (framed) interceptOutsideLinks(win);
    const canvas = doc.getElementById("stage") as HTMLCanvasElement | null;
    const gl = canvas?.getContext("webgl2", { antialias: false, alpha: false, powerPreference: "high-performance" }) ?? null;
    if (!canvas || !gl) throw new Error(NO_WEBGL2);
    canvas.addEventListener("webglcontextlost", (event) => {
      event.preventDefault();
      if (lost) return;
      lost = true;
      store.set("loadLabel", CONTEXT_LOST);
      // Before the galaxy is up the boot's own failure path tells it; after, nothing else would.
      if (booted) {
        showNotice(doc, CONTEXT_LOST);
        postToParent(win, { type: "error", message: CONTEXT_LOST });
      }
    });

    const progress = (fraction: number, label: string) => {
      if (label !== store.state.loadLabel) {
        if (label === "Downloading star positions") mark(win, MARKS.columns);
        else if (label === "Indexing the catalogue") mark(win, MARKS.indexing);
      }
      store.set("loadProgress", fraction);
      store.set("loadLabel", label);
      shown.progress(fraction, label);
    };
    mark(win, MARKS.load);
    const universe = await (parts.load ?? loadUniverse)(progress, parts.loadOptions);
    mark(win, MARKS.catalogue);
    handle.universe = universe;

    const storage = pageStorage(win);
    store.patchVisual(readSettings(storage));

    const root = doc.getElementById("ui-root");
    try {
      if (!root) throw new Error("no element ui-root");
      handle.ui = parts.mountUI(root, universe, store);
    } catch (error) {
      console.warn("[zqv] UI layer unavailable, running renderer only:", error);
    }

    const request = readQuery(win.location.search, universe);
    applyQuery(request, store);
    keepQueryWritten(win, store, universe, request.shell !== undefined);
    keepSettingsSaved(win, store, storage);

    progress(0.9, "Igniting stars");
    handle.scene = parts.createScene({
      canvas,
      gl,
      universe,
      store,
      framed,
      onHoverAnchor: (anchor) => handle.ui?.setHoverAnchor(anchor),
    });
    handle.scene.start();
    if (framed) listenToParent(win, universe, store);

    await frames(win, 2);
    if (lost) throw new Error(CONTEXT_LOST);
    const charted = `${universe.count.toLocaleString(COUNT_LOCALE)} cards charted`;
    shown.progress(1, charted);
    store.set("loadLabel", charted);
    store.set("loadProgress", 1);
    store.set("ready", true);
    booted = true;
    mark(win, MARKS.ready);
    postToParent(win, { type: "ready", cards: universe.count });
    shown.done(win);
    win.__zqv = handle;
    if (!framed) registerOfflineShell(win);
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    console.error("[zqv] boot failed", error);
    store.set("loadLabel", message);
    shown.fail(message);
    const missing = error instanceof CatalogueError && error.problem === "missing";
    postToParent(win, missing ? { type: "error", message, reason: "no-catalogue" } : { type: "error", message });
    win.__zqv = handle;
  }
  return handle;
}
