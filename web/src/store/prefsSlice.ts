import { applyReduceMotion, applySkin, applyTheme, applyThemeAndSkin } from "../appearance/appearance";
import {
  emitPrefsOverlay,
  notifySetMatchEnd,
  overlaySetEnabled,
  overlaySetPostMatch,
  overlaySetWindowMode,
  presenceSetEnabled,
  toastSetEnabled,
} from "../bridge/commands";
import { overlaySaveGeometry, overlayStoredGeometry } from "../bridge/companionWindows";
import { mainWindowSetFullscreen } from "../bridge/mainWindow";
import { inDesktopShell } from "../bridge/native";
import { isLocalePref, setLocale } from "../i18n";
import type { SkinId } from "../appearance/skins";
import {
  readPrefs,
  updateStoredPrefs,
  type DecklistView,
  type LaunchPage,
  type LocalePref,
  type PlayMode,
  type Prefs,
  type SoundCueSet,
  type Theme,
} from "../prefs/prefs";
import { clampOpacity, normaliseWindowMode, type OverlayDensity, type OverlayWindowMode } from "../shared/prefRules";
import type { CloudSlice } from "../cloud/cloudSlice";
import type { NavigationSlice } from "./navigationSlice";
import type { SliceCreator } from "./slice";

export interface PrefsSlice {
  prefs: Prefs;
  setDefaultMode(mode: PlayMode): void;
  setNotifyArenaEve(on: boolean): void;
  setNotifyMatchEnd(on: boolean): void;
  setNotifyTopmost(on: boolean): void;
  setNotifyBanlist(on: boolean): void;
  setNotifyMetaMovers(on: boolean): void;
  setHealthPing(on: boolean): void;
  setOverlayEnabled(on: boolean): void;
  setPresenceEnabled(on: boolean): void;
  setOverlayOpacity(value: number): void;
  setOverlayStartExpanded(on: boolean): void;
  setOverlayClickThrough(on: boolean): void;
  setOverlayBarClock(on: boolean): void;
  setOverlayBarRecord(on: boolean): void;
  setOverlayPostMatch(on: boolean): void;
  setOverlayDensity(density: OverlayDensity): void;
  setOverlayIdleDim(on: boolean): void;
  setOverlayWindowMode(mode: OverlayWindowMode): void;
  setLocalePref(pref: string): void;
  setDecklistView(view: DecklistView): void;
  setClimbNewestFirst(on: boolean): void;
  setDefaultPage(page: LaunchPage): void;
  setReduceMotion(on: boolean): void;
  setSoundEnabled(on: boolean): void;
  setSoundCueSet(set: SoundCueSet): void;
  setFullscreenPref(on: boolean): void;
  setTheme(theme: Theme): void;
  setSkin(skin: SkinId): void;
  markAutostartAsked(): void;
  reloadPrefs(): void;
}

function samePrefs(a: Prefs, b: Prefs): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Keeps a stored overlay geometry's expanded flag in step with the start-expanded preference.
async function resaveOverlayExpanded(expanded: boolean): Promise<void> {
  if (!inDesktopShell()) return;
  const geometry = await overlayStoredGeometry();
  if (!geometry) return;
  await overlaySaveGeometry({ ...geometry, expanded });
}

