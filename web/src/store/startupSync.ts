import {
  notifySetMatchEnd,
  overlaySetEnabled,
  overlaySetPostMatch,
  overlaySetWindowMode,
  presenceSetEnabled,
  toastSetEnabled,
} from "../bridge/commands";
import { overlayIsEnabled } from "../bridge/companionWindows";
import { mainWindowSetFullscreen } from "../bridge/mainWindow";
import type { PrefsSlice } from "./prefsSlice";

// The part of the main window's store that the switches are read from.
type Store = { getState(): Pick<PrefsSlice, "prefs" | "setOverlayEnabled"> };

// Brings the native switches in line with the stored preferences when the main window's shell mounts.
// The overlay switch may have been changed from the tray meanwhile: a native answer that differs from
// the stored preference is adopted; otherwise the stored value is sent.
export async function syncNativeSwitchesAtMount(store: Store): Promise<void> {
  const { prefs } = store.getState();
  if (prefs.fullscreen) await mainWindowSetFullscreen(true);
  const native = await overlayIsEnabled();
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
