// This page's own window: reads of it and its monitor that never throw and never hand out a non-finite
// number (a failed or malformed answer reads as undefined, a scale factor that is not a positive number
// reads as 1 and is never taken below 0.5), and requests to move, size and drag it that swallow their
// failures.
import { native } from "./native";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface MonitorInfo extends Rect {
  scale: number;
  // The part of the monitor that panels and docks leave to windows (physical pixels); the whole
  // monitor when the shell tells none or a malformed one.
  work: Rect;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// A usable scale factor for any answer.
export function normaliseScale(v: unknown): number {
  return finite(v) && v > 0 ? Math.max(0.5, v) : 1;
}

export async function windowScale(): Promise<number> {
  try {
    return normaliseScale(await native()?.window.scaleFactor());
  } catch {
    return 1;
  }
}

export async function outerPosition(): Promise<{ x: number; y: number } | undefined> {
  try {
    const p = (await native()?.window.outerPosition()) as { x?: unknown; y?: unknown } | undefined;
    return p && finite(p.x) && finite(p.y) ? { x: p.x, y: p.y } : undefined;
  } catch {
    return undefined;
  }
}

export async function outerSize(): Promise<{ width: number; height: number } | undefined> {
  try {
    const s = (await native()?.window.outerSize()) as { width?: unknown; height?: unknown } | undefined;
    return s && finite(s.width) && finite(s.height) && s.width >= 0 && s.height >= 0 ? { width: s.width, height: s.height } : undefined;
  } catch {
    return undefined;
  }
}

type RectAnswer = { position?: { x?: unknown; y?: unknown }; size?: { width?: unknown; height?: unknown } } | undefined;

// A {position, size} answer with finite numbers and a size above zero, or undefined.
function readRect(v: RectAnswer): Rect | undefined {
  const x = v?.position?.x;
  const y = v?.position?.y;
  const width = v?.size?.width;
  const height = v?.size?.height;
  if (!finite(x) || !finite(y) || !finite(width) || !finite(height) || width <= 0 || height <= 0) return undefined;
  return { x, y, width, height };
}

// A monitor answer ({position, size, scaleFactor, workArea}, physical pixels), or undefined. A work
// area that lies outside the monitor is taken as none.
export function readMonitor(v: unknown): MonitorInfo | undefined {
  if (!v || typeof v !== "object") return undefined;
  const m = v as RectAnswer & { scaleFactor?: unknown; workArea?: RectAnswer };
  const whole = readRect(m);
  if (!whole) return undefined;
  const area = readRect(m.workArea);
  const inside =
    area !== undefined &&
    area.x >= whole.x &&
    area.y >= whole.y &&
    area.x + area.width <= whole.x + whole.width &&
    area.y + area.height <= whole.y + whole.height;
  return { ...whole, scale: normaliseScale(m.scaleFactor), work: inside ? area : { ...whole } };
}

// The window's current monitor, else the primary one, else undefined.
export async function windowMonitor(): Promise<MonitorInfo | undefined> {
  const win = native()?.window;
  if (!win) return undefined;
  try {
    const current = readMonitor(await win.currentMonitor());
    if (current) return current;
  } catch {
    // The primary monitor is asked next.
  }
  try {
    return readMonitor(await win.primaryMonitor());
  } catch {
    return undefined;
  }
}

// Moves the window to a logical position; failures ignored.
export async function setWindowPosition(x: number, y: number): Promise<void> {
  if (!finite(x) || !finite(y)) return;
  try {
    await native()?.window.setPosition(x, y);
  } catch {
    // The window stays where it is.
  }
}

// Sizes the window (logical pixels); failures ignored.
export async function setWindowSize(width: number, height: number): Promise<void> {
  if (!finite(width) || !finite(height)) return;
  try {
    await native()?.window.setSize(width, height);
  } catch {
    // The window keeps its size.
  }
}

// Starts the window's own move drag (the pointer stays with the window manager until it ends).
export async function startWindowDrag(): Promise<void> {
  try {
    await native()?.window.startDragging();
  } catch {
    // The window stays where it is.
  }
}

// Starts the window's own resize drag from an edge ("East", "SouthEast", ...).
export async function startWindowResize(edge: string): Promise<void> {
  try {
    await native()?.window.startResizeDragging(edge);
  } catch {
    // The window keeps its size.
  }
}

// Whether the desktop draws see-through windows. A shell that cannot tell is taken to have a
// compositor; without one, transparent parts would show black, so the pages draw opaque.
export async function windowComposited(): Promise<boolean> {
  const win = native()?.window as { composited?: () => unknown } | undefined;
  if (!win || typeof win.composited !== "function") return true;
  try {
    return (await win.composited()) !== false;
  } catch {
    return true;
  }
}
