// The commands the companion pages send about their own windows: the overlay's extent, stored geometry
// and pointer handling, the alert's placement, the badge's size and menu, and the layer margins of a
// window the native side presents as a layer. Each does nothing outside the desktop shell and swallows
// its failure unless it says otherwise; answers the pages read like event payloads come back unread.
import { askCommand, callCommand, invokeCommand, type CommandName } from "./commands";

// ---- Overlay --------------------------------------------------------------------------------------

// Whether the native overlay switch is on; undefined outside the shell, on failure or for a non-boolean.
export async function overlayIsEnabled(): Promise<boolean | undefined> {
  const answer = await askCommand("overlay_is_enabled");
  return typeof answer === "boolean" ? answer : undefined;
}

// Sizes the overlay window (the native side also sets its size limits); a failure rejects, so the page
// can size the window itself.
export async function overlaySetExtent(width: number, height: number, compact: boolean): Promise<void> {
  await invokeCommand("overlay_set_extent", { width, height, compact });
}

// The stored overlay geometry as the native side holds it; undefined when there is none or it is not
// an object.
export async function overlayStoredGeometry(): Promise<Record<string, unknown> | undefined> {
  const answer = await askCommand("overlay_get_geometry");
  return answer && typeof answer === "object" ? (answer as Record<string, unknown>) : undefined;
}

// Stores the overlay geometry ({x, y, width, height, expanded}, logical pixels).
export const overlaySaveGeometry = (geometry: Record<string, unknown>) => callCommand("overlay_save_geometry", { geometry });

// Lets the pointer through the overlay window (true) or not.
export const overlaySetClickThrough = (ignore: boolean) => callCommand("overlay_set_click_through", { ignore });

// ---- Alert ----------------------------------------------------------------------------------------

// The alert waiting to be shown, unread (the page reads it like the "mlg:toast" payload).
export const toastPending = (): Promise<unknown> => askCommand("toast_pending");

// Tells the native side that the alert page has drawn the alert it was last given: the alert's time
// runs from then, however long the page took to load.
export const toastDrawn = () => callCommand("toast_drawn");

// Asks for the alert window's height that shows the whole alert (logical pixels; the native side keeps
// it between the alert's own height and its tallest).
export const toastFit = (height: number) => callCommand("toast_fit", { height });

// Puts the alert back in its default place; answers where it went ({x, y}), unread.
export const toastResetPosition = (): Promise<unknown> => askCommand("toast_reset_position");

// Stores the alert's position ({x, y}, logical pixels).
export const toastSaveGeometry = (at: { x: number; y: number }) => callCommand("toast_save_geometry", { geometry: at });

// ---- Presence badge and menu ----------------------------------------------------------------------

export const presenceOpenMain = () => callCommand("presence_open_main");
export const presenceCloseMenu = () => callCommand("presence_close_menu");
// Closes the menu unless the badge or the menu has the focus.
export const presenceCloseMenuIfUnfocused = () => callCommand("presence_close_menu_if_unfocused");

// Sizes the badge window; with a layer, the margins keep its bottom edge in place.
export const presenceSetSize = (size: { width: number; height: number; marginX?: number; marginY?: number }) =>
  callCommand("presence_set_size", { ...size });

// Stores the badge's position ({x, y}, logical pixels).
export const presenceSaveGeometry = (at: { x: number; y: number }) => callCommand("presence_save_geometry", { geometry: at });

// ---- Layers ---------------------------------------------------------------------------------------

// The commands that read a window's layer geometry and move its layer.
export interface CommandPair {
  geometryCommand: CommandName;
  setMarginsCommand: CommandName;
}

export const LAYER_COMMANDS = {
  overlay: { geometryCommand: "overlay_layer_geometry", setMarginsCommand: "overlay_set_margins" },
  toast: { geometryCommand: "toast_layer_geometry", setMarginsCommand: "toast_set_margins" },
  presence: { geometryCommand: "presence_layer_geometry", setMarginsCommand: "presence_set_margins" },
} as const satisfies Record<string, CommandPair>;

// The command pair for a page's URL hash.
export function commandPairFor(hash: string): CommandPair {
  if (hash.includes("presence")) return LAYER_COMMANDS.presence;
  if (hash.includes("toast")) return LAYER_COMMANDS.toast;
  return LAYER_COMMANDS.overlay;
}

// The layer geometry answer ({left, top, width, height}), unread; undefined without a layer's answer.
export const layerGeometry = (pair: CommandPair): Promise<unknown> => askCommand(pair.geometryCommand);

// Moves the layer to the given margins (logical pixels).
export const setLayerMargins = (pair: CommandPair, left: number, top: number) => callCommand(pair.setMarginsCommand, { left, top });
