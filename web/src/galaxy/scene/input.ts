// Pointer, wheel and key input on the canvas, turned into camera moves and into the scene's hover,
// click and key actions. Only while exploring; keys are left alone while a text field has focus or
// with Meta, Ctrl or Alt held, so the interface's own shortcuts keep working.
import { isClick } from "./pickRules";
import type { CameraRig } from "./rig";

export interface InputActions {
  /** Input is taken only while this holds (the exploring shell). */
  active(): boolean;
  /** Any pointer-down, movement key, Escape or Space: a running intro flight gives way. */
  interrupted(): void;
  hover(x: number, y: number): void;
  leave(): void;
  click(x: number, y: number): void;
  escape(): void;
  randomCard(): void;
  resetView(): void;
}

const MOVE_KEYS: Readonly<Record<string, [number, number, number]>> = {
  w: [1, 0, 0],
  arrowup: [1, 0, 0],
  s: [-1, 0, 0],
  arrowdown: [-1, 0, 0],
  a: [0, -1, 0],
  arrowleft: [0, -1, 0],
  d: [0, 1, 0],
  arrowright: [0, 1, 0],
  q: [0, 0, -1],
  e: [0, 0, 1],
};
const ZOOM_KEYS: Readonly<Record<string, number>> = { "=": -1, "+": -1, "-": 1, _: 1 };

/** Whether keys typed now belong to a text field. */
export function typingInField(doc: Document): boolean {
  const el = doc.activeElement as HTMLElement | null;
  if (!el) return false;
  const tag = el.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") {
    const type = (el as HTMLInputElement).type;
    return !["checkbox", "radio", "range", "button", "submit", "reset"].includes(type);
  }
  return el.isContentEditable;
}

interface Down {
  x: number;
  y: number;
  time: number;
  lastX: number;
  lastY: number;
  pan: boolean;
}

