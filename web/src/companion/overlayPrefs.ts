import { emitPrefsOverlay } from "../bridge/commands";
import { inDesktopShell } from "../bridge/native";
import { ownRecord, PREFS_KEY, readJson, writeJson } from "../prefs/storage";
import {
  clampOpacity,
  normaliseDensity,
  normaliseWindowMode,
  offUnlessTrue,
  onUnlessFalse,
  type OverlayDensity,
  type OverlayWindowMode,
} from "../shared/prefRules";

export const PREFS_EVENT_DELAY_MS = 120;

// The companion pages' view of the shared preferences.
export interface OverlayPrefs {
  opacity: number;
  startExpanded: boolean;
  clickThrough: boolean;
  barClock: boolean;
  barRecord: boolean;
  postMatch: boolean;
  density: OverlayDensity;
  idleDim: boolean;
  overlayEnabled: boolean;
  notifyTopmost: boolean;
  windowMode: OverlayWindowMode;
  windowModeChosen: boolean;
}

// The stored keys a companion page may patch.
export interface OverlayPrefsPatch {
  overlayOpacity?: number;
  overlayStartExpanded?: boolean;
  overlayClickThrough?: boolean;
  overlayBarClock?: boolean;
  overlayBarRecord?: boolean;
  overlayPostMatch?: boolean;
  overlayDensity?: OverlayDensity;
  overlayIdleDim?: boolean;
  overlayEnabled?: boolean;
  notifyTopmost?: boolean;
  overlayWindowMode?: OverlayWindowMode;
  overlayWindowModeChosen?: boolean;
}

// The overlay preferences of a stored record of any shape (defaults for anything unreadable).
export function overlayPrefsOf(stored: unknown): OverlayPrefs {
  const r = ownRecord(stored);
  return {
    opacity: clampOpacity("overlayOpacity" in r ? r.overlayOpacity : undefined),
    startExpanded: offUnlessTrue(r.overlayStartExpanded),
    clickThrough: offUnlessTrue(r.overlayClickThrough),
    barClock: onUnlessFalse(r.overlayBarClock),
    barRecord: onUnlessFalse(r.overlayBarRecord),
    postMatch: onUnlessFalse(r.overlayPostMatch),
    density: normaliseDensity(r.overlayDensity),
    idleDim: onUnlessFalse(r.overlayIdleDim),
    overlayEnabled: onUnlessFalse(r.overlayEnabled),
    notifyTopmost: onUnlessFalse(r.notifyTopmost),
    windowMode: normaliseWindowMode(r.overlayWindowMode),
    windowModeChosen: offUnlessTrue(r.overlayWindowModeChosen),
  };
}

export function readOverlayPrefs(): OverlayPrefs {
  return overlayPrefsOf(readJson(PREFS_KEY));
}

let pendingTimer: ReturnType<typeof setTimeout> | undefined;

function sendPrefsEvent(): void {
  pendingTimer = undefined;
  void emitPrefsOverlay();
}

// Merges a patch into the stored preference record (an unreadable one counts as empty) and, inside the
// desktop shell, tells the other windows 120 ms after the last of a burst of writes.
export function writeOverlayPrefs(patch: OverlayPrefsPatch): void {
  const stored = ownRecord(readJson(PREFS_KEY));
  const next: Record<string, unknown> = { ...stored };
  for (const [key, value] of Object.entries(patch)) if (value !== undefined) next[key] = value;
  writeJson(PREFS_KEY, next);
  if (!inDesktopShell()) return;
  if (pendingTimer !== undefined) clearTimeout(pendingTimer);
  pendingTimer = setTimeout(sendPrefsEvent, PREFS_EVENT_DELAY_MS);
}

// Sends a change announcement that is still waiting, at once. Pages call it before their window goes
// (asking to close it, or on "pagehide") so no other window misses the change.
export function flushPrefsEvent(): void {
  if (pendingTimer === undefined) return;
  clearTimeout(pendingTimer);
  sendPrefsEvent();
}

// Sends a window command that closes this page's window, after any waiting change announcement.
export function closingCommand(send: () => Promise<void>): Promise<void> {
  flushPrefsEvent();
  return send();
}
