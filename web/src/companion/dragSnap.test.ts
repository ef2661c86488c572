// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type FakeShell } from "../testing/fakeShell";
import { installSteppedFrames } from "../testing/steppedFrames";
import { DRAG_ATTR, installDragRegions, onDragRegion } from "./dragRegion";
import { commandPairFor, presenceSaveGeometry } from "../bridge/companionWindows";
import { initDragging, moveLayer, readLayerGeometry } from "./layerDrag";
import { createMoveSaver } from "./moveSaver";
import { snapAndSave, snapEdge, snapMargin } from "./snapPersist";
import { normaliseScale, readMonitor } from "../bridge/window";
import { keepOnScreen, readRoom } from "./overlaySizing";

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.remove();
  shell = undefined;
  document.body.innerHTML = "";
});

function press(target: Element, init: PointerEventInit = {}): PointerEvent {
  const event = new PointerEvent("pointerdown", { bubbles: true, composed: true, button: 0, ...init });
  target.dispatchEvent(event);
  return event;
}

describe("drag regions", () => {
  beforeEach(() => {
    document.body.innerHTML = `
      <div id="bar" ${DRAG_ATTR}="">
        <span id="name">Rival</span>
        <button id="btn" ${DRAG_ATTR}="false">x</button>
        <button id="plain">y</button>
      </div>
      <div id="deep" ${DRAG_ATTR}="deep"><span id="child"><b id="grandchild">g</b></span><a id="link" href="#">l</a></div>
      <div id="truthy" ${DRAG_ATTR}="true"><span id="truthy-child">c</span></div>
      <div ${DRAG_ATTR}="deep"><span id="tab" tabindex="0">t</span><span id="untab" tabindex="-1">u</span><span id="role" role="tab">r</span></div>
      <div id="none"><span id="none-child">n</span></div>`;
  });

  it.each([
    ["bar", true],
    ["name", false],
    ["btn", false],
    ["plain", false],
    ["deep", true],
    ["child", true],
    ["grandchild", true],
    ["link", false],
    ["truthy", true],
    ["truthy-child", false],
    ["tab", false],
    ["untab", true],
    ["role", false],
    ["none", false],
    ["none-child", false],
  ])("a press on #%s is on a drag region: %s", (id, want) => {
    let seen: boolean | undefined;
    const el = document.getElementById(id)!;
    el.addEventListener("pointerdown", (e) => (seen = onDragRegion(e)), { once: true });
    press(el);
    expect(seen).toBe(want);
  });

  it("starts the window's move drag for a primary press on a region only", async () => {
    shell = installFakeShell("presence");
    const release = installDragRegions();
    press(document.getElementById("child")!);
    press(document.getElementById("child")!, { button: 2 });
    press(document.getElementById("link")!);
    await Promise.resolve();
    expect(shell.windowOps.filter((op) => op === "startDragging")).toHaveLength(1);
    release();
    press(document.getElementById("child")!);
    await Promise.resolve();
    expect(shell.windowOps.filter((op) => op === "startDragging")).toHaveLength(1);
  });
});

describe("layer commands", () => {
  it.each([
    ["#/presence", "presence_layer_geometry", "presence_set_margins"],
    ["#/presence-menu", "presence_layer_geometry", "presence_set_margins"],
    ["#/toast", "toast_layer_geometry", "toast_set_margins"],
    ["#/overlay?demo", "overlay_layer_geometry", "overlay_set_margins"],
    ["", "overlay_layer_geometry", "overlay_set_margins"],
  ])("the hash %j uses %s", (hash, geometry, margins) => {
    expect(commandPairFor(hash)).toEqual({ geometryCommand: geometry, setMarginsCommand: margins });
  });

  it("without a layer installs nothing and answers false", async () => {
    shell = installFakeShell("toast");
    shell.answers.set("toast_layer_geometry", null);
    const added = vi.spyOn(document, "addEventListener");
    expect(await initDragging({ onDragEnd: () => {}, geometryCommand: "toast_layer_geometry", setMarginsCommand: "toast_set_margins" })).toBe(false);
    expect(added).not.toHaveBeenCalled();
    moveLayer(10, 10);
    expect(shell.calls("toast_set_margins")).toHaveLength(0);
  });

  it("with a layer sends rounded margins held at 0, once per change", async () => {
    shell = installFakeShell("overlay");
    shell.answers.set("overlay_layer_geometry", { left: 100, top: 50, width: 228, height: 34 });
    shell.answers.set("overlay_set_margins", null);
    expect(await initDragging({ onDragEnd: () => {}, geometryCommand: "overlay_layer_geometry", setMarginsCommand: "overlay_set_margins" })).toBe(true);
    moveLayer(-5, 20.6);
    moveLayer(-1, 21);
    expect(shell.calls("overlay_set_margins")).toEqual([{ left: 0, top: 21 }]);
    shell.answers.set("overlay_layer_geometry", null);
    await readLayerGeometry();
  });
});

