// Moving and resizing a companion window that the native side presents as a layer positioned by
// margins. The geometry command tells whether there is such a layer; without one (the usual case)
// nothing here acts and the windows move through their drag regions.
import { commandPairFor, layerGeometry, setLayerMargins, type CommandPair } from "../bridge/companionWindows";
import { inDesktopShell } from "../bridge/native";
import { onDragRegion, setLayerDragActive } from "./dragRegion";

export interface LayerGeometry {
  left: number;
  top: number;
  width: number;
  height: number;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

function readGeometry(v: unknown): LayerGeometry | undefined {
  if (!v || typeof v !== "object") return undefined;
  const g = v as Record<string, unknown>;
  if (!finite(g.left) || !finite(g.top) || !finite(g.width) || !finite(g.height)) return undefined;
  return { left: g.left, top: g.top, width: g.width, height: g.height };
}

let pair: CommandPair = commandPairFor(typeof location === "undefined" ? "" : location.hash);
let layer: LayerGeometry | undefined;
let reading: Promise<void> = Promise.resolve();
let onDragEnd: (() => void) | undefined;
let listening = false;

interface DragState {
  pointerId: number;
  grabX: number;
  grabY: number;
  frame: number | undefined;
  next: { left: number; top: number } | undefined;
  moved: boolean;
}
let drag: DragState | undefined;

interface ResizeState {
  edge: string;
  startX: number;
  startY: number;
  start: LayerGeometry;
  frame: number | undefined;
  next: LayerGeometry | undefined;
  apply: (size: { width: number; height: number }) => void;
  onEnd: () => void;
}
let resize: ResizeState | undefined;

// Asks the native side for the layer geometry (inside the desktop shell); answers when it is known.
export function readLayerGeometry(): Promise<void> {
  layer = undefined;
  if (!inDesktopShell()) return (reading = Promise.resolve());
  reading = layerGeometry(pair).then((answer) => {
    layer = readGeometry(answer);
  });
  return reading;
}

if (typeof window !== "undefined") void readLayerGeometry();
setLayerDragActive(() => layer !== undefined);

// Resolves once the latest geometry read finished.
export const layerReady = (): Promise<void> => reading;
export const layerPosition = (): { left: number; top: number } | undefined => (layer ? { left: layer.left, top: layer.top } : undefined);
export const layerSize = (): { width: number; height: number } | undefined => (layer ? { width: layer.width, height: layer.height } : undefined);

// Records where the native side put the layer, without sending anything.
export function setCachedPosition(left: number, top: number): void {
  if (layer && finite(left) && finite(top)) layer = { ...layer, left: Math.max(0, left), top: Math.max(0, top) };
}

export function setCachedSize(width: number, height: number): void {
  if (layer && finite(width) && finite(height)) layer = { ...layer, width, height };
}

// Moves the layer to rounded margins held at 0 or more; nothing without a layer or without a change.
export function moveLayer(left: number, top: number): void {
  if (!layer || !finite(left) || !finite(top)) return;
  const l = Math.max(0, Math.round(left));
  const t = Math.max(0, Math.round(top));
  if (l === layer.left && t === layer.top) return;
  layer = { ...layer, left: l, top: t };
  void setLayerMargins(pair, l, t);
}

function onMouseDownCapture(event: MouseEvent): void {
  if (layer && event.button === 0 && onDragRegion(event)) event.stopImmediatePropagation();
}

function endDrag(): void {
  const d = drag;
  if (!d) return;
  drag = undefined;
  if (d.frame !== undefined) cancelAnimationFrame(d.frame);
  if (d.next) moveLayer(d.next.left, d.next.top);
  window.removeEventListener("pointermove", onPointerMove);
  window.removeEventListener("pointerup", onPointerEnd);
  window.removeEventListener("pointercancel", onPointerEnd);
  if (d.moved) onDragEnd?.();
}

function onPointerMove(event: PointerEvent): void {
  const d = drag;
  if (!d || event.pointerId !== d.pointerId || !layer) return;
  const dx = event.clientX - d.grabX;
  const dy = event.clientY - d.grabY;
  if (dx === 0 && dy === 0) return;
  d.moved = true;
  // The window follows the layer, so client coordinates stay relative to the moved window: the offset
  // from the grab point is the progress since the layer was last moved.
  d.next = { left: layer.left + dx, top: layer.top + dy };
  if (d.frame === undefined) {
    d.frame = requestAnimationFrame(() => {
      d.frame = undefined;
      if (d.next) moveLayer(d.next.left, d.next.top);
    });
  }
}

function onPointerEnd(event: PointerEvent): void {
  if (drag && event.pointerId === drag.pointerId) endDrag();
}

function onPointerDown(event: PointerEvent): void {
  if (event.button !== 0 || !layer || drag || !onDragRegion(event)) return;
  drag = { pointerId: event.pointerId, grabX: event.clientX, grabY: event.clientY, frame: undefined, next: undefined, moved: false };
  window.addEventListener("pointermove", onPointerMove);
  window.addEventListener("pointerup", onPointerEnd);
  window.addEventListener("pointercancel", onPointerEnd);
}

// Sets up layer dragging; answers whether a layer exists (and the listeners are in place).
export async function initDragging(options: { onDragEnd: () => void } & Partial<CommandPair>): Promise<boolean> {
  onDragEnd = options.onDragEnd;
  const wanted = {
    geometryCommand: options.geometryCommand ?? pair.geometryCommand,
    setMarginsCommand: options.setMarginsCommand ?? pair.setMarginsCommand,
  };
  if (wanted.geometryCommand !== pair.geometryCommand || wanted.setMarginsCommand !== pair.setMarginsCommand) {
    pair = wanted;
    await readLayerGeometry();
  } else await reading;
  if (listening) return layer !== undefined;
  if (!layer) return false;
  document.addEventListener("mousedown", onMouseDownCapture, true);
  document.addEventListener("pointerdown", onPointerDown);
  listening = true;
  return true;
}

function resizeValues(r: ResizeState, event: MouseEvent): LayerGeometry {
  const dx = event.clientX - r.startX;
  const dy = event.clientY - r.startY;
  const g = { ...r.start };
  if (r.edge === "East" || r.edge === "SouthEast") g.width += dx;
  if (r.edge === "West") {
    g.width -= dx;
    g.left += dx;
  }
  if (r.edge === "South" || r.edge === "SouthEast") g.height += dy;
  if (r.edge === "North") {
    g.height -= dy;
    g.top += dy;
  }
  return g;
}

function applyResize(r: ResizeState, g: LayerGeometry): void {
  r.apply({ width: g.width, height: g.height });
  if (g.left !== r.start.left || g.top !== r.start.top) moveLayer(g.left, g.top);
}

function onResizeMove(event: MouseEvent): void {
  const r = resize;
  if (!r) return;
  r.next = resizeValues(r, event);
  if (r.frame === undefined) {
    r.frame = requestAnimationFrame(() => {
      r.frame = undefined;
      if (r.next) applyResize(r, r.next);
    });
  }
}

function onResizeUp(): void {
  const r = resize;
  if (!r) return;
  resize = undefined;
  if (r.frame !== undefined) cancelAnimationFrame(r.frame);
  if (r.next) applyResize(r, r.next);
  window.removeEventListener("mousemove", onResizeMove);
  window.removeEventListener("mouseup", onResizeUp);
  r.onEnd();
}

// Starts a layer resize from an edge; false when there is no layer or a resize runs already.
export function startLayerResize(options: {
  edge: string;
  event: { clientX: number; clientY: number };
  apply: (size: { width: number; height: number }) => void;
  onEnd: () => void;
}): boolean {
  if (!layer || resize) return false;
  resize = {
    edge: options.edge,
    startX: options.event.clientX,
    startY: options.event.clientY,
    start: { ...layer },
    frame: undefined,
    next: undefined,
    apply: options.apply,
    onEnd: options.onEnd,
  };
  window.addEventListener("mousemove", onResizeMove);
  window.addEventListener("mouseup", onResizeUp);
  return true;
}
