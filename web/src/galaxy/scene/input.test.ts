// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CanvasInput, type InputActions } from "./input";
import { CameraRig } from "./rig";

let canvas: HTMLCanvasElement;
let rig: CameraRig;
let input: CanvasInput;
let active = true;
const actions = {
  active: () => active,
  interrupted: vi.fn(),
  hover: vi.fn(),
  leave: vi.fn(),
  click: vi.fn(),
  escape: vi.fn(),
  randomCard: vi.fn(),
  resetView: vi.fn(),
} satisfies InputActions;

const pointer = (type: string, x: number, y: number, time: number, init: PointerEventInit = {}) =>
  canvas.dispatchEvent(new PointerEvent(type, { pointerId: 1, clientX: x, clientY: y, button: 0, pointerType: "mouse", bubbles: true, ...init, ...({ timeStamp: time } as object) }));
// happy-dom stamps events itself; the click rule reads the difference, so stamp them by hand.
const at = (time: number) => vi.spyOn(Event.prototype, "timeStamp", "get").mockReturnValue(time);

beforeEach(() => {
  document.body.innerHTML = '<canvas width="800" height="600"></canvas><input id="text" type="search">';
  canvas = document.querySelector("canvas")!;
  Object.defineProperty(canvas, "clientHeight", { value: 600 });
  rig = new CameraRig();
  active = true;
  for (const fn of Object.values(actions)) if (typeof fn === "function" && "mockClear" in fn) fn.mockClear();
  input = new CanvasInput(canvas, rig, actions);
});

afterEach(() => {
  input.dispose();
  vi.restoreAllMocks();
});

describe("canvas input", () => {
  it.each([
    ["a press released 3 px away within 700 ms is a click", 3, 0, 300, 1],
    ["a press released 6 px away is a drag", 6, 0, 300, 0],
    ["a press held 800 ms is no click", 0, 0, 800, 0],
  ])("%s", (_, dx, dy, ms, clicks) => {
    at(1000);
    pointer("pointerdown", 100, 100, 1000);
    at(1000 + ms / 2);
    pointer("pointermove", 100 + dx, 100 + dy, 1000 + ms / 2);
    at(1000 + ms);
    pointer("pointerup", 100 + dx, 100 + dy, 1000 + ms);
    expect(actions.click).toHaveBeenCalledTimes(clicks);
    expect(actions.interrupted).toHaveBeenCalledTimes(1);
  });

  it("orbits on a drag and pans with Shift or the right button", () => {
    const theta = rig.goal.theta;
    pointer("pointerdown", 100, 100, 0);
    pointer("pointermove", 160, 100, 10);
    pointer("pointerup", 160, 100, 20);
    expect(rig.goal.theta).toBeCloseTo(theta - (60 * 2.6) / 600, 9);
    pointer("pointerdown", 100, 100, 30, { button: 2 });
    pointer("pointermove", 100, 160, 40, { button: 2 });
    pointer("pointerup", 100, 160, 50, { button: 2 });
    expect(rig.goal.target[1]).not.toBe(0);
    expect(rig.goal.theta).toBeCloseTo(theta - (60 * 2.6) / 600, 9);
  });

  it("zooms on the wheel and keeps the page from scrolling", () => {
    const wheel = new WheelEvent("wheel", { deltaY: 100, deltaMode: 0, cancelable: true, bubbles: true });
    canvas.dispatchEvent(wheel);
    expect(wheel.defaultPrevented).toBe(true);
    expect(rig.goal.distance).toBeCloseTo(900 * Math.exp(0.11), 6);
  });

  it("hovers on a move without a press and lets go when the pointer leaves", () => {
    pointer("pointermove", 40, 50, 0);
    expect(actions.hover).toHaveBeenCalledWith(40, 50);
    canvas.dispatchEvent(new PointerEvent("pointerleave"));
    expect(actions.leave).toHaveBeenCalled();
  });

  it.each([
    ["r", "randomCard"],
    ["f", "resetView"],
    ["Home", "resetView"],
    ["Escape", "escape"],
    [" ", "interrupted"],
  ] as const)("%j calls %s", (key, action) => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key }));
    expect(actions[action]).toHaveBeenCalledTimes(1);
  });

  it("leaves keys alone in a text field, with Ctrl, Meta or Alt, and outside the exploring shell", () => {
    (document.getElementById("text") as HTMLInputElement).focus();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "r" }));
    (document.getElementById("text") as HTMLInputElement).blur();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "r", ctrlKey: true }));
    active = false;
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "r" }));
    pointer("pointerdown", 1, 1, 0);
    expect(actions.randomCard).not.toHaveBeenCalled();
    expect(actions.interrupted).not.toHaveBeenCalled();
  });

  it("flies while a movement key is held, faster with Shift", () => {
    rig.jump({ ...rig.goal, theta: 0 });
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "w" }));
    input.applyHeld(0.5);
    expect(rig.goal.target[2]).toBeCloseTo(-0.85 * 900 * 0.5, 6);
    expect(actions.interrupted).toHaveBeenCalled();
    window.dispatchEvent(new KeyboardEvent("keyup", { key: "w" }));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "E", shiftKey: true }));
    input.applyHeld(0.5);
    expect(rig.goal.target[1]).toBeCloseTo(0.85 * 900 * 2.6 * 0.5, 6);
    window.dispatchEvent(new KeyboardEvent("keyup", { key: "E", shiftKey: true }));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "-" }));
    input.applyHeld(0.25);
    expect(rig.goal.distance).toBeCloseTo(900 * Math.exp(1.6 * 0.25), 6);
  });
});
