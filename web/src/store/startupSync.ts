import {
  askCommand,
  notifySetMatchEnd,
  overlaySetEnabled,
  overlaySetPostMatch,
  overlaySetWindowMode,
  presenceSetEnabled,
  toastSetEnabled,
} from "../bridge/commands";
import { mainWindowSetFullscreen } from "../bridge/mainWindow";
import type { AppState } from "./types";

type Store = { getState(): AppState };

// Brings the native switches in line with the stored preferences when the main window's shell mounts.
// The overlay switch may have been changed from the tray meanwhile: a native answer that differs from
// the stored preference is adopted; otherwise the stored value is sent.
export async function syncNativeSwitchesAtMount(store: Store): Promise<void> {
  const { prefs } = store.getState();
  if (prefs.fullscreen) await mainWindowSetFullscreen(true);
  const native = await askCommand<unknown>("overlay_is_enabled");
  const current = store.getState().prefs.overlayEnabled;
  if (typeof native === "boolean" && native !== current) store.getState().setOverlayEnabled(native);
  else await overlaySetEnabled(current);
  if (store.getState().prefs.overlayWindowMode === "companion") await overlaySetWindowMode(true);
}

// Sends the tracker-related switches once when the tracker slice starts.
export async function syncNativeSwitchesAtTrackerStart(store: Store): Promise<void> {
  const { prefs } = store.getState();
  await Promise.all([
    notifySetMatchEnd(prefs.notifyMatchEnd),
    toastSetEnabled(prefs.notifyTopmost),
    overlaySetPostMatch(prefs.overlayPostMatch),
    presenceSetEnabled(prefs.presenceEnabled),
  ]);
}