export class CanvasInput {
  private readonly downs = new Map<number, Down>();
  private readonly held = new Set<string>();
  private shift = false;
  private spread = 0;
  private readonly cleanup: (() => void)[] = [];

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly rig: CameraRig,
    private readonly actions: InputActions,
  ) {
    const win = canvas.ownerDocument.defaultView!;
    const on = <K extends keyof HTMLElementEventMap>(target: EventTarget, type: K | string, fn: (e: never) => void, opts?: AddEventListenerOptions) => {
      target.addEventListener(type, fn as EventListener, opts);
      this.cleanup.push(() => target.removeEventListener(type, fn as EventListener, opts));
    };
    on(canvas, "pointerdown", (e: PointerEvent) => this.down(e));
    on(canvas, "pointermove", (e: PointerEvent) => this.move(e));
    on(canvas, "pointerup", (e: PointerEvent) => this.up(e));
    on(canvas, "pointercancel", (e: PointerEvent) => this.cancel(e));
    on(canvas, "pointerleave", () => this.actions.leave());
    on(canvas, "wheel", (e: WheelEvent) => this.wheel(e), { passive: false });
    on(canvas, "contextmenu", (e: Event) => e.preventDefault());
    on(win, "keydown", (e: KeyboardEvent) => this.keyDown(e));
    on(win, "keyup", (e: KeyboardEvent) => this.keyUp(e));
    on(win, "blur", () => this.held.clear());
  }

  private point(e: PointerEvent | WheelEvent): [number, number] {
    const r = this.canvas.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  }

  private down(e: PointerEvent): void {
    if (!this.actions.active()) return;
    const [x, y] = this.point(e);
    this.downs.set(e.pointerId, { x, y, time: e.timeStamp, lastX: x, lastY: y, pan: e.button === 1 || e.button === 2 || e.shiftKey });
    try {
      this.canvas.setPointerCapture(e.pointerId);
    } catch {
      // A synthetic pointer cannot be captured; the drag still works while it stays over the canvas.
    }
    this.rig.dragging = true;
    this.rig.touched();
    this.spread = this.pinchSpread();
    this.actions.interrupted();
  }

  private pinchSpread(): number {
    const [a, b] = [...this.downs.values()];
    return a && b ? Math.hypot(a.lastX - b.lastX, a.lastY - b.lastY) : 0;
  }

  private move(e: PointerEvent): void {
    if (!this.actions.active()) return;
    const [x, y] = this.point(e);
    const d = this.downs.get(e.pointerId);
    if (!d) {
      this.actions.hover(x, y);
      return;
    }
    const dx = x - d.lastX;
    const dy = y - d.lastY;
    d.lastX = x;
    d.lastY = y;
    const height = this.canvas.clientHeight || 1;
    if (this.downs.size >= 2) {
      const spread = this.pinchSpread();
      if (this.spread > 0 && spread > 0) this.rig.pinch(this.spread, spread);
      this.spread = spread;
    } else if (d.pan || e.shiftKey) this.rig.pan(dx, dy, height);
    else this.rig.orbit(dx, dy, height);
    this.actions.hover(x, y);
  }

  private up(e: PointerEvent): void {
    const d = this.downs.get(e.pointerId);
    if (!d) return;
    this.downs.delete(e.pointerId);
    this.rig.dragging = this.downs.size > 0;
    this.spread = this.pinchSpread();
    if (!this.actions.active()) return;
    const [x, y] = this.point(e);
    if (this.downs.size === 0 && isClick(x - d.x, y - d.y, e.timeStamp - d.time) && (e.button === 0 || e.pointerType !== "mouse")) this.actions.click(x, y);
  }

  private cancel(e: PointerEvent): void {
    this.downs.delete(e.pointerId);
    this.rig.dragging = this.downs.size > 0;
  }

  private wheel(e: WheelEvent): void {
    if (!this.actions.active()) return;
    e.preventDefault();
    this.rig.wheel(e.deltaY, e.deltaMode, this.canvas.clientHeight || 1);
  }

  private keyDown(e: KeyboardEvent): void {
    this.shift = e.shiftKey;
    if (!this.actions.active() || e.metaKey || e.ctrlKey || e.altKey) return;
    if (typingInField(this.canvas.ownerDocument)) return;
    const key = e.key.toLowerCase();
    if (key === "escape") {
      this.actions.escape();
      return;
    }
    if (key === " ") {
      this.actions.interrupted();
      return;
    }
    if (MOVE_KEYS[key] || ZOOM_KEYS[key] !== undefined) {
      if (MOVE_KEYS[key]) this.actions.interrupted();
      this.held.add(key);
      e.preventDefault();
      return;
    }
    if (e.repeat) return;
    if (key === "r") this.actions.randomCard();
    else if (key === "f" || key === "home") this.actions.resetView();
  }

  private keyUp(e: KeyboardEvent): void {
    this.shift = e.shiftKey;
    this.held.delete(e.key.toLowerCase());
    // A key released with Shift held may come back as its shifted form ("+", "_").
    if (e.key === "+" || e.key === "=") ["+", "="].forEach((k) => this.held.delete(k));
    if (e.key === "_" || e.key === "-") ["_", "-"].forEach((k) => this.held.delete(k));
  }

  /** Moves the camera for the keys held during this frame. */
  applyHeld(dt: number): void {
    if (this.held.size === 0) return;
    if (!this.actions.active() || typingInField(this.canvas.ownerDocument)) {
      this.held.clear();
      return;
    }
    let forward = 0;
    let right = 0;
    let up = 0;
    let zoom = 0;
    for (const key of this.held) {
      const m = MOVE_KEYS[key];
      if (m) {
        forward += m[0];
        right += m[1];
        up += m[2];
      }
      zoom += ZOOM_KEYS[key] ?? 0;
    }
    if (forward || right || up) this.rig.fly(forward, right, up, dt, this.shift);
    if (zoom) this.rig.zoom(Math.exp(Math.sign(zoom) * 1.6 * dt));
  }

  dispose(): void {
    for (const c of this.cleanup) c();
    this.cleanup.length = 0;
  }
}
