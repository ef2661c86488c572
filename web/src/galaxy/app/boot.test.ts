// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CatalogueError } from "../data/catalogueCheck";
import { NO_CATALOGUE } from "../data/loadUniverse";
import { tinyUniverse } from "../data/testCatalogue.test-helpers";
import { CONTEXT_LOST, NO_WEBGL2, OVERLAY_FADE_MS, boot, type BootParts } from "./boot";
import type { GalaxyScene, MountedUI } from "./seams";
import { SETTINGS_KEY } from "./settings";

const PAGE = `<canvas id="stage"></canvas><div id="ui-root"></div>
  <div id="boot"><div id="boot-fill"></div><div id="boot-label">Charting the glimmerfen</div></div>`;

let parent: { postMessage: ReturnType<typeof vi.fn> };
let gl: object | null;

// This window as the galaxy sees it inside the main window's frame: its parent and top are another
// window that records what it is sent.
function framedWindow(): Window {
  const proxy: Window = new Proxy(window, {
    get(target, key) {
      if (key === "top" || key === "parent") return parent;
      if (key === "self") return proxy;
      const value = Reflect.get(target, key, target);
      return typeof value === "function" && typeof key === "string" && /^[a-z]/.test(key) ? value.bind(target) : value;
    },
  });
  return proxy;
}

function parts(overrides: Partial<BootParts> = {}) {
  const scene: GalaxyScene = { start: vi.fn(), destroy: vi.fn() };
  const ui: MountedUI = { setHoverAnchor: vi.fn(), enter: vi.fn(), openTitle: vi.fn(), openTour: vi.fn(), destroy: vi.fn() };
  const createScene = vi.fn(() => scene);
  const mountUI = vi.fn(() => ui);
  return { scene, ui, createScene, mountUI, all: { createScene, mountUI, load: async () => tinyUniverse(), ...overrides } as BootParts };
}

const posted = () => parent.postMessage.mock.calls.map(([m, origin]) => [m.type, origin]);
const label = () => document.getElementById("boot-label")!.textContent;

beforeEach(() => {
  document.body.innerHTML = PAGE;
  localStorage.clear();
  parent = { postMessage: vi.fn() };
  gl = {};
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(((kind: string) => (kind === "webgl2" ? gl : null)) as never);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__zqv;
});

describe("the galaxy's boot", () => {
  it("loads, mounts, starts the scene, then reports ready to the app's own origin and fades the overlay", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "requestAnimationFrame"] });
    const p = parts();
    const booting = boot(framedWindow(), p.all);
    await vi.advanceTimersByTimeAsync(50);
    const handle = await booting;
    expect(p.mountUI).toHaveBeenCalledWith(document.getElementById("ui-root"), handle.universe, handle.store);
    expect((p.createScene.mock.calls[0] as unknown[])[0]).toMatchObject({ framed: true, universe: handle.universe, store: handle.store, gl });
    expect(p.scene.start).toHaveBeenCalled();
    expect(handle.store.state.ready).toBe(true);
    expect(handle.store.state.loadProgress).toBe(1);
    expect(label()).toBe("14 cards charted");
    expect(document.getElementById("boot-fill")!.style.width).toBe("100%");
    expect(posted()).toEqual([["ready", window.location.origin]]);
    expect(parent.postMessage.mock.calls[0][0]).toEqual({ source: "glimmerfen", type: "ready", cards: 14 });
    expect(document.getElementById("boot")!.classList.contains("done")).toBe(true);
    await vi.advanceTimersByTimeAsync(OVERLAY_FADE_MS);
    expect(document.getElementById("boot")).toBeNull();
    expect(window.__zqv).toBe(handle);
  });

  it.each<[string, () => Partial<BootParts> | void, RegExp]>([
    ["no WebGL2", () => void (gl = null), new RegExp(NO_WEBGL2.replace(/\./g, "\\."))],
    ["a damaged catalogue", () => ({ load: async () => { throw new CatalogueError("universe.bin is damaged: cut"); } }), /^universe\.bin is damaged/],
    ["a scene that cannot start", () => ({ createScene: () => { throw new Error("shader failed"); } }), /^shader failed$/],
  ])("fails on %s with the message in the overlay and to the main window", async (_, arrange, message) => {
    const overrides = arrange() ?? {};
    const handle = await boot(framedWindow(), parts(overrides).all);
    expect(label()).toMatch(message);
    expect(document.getElementById("boot")!.classList.contains("boot--error")).toBe(true);
    expect(document.getElementById("boot-fill")!.style.background).toMatch(/#ff8f7a|rgb\(255, 143, 122\)/);
    expect(parent.postMessage.mock.calls.map(([m]) => m.type)).toEqual(["error"]);
    expect(parent.postMessage.mock.calls[0][0].message).toMatch(message);
    expect(handle.store.state.ready).toBe(false);
    expect(console.error).toHaveBeenCalledWith("[zqv] boot failed", expect.anything());
  });

  it("tells the main window when the build has no catalogue at all", async () => {
    const missing = () => Promise.reject(new CatalogueError(NO_CATALOGUE, "missing"));
    await boot(framedWindow(), parts({ load: missing }).all);
    expect(label()).toBe(NO_CATALOGUE);
    expect(parent.postMessage.mock.calls[0][0]).toEqual({ source: "glimmerfen", type: "error", message: NO_CATALOGUE, reason: "no-catalogue" });
  });

  it("runs without the interface layer when it cannot mount", async () => {
    const p = parts();
    p.all.mountUI = () => {
      throw new Error("no panels");
    };
    const handle = await boot(framedWindow(), p.all);
    expect(handle.store.state.ready).toBe(true);
    expect(console.warn).toHaveBeenCalledWith("[zqv] UI layer unavailable, running renderer only:", expect.any(Error));
  });

  it("starts with a stored look it cannot read", async () => {
    localStorage.setItem(SETTINGS_KEY, "{not json");
    const handle = await boot(framedWindow(), parts().all);
    expect(handle.store.state.ready).toBe(true);
    expect(handle.store.state.visual.bloom).toBe(1);
  });

  it("says so on screen and to the main window when the graphics context is lost after boot", async () => {
    const handle = await boot(framedWindow(), parts().all);
    const lost = new Event("webglcontextlost", { cancelable: true });
    document.getElementById("stage")!.dispatchEvent(lost);
    expect(lost.defaultPrevented).toBe(true);
    expect(document.querySelector(".zqv-notice")?.textContent).toBe(CONTEXT_LOST);
    expect(document.querySelector(".zqv-notice")?.getAttribute("role")).toBe("alert");
    expect(handle.store.state.loadLabel).toBe(CONTEXT_LOST);
    expect(parent.postMessage.mock.calls.map(([m]) => [m.type, m.message])).toEqual([["ready", undefined], ["error", CONTEXT_LOST]]);
    document.getElementById("stage")!.dispatchEvent(new Event("webglcontextlost", { cancelable: true }));
    expect(document.querySelectorAll(".zqv-notice")).toHaveLength(1);
  });

  it("posts nothing and installs no link interceptor when it runs by itself", async () => {
    const post = vi.spyOn(window, "postMessage");
    const handle = await boot(window, parts().all);
    expect(handle.store.state.ready).toBe(true);
    expect(post).not.toHaveBeenCalled();
    expect(parent.postMessage).not.toHaveBeenCalled();
  });
});