export const createPrefsSlice: SliceCreator<PrefsSlice, NavigationSlice & Pick<CloudSlice, "sendHealthReportIfDue" | "forgetHealthInstall">> = (
  set,
  get,
) => {
  // Every setter changes its one key in the record as stored now (so a change another window made in
  // the meantime survives), writes it, puts the result into the store, then runs its side effect.
  function change<K extends keyof Prefs>(key: K, value: Prefs[K]): Prefs {
    const next = updateStoredPrefs(key, value, get().prefs);
    set((s) => (samePrefs(s.prefs, next) ? s : { prefs: next }));
    return get().prefs;
  }
  const announce = () => void emitPrefsOverlay();

  return {
    prefs: readPrefs(),

    setDefaultMode: (mode) => {
      change("defaultMode", mode);
      get().setMode(get().prefs.defaultMode);
    },
    setNotifyArenaEve: (on) => void change("notifyArenaEve", on),
    setNotifyMatchEnd: (on) => {
      change("notifyMatchEnd", on);
      void notifySetMatchEnd(on);
    },
    setNotifyTopmost: (on) => {
      change("notifyTopmost", on);
      void toastSetEnabled(on);
    },
    setNotifyBanlist: (on) => void change("notifyBanlist", on),
    setNotifyMetaMovers: (on) => void change("notifyMetaMovers", on),
    // Switched on, the health report goes at once (once a day); off, its installation id is forgotten.
    setHealthPing: (on) => {
      change("healthPing", on);
      const s = get();
      void (on ? s.sendHealthReportIfDue() : s.forgetHealthInstall()).catch(() => {});
    },
    setOverlayEnabled: (on) => {
      change("overlayEnabled", on);
      void overlaySetEnabled(on);
    },
    setPresenceEnabled: (on) => {
      change("presenceEnabled", on);
      void presenceSetEnabled(on);
    },
    setOverlayOpacity: (value) => {
      change("overlayOpacity", clampOpacity(value));
      announce();
    },
    setOverlayStartExpanded: (on) => {
      change("overlayStartExpanded", on);
      announce();
      void resaveOverlayExpanded(on);
    },
    setOverlayClickThrough: (on) => {
      change("overlayClickThrough", on);
      announce();
    },
    setOverlayBarClock: (on) => {
      change("overlayBarClock", on);
      announce();
    },
    setOverlayBarRecord: (on) => {
      change("overlayBarRecord", on);
      announce();
    },
    setOverlayPostMatch: (on) => {
      change("overlayPostMatch", on);
      announce();
      void overlaySetPostMatch(on);
    },
    setOverlayDensity: (density) => {
      change("overlayDensity", density);
      announce();
    },
    setOverlayIdleDim: (on) => {
      change("overlayIdleDim", on);
      announce();
    },
    setOverlayWindowMode: (mode) => {
      const normalised = normaliseWindowMode(mode);
      change("overlayWindowMode", normalised);
      change("overlayWindowModeChosen", true);
      announce();
      void overlaySetWindowMode(normalised === "companion");
    },
    setLocalePref: (pref) => {
      const value: LocalePref = isLocalePref(pref) ? (pref as LocalePref) : "system";
      change("locale", value);
      setLocale(value);
      announce();
    },
    setDecklistView: (view) => void change("decklistView", view),
    setClimbNewestFirst: (on) => void change("climbNewestFirst", on),
    setDefaultPage: (page) => void change("defaultPage", page),
    setReduceMotion: (on) => {
      const prefs = change("reduceMotion", on);
      applyReduceMotion(prefs.reduceMotion);
    },
    setSoundEnabled: (on) => void change("soundEnabled", on),
    setSoundCueSet: (cueSet) => void change("soundCueSet", cueSet),
    setFullscreenPref: (on) => {
      const prefs = change("fullscreen", on);
      void mainWindowSetFullscreen(prefs.fullscreen);
    },
    setTheme: (theme) => {
      const prefs = change("theme", theme);
      applyTheme(prefs.theme);
      announce();
    },
    setSkin: (skin) => {
      const prefs = change("skin", skin);
      applySkin(prefs.skin);
      applyTheme(prefs.theme);
      announce();
    },
    markAutostartAsked: () => void change("autostartAsked", true),

    reloadPrefs: () => {
      const prefs = readPrefs();
      set((s) => (samePrefs(s.prefs, prefs) ? s : { prefs }));
      applyReduceMotion(prefs.reduceMotion);
      applyThemeAndSkin(prefs.theme, prefs.skin);
      setLocale(prefs.locale);
    },
  };
};