describe("layer drags", () => {
  it("moves the layer once per frame by the pointer's progress and ends on pointer-up", async () => {
    shell = installFakeShell("overlay");
    shell.answers.set("overlay_layer_geometry", { left: 100, top: 50, width: 228, height: 34 });
    shell.answers.set("overlay_set_margins", null);
    const frames = installSteppedFrames();
    const ended = vi.fn();
    await readLayerGeometry();
    expect(await initDragging({ onDragEnd: ended, geometryCommand: "overlay_layer_geometry", setMarginsCommand: "overlay_set_margins" })).toBe(true);
    document.body.innerHTML = `<div id="bar" ${DRAG_ATTR}="deep"><span id="in">x</span></div><button id="b">b</button>`;
    const bar = document.getElementById("in")!;
    // The framework's own drag never sees a mouse-down on a region while a layer exists.
    const seen = vi.fn();
    document.addEventListener("mousedown", seen);
    bar.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    expect(seen).not.toHaveBeenCalled();
    document.removeEventListener("mousedown", seen);
    press(bar, { pointerId: 7, clientX: 10, clientY: 10 });
    window.dispatchEvent(new PointerEvent("pointermove", { pointerId: 7, clientX: 15, clientY: 12 }));
    window.dispatchEvent(new PointerEvent("pointermove", { pointerId: 7, clientX: 20, clientY: 14 }));
    window.dispatchEvent(new PointerEvent("pointermove", { pointerId: 8, clientX: 90, clientY: 90 }));
    expect(frames.pending()).toBe(1);
    frames.step();
    expect(shell.calls("overlay_set_margins")).toEqual([{ left: 110, top: 54 }]);
    // After the move the window sits under the pointer again.
    window.dispatchEvent(new PointerEvent("pointermove", { pointerId: 7, clientX: 12, clientY: 10 }));
    window.dispatchEvent(new PointerEvent("pointerup", { pointerId: 7, clientX: 12, clientY: 10 }));
    expect(shell.calls("overlay_set_margins")).toEqual([
      { left: 110, top: 54 },
      { left: 112, top: 54 },
    ]);
    expect(ended).toHaveBeenCalledTimes(1);
    press(document.getElementById("b")!, { pointerId: 9, clientX: 1, clientY: 1 });
    window.dispatchEvent(new PointerEvent("pointermove", { pointerId: 9, clientX: 40, clientY: 40 }));
    frames.step();
    expect(shell.calls("overlay_set_margins")).toHaveLength(2);
    press(bar, { pointerId: 10, clientX: 1, clientY: 1 });
    window.dispatchEvent(new PointerEvent("pointercancel", { pointerId: 10 }));
    expect(ended).toHaveBeenCalledTimes(1);
    shell.answers.set("overlay_layer_geometry", null);
    await readLayerGeometry();
  });
});

