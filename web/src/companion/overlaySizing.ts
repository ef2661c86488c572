// The overlay window's size and place: the extent the page asks for, the stored geometry, keeping the
// window on its monitor and snapping it after a drag.
import { overlaySaveGeometry, overlaySetExtent, overlayStoredGeometry } from "../bridge/companionWindows";
import { inDesktopShell } from "../bridge/native";
import { readText, writeText } from "../prefs/storage";
import { layerPosition, layerReady, layerSize, moveLayer, setCachedSize } from "./layerDrag";
import { snapWindow } from "./snapPersist";
import { outerPosition, outerSize, setWindowPosition, setWindowSize, windowMonitor, windowScale, type MonitorInfo } from "../bridge/window";

export const BAR_HEIGHT = 34;
export const MIN_EXPANDED_HEIGHT = 120;
export const MIN_WIDTH = 164;
export const MAX_WIDTH = 420;
export const MAX_HEIGHT = 900;
export const SUMMARY_MIN_HEIGHT = 252;
export const CHOOSER_MIN_HEIGHT = 220;
export const INITIAL_HEIGHT = 168;
export const INITIAL_WIDTH = 228;
export const COMPACT_TOLERANCE = BAR_HEIGHT + 4;
export const RESIZE_SAVE_DELAY_MS = 250;
export const GUARD_MS = 400;
export const GROWTH_GUARD_MS = 800;

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// Where the window may grow (logical pixels): its monitor's work area from top to bottom.
export interface Room {
  top: number;
  bottom: number;
}

export interface OverlayGeometry {
  x: number;
  y: number;
  width: number;
  height: number;
  expanded: boolean;
}

// The extent the page asks for: width within 164..420; the bar's height when compact, else at least
// 120 and at most 900. Non-finite values fall back to the initial size.
export function extentOf(width: number, height: number, compact: boolean): { width: number; height: number } {
  const w = Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, finite(width) ? width : INITIAL_WIDTH));
  const h = compact ? BAR_HEIGHT : Math.min(MAX_HEIGHT, Math.max(MIN_EXPANDED_HEIGHT, finite(height) ? height : INITIAL_HEIGHT));
  return { width: Math.round(w), height: Math.round(h) };
}

// Sizes the window through the overlay command; when that fails, sets the window's size directly (the
// page has no way to set size limits itself).
export async function applyExtent(width: number, height: number, compact: boolean): Promise<void> {
  const extent = extentOf(width, height, compact);
  await layerReady();
  if (!inDesktopShell()) return;
  try {
    await overlaySetExtent(extent.width, extent.height, compact);
    setCachedSize(extent.width, extent.height);
  } catch {
    await setWindowSize(extent.width, extent.height);
  }
}

// The stored overlay geometry, or undefined when there is none or it is malformed.
export async function readStoredGeometry(): Promise<OverlayGeometry | undefined> {
  const g = await overlayStoredGeometry();
  if (!g) return undefined;
  if (!finite(g.x) || !finite(g.y) || !finite(g.width) || !finite(g.height)) return undefined;
  return { x: g.x, y: g.y, width: g.width, height: g.height, expanded: g.expanded === true };
}

// The window's size in logical pixels (the layer's when there is one), or undefined.
export async function currentSize(): Promise<{ width: number; height: number } | undefined> {
  await layerReady();
  const cached = layerSize();
  if (cached) return cached;
  const outer = await outerSize();
  if (!outer) return undefined;
  const scale = await windowScale();
  return { width: outer.width / scale, height: outer.height / scale };
}

// Stores the overlay's place, its width and its expanded height (also while collapsed).
export async function saveOverlayGeometry(expandedHeight: number, expanded: boolean): Promise<void> {
  if (!inDesktopShell()) return;
  await layerReady();
  const scale = await windowScale();
  const pos = layerPosition();
  let x: number | undefined;
  let y: number | undefined;
  if (pos) {
    x = pos.left;
    y = pos.top;
  } else {
    const outer = await outerPosition();
    if (outer) {
      x = outer.x / scale;
      y = outer.y / scale;
    }
  }
  const size = await currentSize();
  if (!finite(x) || !finite(y) || !size || !finite(size.width)) return;
  const height = Math.max(finite(expandedHeight) ? expandedHeight : INITIAL_HEIGHT, MIN_EXPANDED_HEIGHT);
  await overlaySaveGeometry({ x, y, width: size.width, height, expanded });
}

// Whether the stored geometry's height is settled (see `SizingMemory.heightSettled`); kept beside the
// geometry, which has no place for it.
const HEIGHT_SETTLED_KEY = "kst.overlay.heightSettled";
export const readHeightSettled = (): boolean => readText(HEIGHT_SETTLED_KEY) === "1";
export const storeHeightSettled = (): void => void writeText(HEIGHT_SETTLED_KEY, "1");

// Holds `value` within [low, max(low, high)].
const within = (value: number, low: number, high: number) => Math.min(Math.max(low, high), Math.max(low, value));

// The work area of the window's monitor as layer margins: logical pixels from the monitor's corner.
function marginArea(monitor: MonitorInfo) {
  const { work, scale } = monitor;
  return { left: (work.x - monitor.x) / scale, top: (work.y - monitor.y) / scale, right: (work.x + work.width - monitor.x) / scale, bottom: (work.y + work.height - monitor.y) / scale };
}

// Moves the window back inside its monitor's work area when part of it went past an edge or under a
// panel (no snapping).
export async function keepOnScreen(): Promise<void> {
  if (!inDesktopShell()) return;
  await layerReady();
  const monitor = await windowMonitor();
  if (!monitor) return;
  const pos = layerPosition();
  const size = await currentSize();
  if (!size) return;
  if (pos) {
    const area = marginArea(monitor);
    moveLayer(within(pos.left, area.left, area.right - size.width), within(pos.top, area.top, area.bottom - size.height));
    return;
  }
  const at = await outerPosition();
  if (!at) return;
  const scale = await windowScale();
  const { work } = monitor;
  const x = within(at.x, work.x, work.x + work.width - size.width * scale);
  const y = within(at.y, work.y, work.y + work.height - size.height * scale);
  if (x !== at.x || y !== at.y) await setWindowPosition(x / scale, y / scale);
}

// The room the window has to grow in: its monitor's work area from top to bottom, in logical pixels;
// undefined when the monitor cannot be read.
export async function readRoom(): Promise<Room | undefined> {
  if (!inDesktopShell()) return undefined;
  await layerReady();
  const monitor = await windowMonitor();
  if (!monitor) return undefined;
  if (layerPosition()) {
    const area = marginArea(monitor);
    return { top: area.top, bottom: area.bottom };
  }
  const scale = await windowScale();
  const { work } = monitor;
  return { top: work.y / scale, bottom: (work.y + work.height) / scale };
}

// Snaps the overlay to its monitor's edges and stores its geometry.
export async function overlaySnapAndSave(expandedHeight: number, expanded: boolean): Promise<void> {
  await snapWindow();
  await saveOverlayGeometry(expandedHeight, expanded);
}
