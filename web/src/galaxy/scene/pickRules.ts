// The rules of pointing at stars that do not need the graphics processor: how an index travels
// through the pick target's bytes, which pointer-up is a click, which pick counts, and how big a star
// is on screen (drawn and picked).

/** The bytes a star writes into the pick target: index + 1 (0 means no star). */
export function encodePick(index: number): [number, number, number] {
  const id = index + 1;
  return [id & 255, (id >> 8) & 255, (id >> 16) & 255];
}

/** The star index a pick pixel names, or −1 for none. */
export const decodePick = (r: number, g: number, b: number): number => r + 256 * g + 65536 * b - 1;

export const CLICK_SLOP_PX = 5;
export const CLICK_MS = 700;
export const PICK_REACH_PX = 36;

/** A pointer-up within 5 px and 700 ms of its pointer-down is a click; anything else was a drag. */
export const isClick = (dx: number, dy: number, ms: number): boolean => Math.hypot(dx, dy) <= CLICK_SLOP_PX && ms <= CLICK_MS;

/** A picked star counts only when it projects near the pointer. */
export const pickReaches = (dx: number, dy: number): boolean => Math.hypot(dx, dy) <= PICK_REACH_PX;

/** The scale from a star's size to pixels for a viewport height in device pixels and a field of view. */
export const pointScale = (viewportHeightPx: number, fovRadians: number): number => (viewportHeightPx * 0.5) / Math.tan(fovRadians / 2);

/** A star's drawn size in pixels. */
export const drawnSize = (size: number, starSize: number, scale: number, distance: number): number =>
  Math.max(1.4, (size * starSize * scale) / Math.max(1e-6, distance));

/** A star's size in the pick target: larger than drawn so small stars are easy to hit. */
export const pickedSize = (drawn: number): number => Math.min(220, Math.max(4, Math.max(6, drawn * 1.55)));