describe("snapping", () => {
  it.each([
    [10, 500, 0],
    [-5, 500, 0],
    [24, 500, 0],
    [25, 500, 25],
    [490, 500, 500],
    [475, 500, 475],
    [520, 500, 500],
    [10, -20, 0],
  ])("margin %s in a free range of %s becomes %s", (value, range, want) => {
    expect(snapMargin(value, range)).toBe(want);
  });

  it.each([
    [1910 - 200, 0, 1920, 200, 1720],
    [1890 - 200, 0, 1920, 200, 1690],
    [1940, 1920, 3840, 100, 1920],
  ])("edge snap of %s on [%s, %s] with extent %s is %s", (value, low, high, extent, want) => {
    expect(snapEdge(value, low, high, extent, 24)).toBe(want);
  });

  it("moves a window 10 px from the right edge flush to it and saves the place", async () => {
    shell = installFakeShell("presence");
    shell.answers.set("presence_layer_geometry", null);
    shell.answers.set("presence_save_geometry", null);
    await readLayerGeometry();
    shell.windowValues.set("scaleFactor", 2);
    shell.windowValues.set("outerSize", { width: 400, height: 80 });
    shell.windowValues.set("outerPosition", { x: 3840 - 400 - 20, y: 1000 });
    shell.windowValues.set("currentMonitor", { position: { x: 0, y: 0 }, size: { width: 3840, height: 2160 }, scaleFactor: 2 });
    await snapAndSave(presenceSaveGeometry);
    expect(shell.windowOps).toContain("setPosition(1720,500)");
    expect(shell.calls("presence_save_geometry")).toEqual([{ geometry: { x: 1720, y: 500 } }]);
  });

  it("leaves a window 30 px away and saves without a monitor's help nothing", async () => {
    shell = installFakeShell("presence");
    shell.answers.set("presence_layer_geometry", null);
    shell.answers.set("presence_save_geometry", null);
    await readLayerGeometry();
    shell.windowValues.set("outerSize", { width: 200, height: 40 });
    shell.windowValues.set("outerPosition", { x: 1920 - 200 - 30, y: 300 });
    shell.windowValues.set("currentMonitor", { position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 });
    await snapAndSave(presenceSaveGeometry);
    expect(shell.windowOps.some((op) => op.startsWith("setPosition"))).toBe(false);
    expect(shell.calls("presence_save_geometry")).toEqual([{ geometry: { x: 1690, y: 300 } }]);
    shell.windowValues.set("currentMonitor", null);
    shell.windowValues.set("primaryMonitor", { position: { x: 0, y: 0 }, size: { width: Number.NaN, height: 1 } });
    await snapAndSave(presenceSaveGeometry);
    expect(shell.calls("presence_save_geometry")).toHaveLength(1);
  });

  it.each([
    [0, 1],
    [-2, 1],
    [Number.NaN, 1],
    ["2", 1],
    [0.25, 0.5],
    [1.5, 1.5],
  ])("scale factor %s reads as %s", (value, want) => {
    expect(normaliseScale(value)).toBe(want);
  });

  const rect = (x: number, y: number, width: number, height: number) => ({ position: { x, y }, size: { width, height } });
  const whole = { x: 1920, y: 0, width: 1440, height: 900 };
  it.each<[string, unknown, unknown]>([
    ["non-finite numbers as none", { position: { x: 0, y: Infinity }, size: { width: 10, height: 10 } }, undefined],
    ["a scale that is no number as 1, and no work area as the whole monitor", { ...rect(1920, 0, 1440, 900), scaleFactor: 0 }, { ...whole, scale: 1, work: whole }],
    ["the work area a panel leaves", { ...rect(1920, 0, 1440, 900), scaleFactor: 2, workArea: rect(1920, 32, 1440, 820) }, { ...whole, scale: 2, work: { x: 1920, y: 32, width: 1440, height: 820 } }],
    ["a work area reaching past the monitor as the whole monitor", { ...rect(1920, 0, 1440, 900), workArea: rect(0, 0, 3360, 900) }, { ...whole, scale: 1, work: whole }],
    ["an empty or malformed work area as the whole monitor", { ...rect(1920, 0, 1440, 900), workArea: rect(1920, 0, 0, 900) }, { ...whole, scale: 1, work: whole }],
  ])("reads %s", (_name, answer, want) => {
    expect(readMonitor(answer)).toEqual(want);
  });
});

