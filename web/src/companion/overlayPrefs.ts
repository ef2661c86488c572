import { ownRecord, readJson } from "../prefs/storage";
import {
  clampOpacity,
  normaliseDensity,
  normaliseWindowMode,
  offUnlessTrue,
  onUnlessFalse,
  type OverlayDensity,
  type OverlayWindowMode,
} from "../shared/prefRules";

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
  return overlayPrefsOf(readJson("kst.prefs"));
}
