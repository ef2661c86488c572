import { isLocalePref, type setLocale } from "../i18n";
import type { Theme } from "../appearance/appearance";
import { isSkinId, type SkinId } from "../appearance/skins";
import {
  clampOpacity,
  normaliseDensity,
  normaliseWindowMode,
  offUnlessTrue,
  onUnlessFalse,
  type OverlayDensity,
  type OverlayWindowMode,
} from "../shared/prefRules";
import { ownRecord, PREFS_KEY, readJson, writeJson } from "./storage";

export { PREFS_KEY };

// Pages the app may open on (not "settings").
export const LAUNCH_PAGES = ["daily", "stats", "climb", "matchups", "sets", "formats", "meta"] as const;
export type LaunchPage = (typeof LAUNCH_PAGES)[number];

export type PlayMode = "bo1" | "bo3";
export type DecklistView = "stacked" | "list" | "compact";
export type SoundCueSet = "soft" | "crystal" | "tabletop";
export type FormatId = "standard" | "pioneer";
export type { Theme };
// "system" or one of the supported languages.
export type LocalePref = Parameters<typeof setLocale>[0];

export interface Prefs {
  defaultMode: PlayMode;
  notifyArenaEve: boolean;
  notifyMatchEnd: boolean;
  notifyTopmost: boolean;
  notifyBanlist: boolean;
  notifyMetaMovers: boolean;
  healthPing: boolean;
  overlayEnabled: boolean;
  presenceEnabled: boolean;
  overlayOpacity: number;
  overlayStartExpanded: boolean;
  overlayClickThrough: boolean;
  overlayBarClock: boolean;
  overlayBarRecord: boolean;
  overlayPostMatch: boolean;
  overlayDensity: OverlayDensity;
  overlayIdleDim: boolean;
  overlayWindowMode: OverlayWindowMode;
  overlayWindowModeChosen: boolean;
  autostartAsked: boolean;
  locale: LocalePref;
  decklistView: DecklistView;
  climbNewestFirst: boolean;
  defaultPage: LaunchPage;
  reduceMotion: boolean;
  soundEnabled: boolean;
  soundCueSet: SoundCueSet;
  fullscreen: boolean;
  theme: Theme;
  skin: SkinId;
  lastFormatId?: FormatId;
}

function launchPage(value: unknown): LaunchPage {
  if (value === "brewlab") return "stats";
  return (LAUNCH_PAGES as readonly unknown[]).includes(value) ? (value as LaunchPage) : "daily";
}

// The preference record that a stored value of any shape reads as: every key re-validated by its
// rule, built from the known keys only (nothing else of the stored object is carried over).
export function normalisePrefs(stored: unknown): Prefs {
  const r = ownRecord(stored);
  const prefs: Prefs = {
    defaultMode: r.defaultMode === "bo3" ? "bo3" : "bo1",
    notifyArenaEve: onUnlessFalse(r.notifyArenaEve),
    notifyMatchEnd: onUnlessFalse(r.notifyMatchEnd),
    notifyTopmost: onUnlessFalse(r.notifyTopmost),
    notifyBanlist: onUnlessFalse(r.notifyBanlist),
    notifyMetaMovers: onUnlessFalse(r.notifyMetaMovers),
    healthPing: offUnlessTrue(r.healthPing),
    overlayEnabled: onUnlessFalse(r.overlayEnabled),
    presenceEnabled: onUnlessFalse(r.presenceEnabled),
    overlayOpacity: clampOpacity("overlayOpacity" in r ? r.overlayOpacity : undefined),
    overlayStartExpanded: offUnlessTrue(r.overlayStartExpanded),
    overlayClickThrough: offUnlessTrue(r.overlayClickThrough),
    overlayBarClock: onUnlessFalse(r.overlayBarClock),
    overlayBarRecord: onUnlessFalse(r.overlayBarRecord),
    overlayPostMatch: onUnlessFalse(r.overlayPostMatch),
    overlayDensity: normaliseDensity(r.overlayDensity),
    overlayIdleDim: onUnlessFalse(r.overlayIdleDim),
    overlayWindowMode: normaliseWindowMode(r.overlayWindowMode),
    overlayWindowModeChosen: offUnlessTrue(r.overlayWindowModeChosen),
    autostartAsked: offUnlessTrue(r.autostartAsked),
    locale: typeof r.locale === "string" && isLocalePref(r.locale) ? (r.locale as LocalePref) : "system",
    decklistView: r.decklistView === "list" || r.decklistView === "compact" ? r.decklistView : "stacked",
    climbNewestFirst: onUnlessFalse(r.climbNewestFirst),
    defaultPage: launchPage(r.defaultPage),
    reduceMotion: offUnlessTrue(r.reduceMotion),
    soundEnabled: offUnlessTrue(r.soundEnabled),
    soundCueSet:
      r.soundCueSet === "crystal" || r.soundCueSet === "tabletop" || r.soundCueSet === "soft" ? r.soundCueSet : "soft",
    fullscreen: offUnlessTrue(r.fullscreen),
    theme: r.theme === "light" ? "light" : "dark",
    skin: typeof r.skin === "string" && isSkinId(r.skin) ? r.skin : "classic",
  };
  if (r.lastFormatId === "standard" || r.lastFormatId === "pioneer") prefs.lastFormatId = r.lastFormatId;
  return prefs;
}

// The validated preferences as stored now (all defaults when missing or unreadable).
export function readPrefs(): Prefs {
  return normalisePrefs(readJson(PREFS_KEY));
}

// Stores a whole record as compact JSON; storage failures are ignored.
export function writePrefs(prefs: Prefs): void {
  writeJson(PREFS_KEY, prefs);
}

// Changes one key of the preferences as stored now and answers the record written. The stored record
// is read again right before the change so that a write made meanwhile by another window (a companion
// page announces its change only after a short delay) is kept rather than overwritten with this
// window's older copy.
//
// Without a readable record (none stored yet, or a storage that fails) the change is made to `current`,
// this window's own copy, so that with a broken storage one change does not undo the one before.
export function updateStoredPrefs<K extends keyof Prefs>(key: K, value: Prefs[K], current?: Prefs): Prefs {
  const stored = readJson(PREFS_KEY);
  const base = stored === undefined && current ? current : normalisePrefs(stored);
  const next: Prefs = { ...base, [key]: value };
  if (value === undefined) delete next[key];
  const validated = normalisePrefs(next);
  writePrefs(validated);
  return validated;
}