describe("the overlay inside its monitor's work area", () => {
  // A 1920 x 1080 monitor (physical pixels) whose panels leave 32 px at the top and 40 at the bottom.
  const monitor = (scale: number) => ({
    position: { x: 0, y: 0 },
    size: { width: 1920 * scale, height: 1080 * scale },
    scaleFactor: scale,
    workArea: { position: { x: 0, y: 32 * scale }, size: { width: 1920 * scale, height: 1008 * scale } },
  });
  async function overlayAt(x: number, y: number, height: number, scale = 1) {
    shell = installFakeShell("overlay");
    shell.answers.set("overlay_layer_geometry", null);
    await readLayerGeometry();
    shell.windowValues.set("scaleFactor", scale);
    shell.windowValues.set("outerSize", { width: 260 * scale, height: height * scale });
    shell.windowValues.set("outerPosition", { x: x * scale, y: y * scale });
    shell.windowValues.set("currentMonitor", monitor(scale));
    return shell;
  }

  it.each<[string, number, number, number, string | undefined]>([
    ["moves a list reaching under the bottom panel up above it", 1, 700, 400, "setPosition(100,640)"],
    ["moves a window under the top panel down below it", 1, 10, 300, "setPosition(100,32)"],
    ["keeps the top in the work area for a list taller than it", 1, 500, 1100, "setPosition(100,32)"],
    ["leaves a window inside the work area where it is", 1, 300, 400, undefined],
    ["works in physical pixels on a scaled monitor", 2, 700, 400, "setPosition(100,640)"],
  ])("%s", async (_name, scale, y, height, want) => {
    const s = await overlayAt(100, y, height, scale);
    await keepOnScreen();
    expect(s.windowOps.filter((op) => op.startsWith("setPosition"))).toEqual(want ? [want] : []);
  });

  it("tells the room to grow in as the work area, in logical pixels", async () => {
    await overlayAt(100, 250, 34, 2);
    expect(await readRoom()).toEqual({ top: 32, bottom: 1040 });
  });
});

describe("saving after a drag", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("saves 140 ms after the last move of a drag and 80 ms after pointer-up", () => {
    shell = installFakeShell("presence");
    const snap = vi.fn();
    const saver = createMoveSaver(snap);
    saver.begin();
    shell.fire("mlg://moved", { x: 1, y: 1 });
    vi.advanceTimersByTime(100);
    shell.fire("mlg://moved", { x: 2, y: 1 });
    vi.advanceTimersByTime(139);
    expect(snap).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(snap).toHaveBeenCalledTimes(1);
    saver.begin();
    window.dispatchEvent(new PointerEvent("pointerup", { button: 0 }));
    vi.advanceTimersByTime(80);
    expect(snap).toHaveBeenCalledTimes(2);
    saver.release();
  });

  it.each([
    ["its snap", (_s: FakeShell) => vi.advanceTimersByTime(140)],
    ["pointer-cancel", (_s: FakeShell) => window.dispatchEvent(new PointerEvent("pointercancel"))],
    ["the window's focus coming back after a blur", (_s: FakeShell) => {
      window.dispatchEvent(new Event("blur"));
      window.dispatchEvent(new Event("focus"));
    }],
    ["the focus notification coming back after a loss", (s: FakeShell) => {
      s.fire("mlg://focus", false);
      s.fire("mlg://focus", true);
    }],
  ])("a drag ended by %s saves no later re-placement", (_name, end) => {
    shell = installFakeShell("presence");
    const snap = vi.fn();
    const saver = createMoveSaver(snap);
    saver.begin();
    shell.fire("mlg://moved", { x: 1, y: 1 });
    end(shell);
    vi.advanceTimersByTime(1000);
    const after = snap.mock.calls.length;
    shell.fire("mlg://moved", { x: 50, y: 50 });
    vi.advanceTimersByTime(1000);
    expect(snap.mock.calls.length).toBe(after);
    expect(saver.dragging()).toBe(false);
    saver.release();
  });

  it("saves a native move that took the pointer-up and the focus, once the focus is back", () => {
    shell = installFakeShell("presence");
    const snap = vi.fn();
    const saver = createMoveSaver(snap);
    saver.begin();
    shell.fire("mlg://focus", false);
    window.dispatchEvent(new Event("blur"));
    vi.advanceTimersByTime(5000);
    expect(snap).not.toHaveBeenCalled();
    expect(saver.dragging()).toBe(true);
    shell.fire("mlg://focus", true);
    expect(saver.dragging()).toBe(false);
    vi.advanceTimersByTime(50);
    shell.fire("mlg://moved", { x: 1552, y: 1029 });
    vi.advanceTimersByTime(139);
    expect(snap).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(snap).toHaveBeenCalledTimes(1);
    shell.fire("mlg://moved", { x: 10, y: 10 });
    vi.advanceTimersByTime(1000);
    expect(snap).toHaveBeenCalledTimes(1);
    saver.release();
  });

  it("ignores moves with no drag at all", () => {
    shell = installFakeShell("presence");
    const snap = vi.fn();
    const saver = createMoveSaver(snap);
    shell.fire("mlg://moved", { x: 1, y: 1 });
    vi.advanceTimersByTime(1000);
    expect(snap).not.toHaveBeenCalled();
    saver.release();
  });
});
