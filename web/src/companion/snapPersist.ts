// Snapping a companion window to the edges of its monitor and storing its position.
import { inDesktopShell } from "../bridge/native";
import { layerPosition, layerReady, layerSize, moveLayer } from "./layerDrag";
import { outerPosition, outerSize, setWindowPosition, windowMonitor, windowScale } from "../bridge/window";

export const SNAP_DISTANCE = 24;

// A margin within `dist` of 0 or of the free range goes to it; the result is held in [0, range].
export function snapMargin(value: number, range: number, dist = SNAP_DISTANCE): number {
  const free = Math.max(0, range);
  let v = value;
  if (v <= dist) v = 0;
  else if (Math.abs(free - v) <= dist) v = free;
  return Math.min(free, Math.max(0, v));
}

// A physical coordinate within `dist` of the low edge goes to it, else within `dist` of the high edge
// (minus the window's extent) goes there.
export function snapEdge(value: number, low: number, high: number, extent: number, dist: number): number {
  if (Math.abs(value - low) <= dist) return low;
  if (Math.abs(value - (high - extent)) <= dist) return high - extent;
  return value;
}

// Snaps the window (or its layer) to its monitor's edges; answers its logical position afterwards, or
// undefined when it could not be told (outside the desktop shell, no monitor, no position).
export async function snapWindow(): Promise<{ x: number; y: number } | undefined> {
  if (!inDesktopShell()) return undefined;
  await layerReady();
  const scale = await windowScale();
  const cached = layerSize();
  const outer = cached ? undefined : await outerSize();
  const size = cached ?? (outer ? { width: outer.width / scale, height: outer.height / scale } : undefined);
  const monitor = await windowMonitor();
  if (!monitor || !size) return undefined;
  const pos = layerPosition();
  if (pos) {
    const left = snapMargin(pos.left, monitor.width / monitor.scale - size.width);
    const top = snapMargin(pos.top, monitor.height / monitor.scale - size.height);
    moveLayer(left, top);
    return { x: Math.max(0, Math.round(left)), y: Math.max(0, Math.round(top)) };
  }
  const at = await outerPosition();
  if (!at) return undefined;
  const dist = SNAP_DISTANCE * scale;
  const width = size.width * scale;
  const height = size.height * scale;
  const x = snapEdge(at.x, monitor.x, monitor.x + monitor.width, width, dist);
  const y = snapEdge(at.y, monitor.y, monitor.y + monitor.height, height, dist);
  if (x !== at.x || y !== at.y) await setWindowPosition(x / scale, y / scale);
  return { x: x / scale, y: y / scale };
}

// Snaps the window and stores its position with `save`; failures ignored.
export async function snapAndSave(save: (at: { x: number; y: number }) => Promise<void>): Promise<void> {
  const at = await snapWindow();
  if (at) await save({ x: at.x, y: at.y });
}
